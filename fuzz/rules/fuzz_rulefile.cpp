// Feeds arbitrary bytes to a sample as a rule file and as its sample file.
// Seeds: tests/rules/data/file_fuzz_seeds; keep crashing inputs in
// tests/rules/data/file_fuzz_regressions (the normal tests load them).
#include "core/HrString.h"
#include "rules/VkScoreSampleRule.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

struct Workspace {
    std::string folder;
    VkScoreSampleRule* sample = nullptr;

    // One folder per run in the run's temporary folder, removed when the run ends.
    Workspace() {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/orv_fuzz_rulesXXXXXX";
        if (!mkdtemp(templ.data()))
            std::abort();
        folder = templ;
        sample = new VkScoreSampleRule(HrString((folder + "/A1.dxf").c_str()));
    }
    ~Workspace() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

void put(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Workspace ws;
    put(ws.folder + "/rules", data, size);
    ws.sample->loadRuleFile(HrString("rules"));
    put(ws.folder + "/A1.ovr", data, size);
    ws.sample->loadSampleFile();
    return 0;
}

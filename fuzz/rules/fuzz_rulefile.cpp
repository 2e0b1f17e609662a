// Feeds arbitrary bytes to a sample as a rule file and as its sample file.
// Seeds: tests/rules/data/file_fuzz_seeds (rules_tree_v3 is a real rule tree with
// entity items, details and a relation, as the rule tests save it); keep crashing inputs in
// tests/rules/data/file_fuzz_regressions (the normal tests load them).
#include "core/HrString.h"
#include "fuzz/FuzzContext.h"
#include "rules/VkScoreSampleRule.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The context first: without it no detail record could be read.
struct Workspace {
    FuzzContext context{"orv_fuzz_rules"};
    VkScoreSampleRule sample{HrString((context.folder + "/A1.dxf").c_str())};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Workspace ws;
    WriteFuzzInput(ws.context.folder + "/rules", data, size);
    ws.sample.loadRuleFile(HrString("rules"));
    WriteFuzzInput(ws.context.folder + "/A1.ovr", data, size);
    ws.sample.loadSampleFile();
    return 0;
}

#pragma once
// The set-up the fuzz targets share: a folder of the run's own and the application
// context with its settings and key store in it, so detail records are read as in
// the plug-in.
#include "core/ScoreAppContext.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

struct FuzzContext {
    std::string folder;

    // A folder in the run's temporary folder, removed when the run ends.
    explicit FuzzContext(const char* stem) {
        std::string templ = (std::filesystem::temp_directory_path() / stem).string() + "XXXXXX";
        if (!mkdtemp(templ.data()))
            std::abort();
        folder = templ;
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        setenv("DRAFTEON_REGISTRY_DIR", folder.c_str(), 1);
        if (!ScoreAppContext::create())
            std::abort();
    }
    ~FuzzContext() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    FuzzContext(const FuzzContext&) = delete;
    FuzzContext& operator=(const FuzzContext&) = delete;
};

// The input as a file, the way the targets' readers take it.
inline void WriteFuzzInput(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
}

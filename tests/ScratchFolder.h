#pragma once

// A folder of the test process's own in the run's temporary folder ($TMPDIR), removed with
// everything in it when the object goes (a static one: when the process exits).
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

struct ScratchFolder {
    explicit ScratchFolder(const char* prefix) {
        std::string t =
            (std::filesystem::temp_directory_path() / (std::string(prefix) + "_XXXXXX")).string();
        if (mkdtemp(t.data()))
            path = t;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::string path;
};

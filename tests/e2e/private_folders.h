#pragma once
// A run's own key-store, data, configuration and runtime folders, made under a new folder of
// the temporary folder and set in the environment, so the run never meets another's files.
#include <cstdlib>
#include <filesystem>
#include <string>

// The new folder; empty when it cannot be made.
inline std::filesystem::path MakePrivateFolders(const char* prefix) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "_XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        return {};
    fs::path root = pattern;
    for (const char* name :
         {"DRAFTEON_REGISTRY_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
        fs::create_directories(root / name);
        fs::permissions(root / name, fs::perms::owner_all);
        setenv(name, (root / name).c_str(), 1);
    }
    return root;
}

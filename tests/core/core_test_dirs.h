#pragma once
// The temporary folder as it was when the test program started: fixtures point
// TMPDIR elsewhere and may leave it pointing at a folder they removed.
#include <filesystem>
#include <string>
#include <unistd.h>

inline const std::filesystem::path kStartTempDir = std::filesystem::temp_directory_path();

// A fresh, empty folder for one fixture.
inline std::filesystem::path FreshTestDir(const std::string& name) {
    std::filesystem::path dir = kStartTempDir / (name + "_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

/*
 * Gives a test a uniquely named folder on the real file system and helpers that read and write
 * whole files in it, deleting the folder with all its content at the end of its scope.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// A fresh temporary folder per test, removed afterwards.
class TestFolder {
public:
    TestFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "dnwin_test_XXXXXX").string();
        // mkdtemp writes the final name over the X's, so it needs the string's own buffer. On
        // failure the path stays empty.
        char* made = mkdtemp(pattern.data());
        mPath = made ? made : "";
    }
    ~TestFolder() {
        // With an error code remove_all reports a failure without throwing, which a destructor
        // must not do.
        std::error_code ec;
        std::filesystem::remove_all(mPath, ec);
    }
    std::string path(const std::string& name = "") const {
        return name.empty() ? mPath : mPath + "/" + name;
    }
    // Binary mode returns the bytes unchanged; a file that cannot be opened reads as "".
    static std::string read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void write(const std::string& file, const std::string& text) {
        std::ofstream(file, std::ios::binary) << text;
    }

private:
    std::string mPath;
};

#pragma once
// Result files read back by the end-to-end tests: texts, scores as the tables print them,
// and a workbook's sheets as openpyxl reads them.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace readback {

// Scores as the tables show them: two decimals.
inline std::string Text(float score) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", double(score));
    return buffer;
}

inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A sheet's cells by (row, column), from 1.
using Grid = std::map<std::pair<int, int>, std::string>;
struct Sheets {
    bool read = false;            // openpyxl read the file as a workbook
    bool allText = true;          // every cell is a text
    std::vector<std::string> odd; // lines of the dump that are neither sheet nor cell
    std::vector<std::pair<std::string, Grid>> sheets;
};

// The sheets of a workbook, in order, as tests/e2e/dump_workbook.py prints them.
inline Sheets ReadWorkbook(const std::filesystem::path& book, const std::string& sourceDir) {
    Sheets out;
    const std::filesystem::path dump = book.string() + ".txt";
    const std::string command = "/usr/bin/python3 '" + sourceDir +
                                "/tests/e2e/dump_workbook.py' '" + book.string() + "' > '" +
                                dump.string() + "'";
    if (std::system(command.c_str()) != 0)
        return out;
    out.read = true;
    std::ifstream in(dump);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f;
        std::stringstream s(line);
        for (std::string part; std::getline(s, part, '\t');)
            f.push_back(part);
        if (f.size() == 2 && f[0] == "sheet") {
            out.sheets.push_back({f[1], {}});
        } else if (f.size() >= 5 && f[0] == "cell" && !out.sheets.empty()) {
            out.allText = out.allText && f[3] == "s";
            out.sheets.back().second[{std::stoi(f[1]), std::stoi(f[2])}] = f[4];
        } else {
            out.odd.push_back(line);
        }
    }
    return out;
}

} // namespace readback

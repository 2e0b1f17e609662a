#pragma once

// Runs a command as a fresh process and reports what the whole process cost.
#include <string>
#include <vector>

namespace benchdb {

struct ProcessCost {
    bool ok = false;    // exited with status 0
    double cpuMs = 0;   // user + system time of the whole process
    double wallMs = 0;  // from start to exit
    double peakMiB = 0; // largest resident set
    std::string out;    // what it printed
};

// argv[0] is the program's path; env entries (NAME=value) are added to the environment.
ProcessCost runProcess(const std::vector<std::string>& argv,
                       const std::vector<std::string>& env = {});

// A number the process printed as "name value" on a line of its own; -1 when absent.
double printed(const std::string& out, const std::string& name);

// Minimum and median of a set of figures.
struct Spread {
    double min = 0, median = 0;
};
Spread spread(std::vector<double> v);

// The machine's load average over the last minute (the benchmark runs beside other work).
double loadAverage();

} // namespace benchdb

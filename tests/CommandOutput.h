#pragma once
// Runs a shell command for a test (an independent reader, a program of ours) and gathers
// what it prints; the command itself says where its error stream goes.
#include <cstdio>
#include <string>
#include <sys/wait.h>

// The command's exit status, or -1 when it could not be started or did not exit.
inline int RunCommand(const std::string& command, std::string& output) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

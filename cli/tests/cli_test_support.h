// Running vekvoxa-cli as a user runs it, for the CLI's tests.
#pragma once

#include "testing/test_support.h"

#include <cstdlib>
#include <string>
#include <sys/wait.h>

struct RunResult {
    int exitCode = -1;
    std::string out, err;
};

// Runs `VV_CLI args` through the shell (args are shell words) and collects its exit code and output. `prefix`
// goes in front of the program (shell settings such as ulimit).
inline RunResult RunCli(const std::string& args, const std::string& prefix = "") {
    ScratchDir scratch;
    const std::string cmd = prefix + "'" + std::string(VV_CLI) + "' " + args + " >" + scratch.path +
                            "out 2>" + scratch.path + "err";
    const int status = std::system(cmd.c_str());
    RunResult r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = scratch.read("out");
    r.err = scratch.read("err");
    return r;
}

#pragma once
// The commands behind main(): each returns the process's exit status (0 done, 1 the effect or
// host failed, 2 bad input) after printing any failure as one line on standard error.
#include <cstdio>
#include <memory>
#include <string>

#include "cli/Options.h"
#include "host/OrvaneHost.h"

namespace ocli {

int runRender(const Options& options);
int runAbout(const Options& options);
int runParams(const Options& options);

// Flushes standard output: 0, or 1 after saying why it could not be written (a full disk, a
// closed pipe).
int finishOutput();

// "orvane: <message>" on standard error; returns status.
inline int failWith(int status, const std::string& message) {
    std::fprintf(stderr, "orvane: %s\n", message.c_str());
    return status;
}

// The effect module loaded and a host around its entry point, set up as far as asked.
struct HostSession {
    std::unique_ptr<ohost::Module> module;
    std::unique_ptr<ohost::Host> host;
    HostSession() = default;
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;
    // Ends the host but keeps the module loaded until the process ends (see HostSession.cpp).
    ~HostSession();
};
enum class SetUp { Global, GlobalAndParams };
// On failure prints the error and returns false.
bool openHost(const ohost::HostConfig& config, SetUp setUp, HostSession* session);

}  // namespace ocli

#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cli/Commands.h"

#ifndef ORVANE_MODULE_DIR
#error "ORVANE_MODULE_DIR is set by the build: the installed module's folder relative to the executable's"
#endif

namespace ocli {

namespace {

// The folder of the running executable, whatever name or link started it.
std::string executableFolder() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    const std::string exe(buf, static_cast<std::size_t>(n));
    const std::size_t slash = exe.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : exe.substr(0, slash);
}

// ORVANE_MODULE names the module; else it lies beside the executable (the build folder) or in
// the installed module folder relative to it.
std::vector<std::string> moduleCandidates() {
    if (const char* env = std::getenv("ORVANE_MODULE"); env != nullptr && *env != '\0') return {env};
    const std::string dir = executableFolder();
    return {dir + "/Orvane.so", dir + "/" + ORVANE_MODULE_DIR + "/Orvane.so"};
}

}  // namespace

// Unloading the module would also unload its OpenMP runtime while that runtime's idle worker
// threads still run, and they would crash; so it stays loaded until the process ends. This
// global keeps it reachable, so leak checkers do not count it.
ohost::Module* keptModule = nullptr;

HostSession::~HostSession() {
    host.reset();
    if (module) keptModule = module.release();
}

bool openHost(const ohost::HostConfig& config, SetUp setUp, HostSession* session) {
    std::string error;
    const std::vector<std::string> candidates = moduleCandidates();
    std::string path;
    for (const std::string& c : candidates)
        if (::access(c.c_str(), F_OK) == 0) {
            path = c;
            break;
        }
    if (path.empty()) {
        std::string looked;
        for (const std::string& c : candidates) looked += (looked.empty() ? "" : ", ") + c;
        failWith(1, "cannot find the effect module (looked for " + looked + "; ORVANE_MODULE names it)");
        return false;
    }
    session->module = ohost::Module::load(path, &error);
    if (!session->module) {
        failWith(1, "cannot load the effect " + path + ": " + error);
        return false;
    }
    session->host = std::make_unique<ohost::Host>(session->module->entry(), config);
    const PF_Err err = setUp == SetUp::Global ? session->host->globalSetup() : session->host->setUp();
    if (err != 0) {
        std::string line = "the effect's set-up failed (error " + std::to_string(err) + ")";
        if (!session->host->lastMessage().empty()) line += ": " + session->host->lastMessage();
        failWith(1, line);
        return false;
    }
    return true;
}

}  // namespace ocli

#include <string>

#include "cli/Commands.h"

namespace ocli {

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
    const std::string path = ohost::defaultModulePath();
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

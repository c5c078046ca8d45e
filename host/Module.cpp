#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include "host/OrvaneHost.h"

namespace ohost {

std::unique_ptr<Module> Module::load(const std::string& path, std::string* error) {
    // Never unmapped, even after dlclose: an effect that ran OpenMP leaves its runtime's idle
    // worker threads behind, and they would crash once the code under them is unloaded.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle == nullptr) {
        if (error != nullptr) {
            const char* why = dlerror();
            *error = why != nullptr ? why : "cannot load " + path;
        }
        return nullptr;
    }
    dlerror();
    void* sym = dlsym(handle, "EntryPointFunc");
    if (sym == nullptr) {
        if (error != nullptr) *error = path + ": no symbol EntryPointFunc";
        dlclose(handle);
        return nullptr;
    }
    std::unique_ptr<Module> m(new Module);
    m->handle_ = handle;
    m->entry_ = reinterpret_cast<PF_FilterProc>(sym);
    return m;
}

Module::~Module() {
    if (handle_ != nullptr) dlclose(handle_);
}

std::string defaultModulePath() {
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "Orvane.so";
    const std::string exe(buf, static_cast<std::size_t>(n));
    const std::size_t slash = exe.rfind('/');
    return (slash == std::string::npos ? std::string(".") : exe.substr(0, slash)) + "/Orvane.so";
}

}  // namespace ohost

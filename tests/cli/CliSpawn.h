#pragma once
// Runs the built `orvane` as a child process of the test itself (not through a shell), so that
// the test sees what the process used (peak memory), can set its limits and can signal it.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "CliRun.h"

namespace clitest {

struct Child {
    pid_t pid = -1;
    int status = 0;  // as waitpid reports it
    long peakKb = 0; // largest resident set, from wait4
    std::string err;

    bool exited() const { return WIFEXITED(status); }
    int code() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
    int signal() const { return WIFSIGNALED(status) ? WTERMSIG(status) : 0; }
};

// Starts orvane with `args` in `dir` (standard output to /dev/null, standard error kept in
// dir/.stderr). `inChild` runs in the child before exec (limits, name spaces).
inline Child spawnOrvane(const TempDir& dir, const std::vector<std::string>& args,
                         const std::function<void()>& inChild = {}) {
    Child c;
    const std::string exe = orvanePath();
    const std::string errPath = dir.file(".stderr");
    c.pid = ::fork();
    if (c.pid == 0) {
        if (::chdir(dir.path.c_str()) != 0) ::_exit(126);
        const int null = ::open("/dev/null", O_RDWR);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(null, 0), ::dup2(null, 1), ::dup2(err, 2);
        if (inChild) inChild();
        std::vector<char*> argv{const_cast<char*>(exe.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }
    return c;
}

inline void waitFor(Child* c, const TempDir& dir) {
    struct rusage use {};
    while (::wait4(c->pid, &c->status, 0, &use) < 0) {
    }
    c->peakKb = use.ru_maxrss;
    c->err = slurp(dir.file(".stderr"));
    std::remove(dir.file(".stderr").c_str());
}

inline Child runOrvane(const TempDir& dir, const std::vector<std::string>& args,
                       const std::function<void()>& inChild = {}) {
    Child c = spawnOrvane(dir, args, inChild);
    waitFor(&c, dir);
    return c;
}

}  // namespace clitest

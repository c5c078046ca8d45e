#include "cli/OutputFile.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "cli/ImageCodecs.h"

namespace ocli {

namespace {

// Never destroyed: the signal thread may use them while the process exits.
std::mutex& namingLock() {
    static auto* lock = new std::mutex;
    return *lock;
}
std::vector<std::string>& namedTemporaries() {
    static auto* names = new std::vector<std::string>;
    return *names;
}

sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, s);
    return set;
}

// Waits for a stop signal, then: no output is named or created any more (the lock stays taken),
// the named temporaries go, and the process ends by the signal's default action.
void stopOnSignal(sigset_t set) {
    int sig = 0;
    while (sigwait(&set, &sig) != 0) {
    }
    namingLock().lock();
    for (const std::string& name : namedTemporaries()) ::unlink(name.c_str());
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);  // only if the default action did not end the process
}

// Hidden, beside the target, unique among the threads of this process and, through the pid,
// among processes.
std::string temporaryName(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    return folder + "." + baseName(path) + ".orvane-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

void forget(const std::string& name) {
    auto& names = namedTemporaries();
    names.erase(std::remove(names.begin(), names.end(), name), names.end());
}

// Unnamed files are named through /proc; without it they could not be named at all.
bool unnamedFilesUsable() {
    static const bool usable = ::access("/proc/self/fd", X_OK) == 0;
    return usable;
}

}  // namespace

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void guardOutputsAgainstSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
        ::signal(SIGXFSZ, SIG_IGN);
        const sigset_t set = stopSignals();
        // Threads started later inherit the mask, so only the waiting thread takes these signals.
        if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return;
        try {
            std::thread(stopOnSignal, set).detach();
        } catch (const std::exception&) {
            pthread_sigmask(SIG_UNBLOCK, &set, nullptr);  // the default actions, as without the guard
        }
    });
}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::open(const std::string& path, std::string* error, Temporary kind) {
    discard();
    if (kind == Temporary::Unnamed && unnamedFilesUsable()) {
        fd_ = ::open(folderOf(path).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            path_ = path;
            return true;
        }
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            *error = codec::writeFailure(errno);
            return false;
        }
    }
    std::lock_guard<std::mutex> hold(namingLock());
    const std::string name = temporaryName(path);
    fd_ = ::open(name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        *error = codec::writeFailure(errno);
        return false;
    }
    namedTemporaries().push_back(name);
    path_ = path;
    temporary_ = name;
    return true;
}

bool OutputFile::commit(std::string* error) {
    if (fd_ < 0) {
        *error = "cannot write: no file open";
        return false;
    }
    int failed = 0;
    if (temporary_.empty()) {
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_);
        if (::linkat(AT_FDCWD, self, AT_FDCWD, path_.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno != EEXIST) {
                failed = errno;
            } else {
                // The target exists: a temporary name, then a rename over it.
                std::lock_guard<std::mutex> hold(namingLock());
                const std::string name = temporaryName(path_);
                namedTemporaries().push_back(name);
                if (::linkat(AT_FDCWD, self, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
                    failed = errno;
                } else if (::rename(name.c_str(), path_.c_str()) != 0) {
                    failed = errno;
                    ::unlink(name.c_str());
                }
                forget(name);
            }
        }
    } else {
        std::lock_guard<std::mutex> hold(namingLock());
        if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
            failed = errno;
            ::unlink(temporary_.c_str());
        }
        forget(temporary_);
        temporary_.clear();
    }
    ::close(fd_);
    fd_ = -1;
    if (failed != 0) {
        *error = codec::writeFailure(failed);
        return false;
    }
    return true;
}

void OutputFile::discard() {
    if (!temporary_.empty()) {
        std::lock_guard<std::mutex> hold(namingLock());
        ::unlink(temporary_.c_str());
        forget(temporary_);
        temporary_.clear();
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace ocli

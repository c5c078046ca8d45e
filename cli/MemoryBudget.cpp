// What the process may take: the least of the machine's available memory, the cgroup's
// headroom and the resource limits; sizes as people write and read them.
#include "cli/MemoryBudget.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace ocli {

namespace {

constexpr uint64_t kUnlimited = std::numeric_limits<uint64_t>::max();

// "Key:   123 kB" of a /proc file, in bytes; kUnlimited when it is missing.
uint64_t procKiB(const char* path, const std::string& key) {
    std::ifstream f(path);
    std::string line;
    while (std::getline(f, line)) {
        if (line.compare(0, key.size() + 1, key + ":") != 0) continue;
        return std::strtoull(line.c_str() + key.size() + 1, nullptr, 10) * 1024;
    }
    return kUnlimited;
}

// A cgroup file holding one number ("max" and missing files: no limit).
uint64_t cgroupNumber(const std::string& path) {
    std::ifstream f(path);
    std::string word;
    if (!(f >> word) || word.empty() || !std::isdigit(static_cast<unsigned char>(word[0]))) return kUnlimited;
    return std::strtoull(word.c_str(), nullptr, 10);
}

// Headroom of the group at `dir` and of every group above it up to `root`: limit less usage.
uint64_t cgroupHeadroom(const std::string& root, std::string dir, const char* limitFile, const char* usageFile) {
    uint64_t least = kUnlimited;
    for (;;) {
        const uint64_t limit = cgroupNumber(root + dir + "/" + limitFile);
        // cgroup v1 reports "no limit" as a page-rounded 2^63.
        if (limit < (uint64_t(1) << 62)) {
            const uint64_t used = cgroupNumber(root + dir + "/" + usageFile);
            least = std::min(least, limit - std::min(limit, used == kUnlimited ? 0 : used));
        }
        if (dir.empty() || dir == "/") break;
        dir = dir.substr(0, dir.find_last_of('/'));
    }
    return least;
}

// This process's cgroups (/proc/self/cgroup): the v2 group's headroom under /sys/fs/cgroup (or
// the hybrid layout's /sys/fs/cgroup/unified), and the v1 memory group's.
uint64_t cgroupLimit() {
    std::ifstream f("/proc/self/cgroup");
    std::string line;
    uint64_t least = kUnlimited;
    while (std::getline(f, line)) {
        const std::size_t a = line.find(':'), b = line.find(':', a + 1);
        if (a == std::string::npos || b == std::string::npos) continue;
        const std::string controllers = line.substr(a + 1, b - a - 1);
        std::string path = line.substr(b + 1);
        if (path == "/") path.clear();
        if (line.compare(0, a, "0") == 0 && controllers.empty()) {
            for (const char* root : {"/sys/fs/cgroup", "/sys/fs/cgroup/unified"})
                least = std::min(least, cgroupHeadroom(root, path, "memory.max", "memory.current"));
        } else {
            std::stringstream list(controllers);
            std::string c;
            while (std::getline(list, c, ','))
                if (c == "memory")
                    least = std::min(least, cgroupHeadroom("/sys/fs/cgroup/memory", path, "memory.limit_in_bytes",
                                                           "memory.usage_in_bytes"));
        }
    }
    return least;
}

// A resource limit less what the process already has of it.
uint64_t rlimitHeadroom(int resource, uint64_t used) {
    struct rlimit r {};
    if (::getrlimit(resource, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return kUnlimited;
    const uint64_t limit = r.rlim_cur;
    return used == kUnlimited ? limit : limit - std::min(limit, used);
}

// Address space every thread of a running frame reserves for its stack: the runner's threads (the
// one rendering, one reading ahead, one writing) and the effect's team (one thread per
// processor, or OMP_NUM_THREADS).
uint64_t threadReservePerFrame() {
    struct rlimit r {};
    uint64_t stack = 8 * 1024 * 1024;
    if (::getrlimit(RLIMIT_STACK, &r) == 0 && r.rlim_cur != RLIM_INFINITY) stack = r.rlim_cur;
    long team = ::sysconf(_SC_NPROCESSORS_ONLN);
    if (const char* n = std::getenv("OMP_NUM_THREADS")) {
        const long v = std::strtol(n, nullptr, 10);
        if (v > 0) team = v;
    }
    return static_cast<uint64_t>(std::max(team, 4L) + 3) * stack;
}

}  // namespace

MemoryBudget availableMemory() {
    MemoryBudget b;
    b.bytes = procKiB("/proc/meminfo", "MemAvailable");  // none known: no limit from it
    b.what = "available";
    const uint64_t cg = cgroupLimit();
    if (cg < b.bytes) {
        b.bytes = cg;
        b.what = "available under the cgroup's memory limit";
    }
    const uint64_t as = rlimitHeadroom(RLIMIT_AS, procKiB("/proc/self/status", "VmSize"));
    const uint64_t data = rlimitHeadroom(RLIMIT_DATA, procKiB("/proc/self/status", "VmData"));
    if (std::min(as, data) < b.bytes) {
        b.bytes = std::min(as, data);
        b.what = as <= data ? "available under the address-space limit (ulimit -v)"
                            : "available under the data-size limit (ulimit -d)";
        b.addressSpace = true;
        b.threadReserve = threadReservePerFrame();
    }
    return b;
}

MemoryBudget memoryBudgetOf(uint64_t bytes) {
    MemoryBudget b;
    b.bytes = bytes;
    b.what = "allowed by --memory";
    return b;
}

void tuneMallocForFrames() {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    struct rlimit r {};
    if (::getrlimit(RLIMIT_AS, &r) == 0 && r.rlim_cur != RLIM_INFINITY) mallopt(M_ARENA_MAX, 1);
}

bool parseSize(const std::string& text, uint64_t* bytes) {
    std::size_t i = 0;
    while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.')) ++i;
    const std::string number = text.substr(0, i);
    if (number.empty() || number == "." || std::count(number.begin(), number.end(), '.') > 1) return false;
    std::string unit = text.substr(i);
    for (char& ch : unit) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    double scale = 1;
    if (!unit.empty() && unit != "B") {
        const std::string units = "KMGT";
        const std::size_t k = units.find(unit[0]);
        const std::string rest = unit.substr(1);
        if (k == std::string::npos || !(rest.empty() || rest == "B" || rest == "IB")) return false;
        scale = std::pow(1024.0, static_cast<double>(k + 1));
    }
    const double v = std::strtod(number.c_str(), nullptr) * scale;
    if (!(v >= 1) || v > 1e18) return false;
    *bytes = static_cast<uint64_t>(v);
    return true;
}

std::string formatSize(uint64_t bytes) {
    const char* units[] = {"KB", "MB", "GB", "TB"};
    double v = static_cast<double>(bytes);
    if (v < 1024) return std::to_string(bytes) + " bytes";
    int u = -1;
    while (v >= 1024 && u < 3) {
        v /= 1024;
        ++u;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, v < 100 ? "%.1f %s" : "%.0f %s", v, units[u]);
    return buf;
}

}  // namespace ocli

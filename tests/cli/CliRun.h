/*
 * Turns a folder and an argument list into one shell line, hands it to std::system and returns the
 * exit status with both captured streams. The line depends on quote() around each path and
 * argument, and the capture files are read by slurp() before they are deleted. TempDir owns its
 * folder and removes it with all contents when it goes out of scope.
 */
#pragma once
// Runs the built `orvane` as a process in a folder of its own, the way a user's shell would, and
// collects its status and output.
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace clitest {

inline std::string orvanePath() {
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    // readlink adds no terminating null, so the returned length marks the end of the path.
    std::string self(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
    return self.substr(0, self.find_last_of('/')) + "/orvane";
}

inline std::string quote(const std::string& s) {
    std::string q = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds \' and
    // reopens it: it's becomes 'it'\''s'.
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline std::string slurp(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

struct TempDir {
    std::string path;
    TempDir() {
        char t[] = "/tmp/orvane-cli-XXXXXX";
        path = ::mkdtemp(t);
    }
    ~TempDir() { std::system(("rm -rf " + quote(path)).c_str()); }
    std::string file(const std::string& name) const { return path + "/" + name; }
    bool has(const std::string& name) const { return ::access(file(name).c_str(), F_OK) == 0; }
};

// Every name in the folder, hidden ones too.
inline std::set<std::string> entries(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.insert(e->d_name);
        ::closedir(d);
    }
    return names;
}

struct Outcome {
    int status = -1;
    std::string out, err;
};

inline Outcome orvane(const TempDir& dir, const std::vector<std::string>& args) {
    std::string cmd = "cd " + quote(dir.path) + " && " + quote(orvanePath());
    for (const std::string& a : args) cmd += " " + quote(a);
    cmd += " >" + quote(dir.file(".stdout")) + " 2>" + quote(dir.file(".stderr")) + " </dev/null";
    Outcome r;
    const int rc = std::system(cmd.c_str());
    // system returns a wait status: exit code 2 arrives as 512 and has to be unpacked.
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = slurp(dir.file(".stdout"));
    r.err = slurp(dir.file(".stderr"));
    // Both captures go, so that entries() afterwards lists just what the command left.
    std::remove(dir.file(".stdout").c_str());
    std::remove(dir.file(".stderr").c_str());
    return r;
}

}  // namespace clitest

#pragma once
// Output files and signals: what an interrupted command leaves behind.
//
// An output is written into an unnamed file in the target's folder (O_TMPFILE) and only named
// when it is complete, so a process that dies at any point, even by SIGKILL, leaves no
// temporary file. Replacing an existing file takes a link under a temporary name and a rename;
// that short step runs under the lock the signal thread takes first, so a signal cannot stop it
// half-way (only SIGKILL in those few microseconds can leave the temporary name). Where the file
// system refuses unnamed files, a named temporary is used and the signal thread removes it.
#include <string>

namespace ocli {

// The folder part of a path ("." for a bare name, "/" at the root), and the name after it.
std::string folderOf(const std::string& path);
std::string baseName(const std::string& path);

// Installed once at start-up, before any other thread exists: SIGINT, SIGTERM and SIGHUP are
// taken by a thread of their own, which removes any named temporary and ends the process by the
// same signal (so a shell reports 130, 143 and 129); SIGXFSZ is ignored so that a write past the
// file-size limit fails with EFBIG and its reason is told.
void guardOutputsAgainstSignals();

// A file being written: it gets its name only by commit().
class OutputFile {
public:
    enum class Temporary { Unnamed, Named };  // Named: what is used where unnamed files are refused

    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();  // an uncommitted file is dropped

    bool open(const std::string& path, std::string* error, Temporary kind = Temporary::Unnamed);
    int fd() const { return fd_; }
    // Gives the written file its name, replacing any file of that name in one step.
    bool commit(std::string* error);
    void discard();

private:
    std::string path_, temporary_;  // temporary_: the named temporary, if any
    int fd_ = -1;
};

}  // namespace ocli

// Output files are whole or absent: while written they have no name, a stop signal in the middle
// of a sequence ends the command by that signal and leaves only complete outputs (old ones
// untouched or replaced whole) and no temporary file, and so does SIGKILL; a write past the
// file-size limit or onto a full disk says the system's reason and leaves the old output as it
// was. Named temporaries, where unnamed files are refused, are removed by the signal thread.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <set>
#include <thread>

#include "CliFixtures.h"
#include "CliSpawn.h"
#include "ImageSamples.h"
#include "cli/ImageCodecs.h"
#include "cli/OutputFile.h"

namespace {

using namespace clitest;
using ocli::FileImage;
using ocli::OutputFile;

FileImage wave(int w, int h, double phase) {
    FileImage img(w, h, 8, 3);
    for (std::size_t i = 0; i < img.data.size(); ++i)
        img.data[i] = static_cast<uint8_t>(128 + 100 * std::sin(static_cast<double>(i) * 0.37 + phase));
    return img;
}

TEST(OutputFile, AnOpenOutputHasNoNameUntilCommitted) {
    TempDir dir;
    putFile(dir.file("out.bin"), "old contents");
    for (OutputFile::Temporary kind : {OutputFile::Temporary::Unnamed, OutputFile::Temporary::Named}) {
        SCOPED_TRACE(kind == OutputFile::Temporary::Named ? "named" : "unnamed");
        OutputFile out;
        std::string error;
        ASSERT_TRUE(out.open(dir.file("out.bin"), &error, kind)) << error;
        ASSERT_TRUE(ocli::codec::writeAll(out.fd(), "new", 3));
        const std::size_t seen = entries(dir.path).size();
        EXPECT_EQ(seen, kind == OutputFile::Temporary::Named ? 2u : 1u);
        EXPECT_EQ(fileBytes(dir.file("out.bin")), kind == OutputFile::Temporary::Named ? "new contents" : "old contents");
        ASSERT_TRUE(out.commit(&error)) << error;
        EXPECT_EQ(fileBytes(dir.file("out.bin")), "new");
        EXPECT_EQ(entries(dir.path), std::set<std::string>{"out.bin"});
        putFile(dir.file("out.bin"), "new contents");
    }
    {
        OutputFile dropped;
        std::string error;
        ASSERT_TRUE(dropped.open(dir.file("other.bin"), &error, OutputFile::Temporary::Named)) << error;
    }
    EXPECT_EQ(entries(dir.path), std::set<std::string>{"out.bin"});
    OutputFile nowhere;
    std::string error;
    EXPECT_FALSE(nowhere.open(dir.file("no/such/folder/x.png"), &error));
    EXPECT_EQ(error, "cannot write: No such file or directory");
}

// Where the file system refuses unnamed files: the signal thread removes the named temporary.
TEST(OutputFile, ASignalRemovesANamedTemporary) {
    TempDir dir;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ocli::guardOutputsAgainstSignals();
        OutputFile out;
        std::string error;
        if (!out.open(dir.file("x.png"), &error, OutputFile::Temporary::Named)) ::_exit(3);
        ocli::codec::writeAll(out.fd(), "partial", 7);
        ::kill(::getpid(), SIGTERM);
        for (;;) ::pause();
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_TRUE(entries(dir.path).empty());
}

// A sequence stopped part-way: by each stop signal (with its usual status) and by SIGKILL.
TEST(OutputFile, AStoppedSequenceLeavesOnlyWholeOutputs) {
    constexpr int kFrames = 36;
    TempDir dir;
    ASSERT_EQ(std::system(("mkdir " + quote(dir.file("in")) + " " + quote(dir.file("out"))).c_str()), 0);
    std::vector<std::string> args = {"render"};
    std::set<std::string> names;
    for (int i = 0; i < kFrames; ++i) {
        const std::string name = "f" + std::to_string(100 + i) + ".png";
        save(dir.file("in/" + name), wave(480, 360, i));
        args.push_back("in/" + name);
        names.insert(name);
    }
    args.insert(args.end(), {"out", "--radius", "300", "--edge", "expand", "--accuracy", "high", "--jobs", "2"});
    const FileImage old = wave(40, 30, 0.5);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
        SCOPED_TRACE(strsignal(sig));
        ASSERT_EQ(std::system(("rm -f " + quote(dir.file("out")) + "/* " + quote(dir.file("out")) + "/.??*").c_str()), 0);
        // Every other output exists already: it must stay as it was or be replaced whole.
        int k = 0;
        for (const std::string& n : names)
            if (k++ % 2 == 0) save(dir.file("out/" + n), old);
        Child c = spawnOrvane(dir, args);
        const auto start = std::chrono::steady_clock::now();
        while (entries(dir.file("out")).size() < names.size() / 2 + 3 &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ::kill(c.pid, sig);
        waitFor(&c, dir);
        EXPECT_EQ(c.signal(), sig) << "status " << c.status << ": " << c.err;
        int fresh = 0;
        for (const std::string& n : entries(dir.file("out"))) {
            SCOPED_TRACE(n);
            EXPECT_TRUE(names.count(n)) << "a file that is not an output";
            FileImage got;
            std::string error;
            ASSERT_TRUE(ocli::readImage(dir.file("out/" + n), &got, &error)) << error;
            if (got.width == old.width) {
                EXPECT_TRUE(got.data == old.data);
            } else {
                EXPECT_GT(got.width, 480);  // expanded
                ++fresh;
            }
        }
        EXPECT_GT(fresh, 0);
        EXPECT_LT(fresh, kFrames) << "the signal came after the last frame";
    }
}

// Writes that the system refuses: past the file-size limit (SIGXFSZ is ignored, so the write
// fails with EFBIG) and, where a small tmpfs can be mounted in a name space of the test's own,
// onto a full disk. The old output stays, and nothing else is left.
TEST(OutputFile, RefusedWritesSayTheSystemsReasonAndKeepTheOldOutput) {
    TempDir dir;
    save(dir.file("in.png"), wave(400, 300, 0));
    save(dir.file("out.png"), wave(20, 10, 1));
    const std::string before = fileBytes(dir.file("out.png"));
    const Child c = runOrvane(dir, {"render", "in.png", "out.png", "--radius", "3"}, [] {
        const rlimit limit{8 << 10, 8 << 10};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(c.code(), 2) << c.err;
    EXPECT_EQ(c.err, "orvane: out.png: cannot write: File too large\n");
    EXPECT_EQ(fileBytes(dir.file("out.png")), before);
    EXPECT_EQ(entries(dir.path), (std::set<std::string>{"in.png", "out.png"}));

    // The disk: the child mounts a 16 KB tmpfs over dir/full in a mount name space of its own and
    // runs the command in it through a shell, which reports what the test cannot see from outside.
    ASSERT_EQ(std::system(("mkdir " + quote(dir.file("full"))).c_str()), 0);
    const std::string script = "cp out.png full/out.png && ./orvane render in.png full/out.png --radius 3 2>err; "
                               "echo $? >status; ls -A full >listing; cmp -s out.png full/out.png && echo same >kept";
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", dir.file("full").c_str(), "tmpfs", 0, "size=16k") != 0)
            ::_exit(77);
        if (::chdir(dir.path.c_str()) != 0 || ::symlink(orvanePath().c_str(), "orvane") != 0) ::_exit(78);
        ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
        ::_exit(79);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "no tmpfs can be mounted here";
    EXPECT_EQ(fileBytes(dir.file("status")), "2\n");
    EXPECT_EQ(fileBytes(dir.file("err")), "orvane: full/out.png: cannot write: No space left on device\n");
    EXPECT_EQ(fileBytes(dir.file("listing")), "out.png\n");
    EXPECT_EQ(fileBytes(dir.file("kept")), "same\n");
}

}  // namespace

// Sequences as a tool people leave running: every frame that can be rendered is, a frame that
// fails leaves no file and is reported at the end with the summary; on a terminal one line is
// redrawn as frames finish, elsewhere only the summary is printed, and -q prints errors only.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "cli/CliFixtures.h"
#include "cli/CliRun.h"

namespace {

using namespace clitest;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) lines.push_back(text.substr(at, nl - at));
    return lines;
}

// Five frames, the third of them cut short: its pixel data ends early.
void makeSequence(const TempDir& dir) {
    for (int i = 1; i <= 5; ++i) save(dir.file("f" + std::to_string(i) + ".png"), sampleImage(23, 17, 8, i));
    const std::string bytes = slurp(dir.file("f3.png"));
    std::ofstream(dir.file("f3.png"), std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() * 2 / 3);
    ASSERT_EQ(std::system(("mkdir " + quote(dir.file("seq"))).c_str()), 0);
}

TEST(Sequence, AFailedFrameLeavesNoFileAndTheOthersAreWritten) {
    for (const char* jobs : {"1", "3"}) {
        for (bool quiet : {false, true}) {
            SCOPED_TRACE(std::string("--jobs ") + jobs + (quiet ? " -q" : ""));
            TempDir dir;
            makeSequence(dir);
            std::vector<std::string> args = {"render", "f1.png", "f2.png", "f3.png", "f4.png", "f5.png", "seq",
                                             "--radius", "3", "--jobs", jobs};
            if (quiet) args.push_back("-q");
            const Outcome r = orvane(dir, args);
            EXPECT_EQ(r.status, 2);
            const std::vector<std::string> lines = linesOf(r.err);
            ASSERT_EQ(lines.size(), 2u) << r.err;
            EXPECT_EQ(lines[0].rfind("orvane: f3.png: PNG", 0), 0u) << r.err;
            EXPECT_EQ(lines[1].rfind("orvane: wrote 4 of 5 frames to seq in ", 0), 0u) << r.err;
            EXPECT_NE(lines[1].find("; 1 failed"), std::string::npos) << r.err;
            for (const char* n : {"f1.png", "f2.png", "f4.png", "f5.png"}) EXPECT_TRUE(dir.has(std::string("seq/") + n)) << n;
            // Nothing else: no file for the failed frame, no temporary one left.
            EXPECT_EQ(entries(dir.file("seq")).size(), 4u);
        }
    }
}

// Runs the command with its standard error on a terminal; returns what the terminal showed.
std::string onTerminal(const TempDir& dir, const std::vector<std::string>& args, int* status) {
    std::vector<std::string> words = {orvanePath()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        if (::chdir(dir.path.c_str()) != 0) ::_exit(127);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    std::string shown;
    char buf[4096];
    for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;) shown.append(buf, static_cast<std::size_t>(n));
    int rc = 0;
    ::waitpid(pid, &rc, 0);
    ::close(master);
    *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return shown;
}

TEST(Sequence, ReportsAsAToolLeftRunning) {
    TempDir dir;
    for (int i = 1; i <= 3; ++i) save(dir.file("f" + std::to_string(i) + ".png"), sampleImage(23, 17, 8, i));
    ASSERT_EQ(std::system(("mkdir " + quote(dir.file("seq"))).c_str()), 0);
    const std::vector<std::string> args = {"render", "f1.png", "f2.png", "f3.png", "seq", "--radius", "3", "--jobs", "1"};

    // Off a terminal: the summary alone.
    const Outcome plain = orvane(dir, args);
    EXPECT_EQ(plain.status, 0);
    ASSERT_EQ(linesOf(plain.err).size(), 1u) << plain.err;
    EXPECT_EQ(plain.err.rfind("orvane: wrote 3 frames to seq in ", 0), 0u) << plain.err;
    EXPECT_EQ(plain.err.substr(plain.err.size() - 11), " frames/s)\n") << plain.err;

    // Quiet: nothing.
    std::vector<std::string> quiet = args;
    quiet.push_back("--quiet");
    const Outcome q = orvane(dir, quiet);
    EXPECT_EQ(q.status, 0);
    EXPECT_EQ(q.err, "");

    // On a terminal: one line redrawn in place, frames done of the total with the rate, then
    // the summary on a line of its own.
    int status = -1;
    const std::string shown = onTerminal(dir, args, &status);
    EXPECT_EQ(status, 0);
    for (const char* s : {"\rorvane: 1/3 frames, ", "\rorvane: 2/3 frames, ", "\rorvane: 3/3 frames, ", " left",
                          "frames/s", "orvane: wrote 3 frames to seq in "})
        EXPECT_NE(shown.find(s), std::string::npos) << s << " in " << shown;
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 1) << shown;
}

}  // namespace

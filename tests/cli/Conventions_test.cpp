// The command behaves as other picture tools do: help, version and usage on the expected
// streams with the expected statuses, choices in any case, an installed copy that runs from
// anywhere, and output that could not be written reported as a failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/CliFixtures.h"
#include "cli/CliRun.h"

namespace {

using namespace clitest;

// Runs a table of command lines against their status and both streams, then looks closer at the
// version text and at the help of render.
TEST(Conventions, HelpVersionAndUsage) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* out;  // standard output holds this ("" : nothing)
        const char* err;  // standard error holds this ("" : nothing)
    };
    // The rows with --help or -h after a command expect that command's own text, even when the
    // rest of the line is a complete render call. Usage errors give 2 and leave standard output
    // empty.
    const Case cases[] = {
        {{}, 2, "", "usage:\n  orvane render IN OUT"},
        {{"--help"}, 0, "Host simulation", ""},
        {{"-h"}, 0, "Host simulation", ""},
        {{"help"}, 0, "Host simulation", ""},
        {{"render", "--help"}, 0, "--edge E", ""},
        {{"render", "in.png", "out.png", "--radius", "5", "-h"}, 0, "--edge E", ""},
        {{"about", "--help"}, 0, "--language L", ""},
        {{"--version"}, 0, "orvane ", ""},
        {{"frob"}, 2, "", "orvane: frob: unknown command"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        const Outcome r = orvane(dir, c.args);
        EXPECT_EQ(r.status, c.status);
        // An empty expectation is strict: the stream must hold nothing at all. Any other text only
        // has to occur somewhere in it.
        EXPECT_TRUE(*c.out ? r.out.find(c.out) != std::string::npos : r.out.empty()) << r.out;
        EXPECT_TRUE(*c.err ? r.err.find(c.err) != std::string::npos : r.err.empty()) << r.err;
    }
    // One of the rows names out.png but ends in -h, so help must win before any rendering starts.
    EXPECT_FALSE(dir.has("out.png"));
    // "orvane MAJOR.MINOR.PATCH"
    const std::string version = orvane(dir, {"--version"}).out;
    // rfind with position 0 looks at the start only, which makes it a prefix test.
    EXPECT_EQ(version.rfind("orvane ", 0), 0u) << version;
    // The first character after the prefix that is neither digit nor dot must be the last one, the
    // line's end. For "orvane 1.2.3" and a newline, the search from 7 stops at 12, and the size is
    // 13.
    EXPECT_EQ(version.find_first_not_of("0123456789.", 7), version.size() - 1) << version;
    EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 2) << version;

    // Every option and choice of render is explained; the host's side comes last, apart.
    const std::string help = orvane(dir, {"render", "--help"}).out;
    const char* const words[] = {"--radius",     "--shape",      "regular-hexagon", "regular-octagon", "12-gon",
                                 "16-gon",       "--gain-type",  "exp",             "gamma",           "glow",
                                 "glow-shine-only", "--gain",    "--edge",          "auto",            "expand",
                                 "repeat",       "mirror",       "tile",            "none",            "--accuracy",
                                 "normal",       "high",         "legacy",          "--compression",   "--quality",
                                 "--jobs",       "--memory",     "--quiet",         "Host simulation", "--host",
                                 "--path",       "--solid",      "--downsample",    "--language"};
    for (const char* w : words) EXPECT_NE(help.find(w), std::string::npos) << w;
    // If the heading were absent, host would be npos and no position could be greater, so the
    // checks below would fail too.
    const std::size_t host = help.find("Host simulation");
    // These strings carry the option's argument, so they match where the option is explained. find
    // gives the first such place, which must lie after the heading.
    for (const char* w : {"--host H", "--path P", "--solid", "--downsample N", "--language L"})
        EXPECT_GT(help.find(w), host) << w;
}

// Renders one picture twice with the same choices, spelled in lower case and in mixed case, and
// expects equal pixels.
TEST(Conventions, ChoicesInAnyCase) {
    TempDir dir;
    save(dir.file("in.png"), sampleImage(29, 17, 8, 3));
    // Keep both lists in step: they may differ in letter case only, or the two renders are no
    // longer comparable.
    const std::vector<std::string> lower = {"--edge", "repeat",  "--shape", "regular-octagon", "--gain-type",
                                            "gamma",  "--accuracy", "high", "--host",          "ae",
                                            "--path", "smart"};
    const std::vector<std::string> mixed = {"--edge", "REPEAT",  "--shape", "Regular-Octagon", "--gain-type",
                                            "Gamma",  "--accuracy", "HIGH", "--host",          "AE",
                                            "--path", "Smart"};
    // The loop goes over pointers so that the address tells which list is in use and thereby names
    // the output.
    for (const auto* words : {&lower, &mixed}) {
        std::vector<std::string> args = {"render", "in.png", words == &lower ? "a.png" : "b.png", "--radius", "4"};
        args.insert(args.end(), words->begin(), words->end());
        const Outcome r = orvane(dir, args);
        // Stops here on failure, as the comparison below needs both files.
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // Compares decoded samples, not file bytes. Two failed loads could compare equal, but load()
    // reports each of them itself.
    EXPECT_TRUE(load(dir.file("a.png")).data == load(dir.file("b.png")).data);
}

// Uses three folders: prefix receives the installation, elsewhere holds the executable alone, and
// work has the pictures and is the current folder of each run.
TEST(Conventions, AnInstalledCopyRunsFromAnyFolder) {
    TempDir prefix, elsewhere, work;
    // The folder that holds the test and the command is passed to cmake as the build tree, so it
    // has to be the one with the install script.
    const std::string build = orvanePath().substr(0, orvanePath().find_last_of('/'));
    ASSERT_EQ(std::system(("cmake --install " + quote(build) + " --prefix " + quote(prefix.path) + " >/dev/null").c_str()), 0);
    ASSERT_EQ(std::system(("cp " + quote(prefix.file("bin/orvane")) + " " + quote(elsewhere.path)).c_str()), 0);
    save(work.file("in.png"), sampleImage(19, 13, 8, 5));
    struct Case {
        std::string command;  // run in `work`, with ORVANE_MODULE unset unless it sets it
        int status;
        const char* err;
    };
    const std::string module = prefix.file("lib/orvane/Orvane.so");
    const Case cases[] = {
        {quote(prefix.file("bin/orvane")) + " render in.png a.png --radius 3", 0, ""},
        // A lone copy of the executable finds no module, and says where it looked.
        {quote(elsewhere.file("orvane")) + " render in.png b.png --radius 3", 1, "ORVANE_MODULE"},
        {"ORVANE_MODULE=" + quote(module) + " " + quote(elsewhere.file("orvane")) + " render in.png c.png --radius 3", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string err = work.file("err");
        // env first drops any ORVANE_MODULE inherited from the caller, which could otherwise let
        // the lone copy succeed. It also takes NAME=value words before the program, so the third
        // command can start with its own setting.
        const int rc = std::system(("cd " + quote(work.path) + " && env -u ORVANE_MODULE " + c.command + " 2>" +
                                    quote(err) + " </dev/null")
                                       .c_str());
        EXPECT_EQ(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, c.status);
        const std::string text = slurp(err);
        // A run that should succeed must also be silent on standard error.
        EXPECT_TRUE(*c.err ? text.find(c.err) != std::string::npos : text.empty()) << text;
    }
    EXPECT_TRUE(work.has("a.png"));
    EXPECT_FALSE(work.has("b.png"));
    EXPECT_TRUE(work.has("c.png"));
}

// Opening /dev/full works but each write to it fails with ENOSPC, so the command has to notice the
// failed write itself and exit with 1.
TEST(Conventions, OutputThatCannotBeWrittenFails) {
    TempDir dir;
    for (const char* command : {"about", "params", "--help", "--version"}) {
        SCOPED_TRACE(command);
        // The redirections belong to the command after &&, so the relative name err is created in
        // dir, once cd has run.
        const int rc = std::system(("cd " + quote(dir.path) + " && " + quote(orvanePath()) + " " + command +
                                    " >/dev/full 2>err </dev/null")
                                       .c_str());
        EXPECT_EQ(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, 1);
        // The whole text is compared, so a second message or a different reason fails the test as
        // well.
        EXPECT_EQ(slurp(dir.file("err")), "orvane: cannot write the output: No space left on device\n");
    }
}

}  // namespace

// The memory a frame is planned with against what the command really takes: the estimate
// against the peak resident size of `orvane render` for a table of frames, and a run under a
// 4 GB address-space limit, which refuses a frame that cannot fit and renders a sequence whose
// frames fit only a few at a time.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cli/CliFixtures.h"
#include "cli/CliRun.h"
#include "cli/CliSpawn.h"
#include "cli/ImageFile.h"
#include "cli/MemoryBudget.h"
#include "cli/Options.h"

namespace {

using namespace clitest;
using ocli::FileImage;

// Runs the built command in `dir`, optionally under an address-space limit; the peak resident
// size comes from the kernel's accounting of the child.
Child runChild(const TempDir& dir, const std::vector<std::string>& args, rlim_t addressLimit = 0) {
    std::function<void()> limit;
    if (addressLimit != 0)
        limit = [addressLimit] {
            const struct rlimit r {addressLimit, addressLimit};
            if (::setrlimit(RLIMIT_AS, &r) != 0) ::_exit(127);
        };
    return runOrvane(dir, args, limit);
}

// The picture without its alpha: RGB, converted into a frame of the host's layout of its own.
FileImage rgbOf(const FileImage& rgba) {
    FileImage rgb(rgba.width, rgba.height, rgba.depth, 3);
    const std::size_t sample = static_cast<std::size_t>(rgba.depth / 8);
    for (std::size_t p = 0; p < static_cast<std::size_t>(rgba.width) * rgba.height; ++p)
        std::memcpy(rgb.data.data() + 3 * sample * p, rgba.data.data() + 4 * sample * p, 3 * sample);
    return rgb;
}

// The frame as the command plans it, from the same words.
ocli::FrameMemory planned(const std::vector<std::string>& args, const FileImage& in, bool opaque) {
    std::vector<const char*> argv = {"orvane"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    ocli::Options o;
    std::string error;
    EXPECT_TRUE(ocli::parseOptions(static_cast<int>(argv.size()), argv.data(), &o, &error)) << error;
    ocli::FrameSpec s;
    s.width = in.width;
    s.height = in.height;
    s.depth = in.depth;
    s.channels = in.channels;
    s.app = o.host.app;
    s.values = o.values;
    s.render = o.render;
    s.render.solid = opaque && o.render.path == ohost::RenderPath::Smart && o.host.app == ohost::App::AfterEffects;
    return ocli::estimateFrameMemory(s);
}

TEST(MemoryEstimate, IsWithinAQuarterOfThePeakResidentSize) {
#ifdef ORVANE_SANITIZED
    GTEST_SKIP() << "the sanitizers' allocators and shadow memory change every figure";
#endif
    struct Case {
        int w, h, depth;
        bool opaque;
        const char* in;
        std::vector<std::string> options;
        bool rgb = false;  // the file without alpha
    };
    const Case cases[] = {
        {1, 1, 8, false, "in.png", {"--radius", "10000", "--edge", "none"}},
        {1, 1, 8, false, "in.png", {"--radius", "1000"}},  // auto: expands
        {1, 1, 8, false, "in.png", {"--radius", "10000", "--downsample", "8"}},
        {64, 64, 8, false, "in.png", {"--radius", "2000", "--edge", "repeat", "--shape", "regular-octagon"}},
        {640, 360, 8, false, "in.png", {"--radius", "2500"}},  // the middle level's wide line sums
        {640, 360, 8, false, "in.png", {"--radius", "100", "--edge", "none", "--gain-type", "glow"}},
        {640, 360, 8, true, "in.png", {"--radius", "400", "--shape", "16-gon", "--accuracy", "high"}},
        {640, 360, 16, false, "in.png", {"--radius", "300", "--edge", "tile"}},
        {640, 360, 16, true, "in.png", {"--radius", "1000", "--shape", "16-gon", "--accuracy", "legacy"}},
        {640, 360, 16, false, "in.png", {"--radius", "40", "--shape", "regular-octagon", "--host", "premiere"}},
        {640, 360, 32, false, "in.tif", {"--radius", "200", "--edge", "mirror", "--shape", "12-gon"}},
        {640, 360, 32, false, "in.tif", {"--radius", "200", "--edge", "expand", "--accuracy", "high"}},
        {1920, 1080, 8, true, "in.png", {"--radius", "50"}},  // opaque: auto repeats
        {1920, 1080, 8, false, "in.png", {"--radius", "600", "--shape", "regular-octagon"}},
        {1920, 1080, 8, true, "in.png", {"--radius", "64", "--shape", "regular-octagon"}, true},
        {1920, 1080, 16, true, "in.png", {"--radius", "100", "--edge", "expand"}, true},  // gains alpha
    };
    std::printf("%-58s %10s %10s %6s\n", "frame", "peak RSS", "estimate", "ratio");
    for (const Case& c : cases) {
        std::string line = std::to_string(c.w) + "x" + std::to_string(c.h) + " " + std::to_string(c.depth) +
                           (c.rgb ? " RGB" : c.opaque ? " opaque" : "");
        for (const std::string& o : c.options) line += " " + o;
        SCOPED_TRACE(line);
        TempDir dir;
        const FileImage in = c.rgb      ? rgbOf(sampleImage(c.w, c.h, c.depth, 7))
                             : c.opaque ? opaqueImage(c.w, c.h, c.depth, 7)
                                        : sampleImage(c.w, c.h, c.depth, 7);
        save(dir.file(c.in), in);
        const std::string out = c.depth == 32 ? "out.tif" : "out.png";
        std::vector<std::string> args = {"render", c.in, out};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Child run = runChild(dir, args);
        ASSERT_EQ(run.code(), 0) << run.err;
        const double measured = run.peakKb * 1024.0;
        const double estimate = static_cast<double>(planned(args, in, c.opaque).total());
        std::printf("%-58s %10s %10s %6.3f\n", line.c_str(), ocli::formatSize(static_cast<uint64_t>(measured)).c_str(),
                    ocli::formatSize(static_cast<uint64_t>(estimate)).c_str(), estimate / measured);
        EXPECT_NEAR(estimate / measured, 1.0, 0.25) << "measured " << measured << ", estimated " << estimate;
    }
}

TEST(MemoryEstimate, UnderAFourGigabyteLimitRefusesWhatCannotFitAndRendersTheRest) {
#ifdef ORVANE_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve terabytes of address space";
#endif
    // An address-space limit is what every Linux container can set on its own children, without
    // a cgroup or a service manager.
    const rlim_t limit = rlim_t(4) << 30;
    TempDir dir;
    save(dir.file("hd.png"), sampleImage(1920, 1080, 8, 7));
    const Child refused = runChild(dir, {"render", "hd.png", "out.png", "--radius", "10000"}, limit);
    EXPECT_EQ(refused.code(), 2) << refused.err;
    EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
    EXPECT_EQ(refused.err.rfind("orvane: hd.png needs about 13.", 0), 0u) << refused.err;
    EXPECT_NE(refused.err.find(" GB at radius 10000, "), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("available under the address-space limit"), std::string::npos) << refused.err;
    EXPECT_FALSE(dir.has("out.png"));

    // Four frames of about 1.5 GB each: all at once they would take half as much again as the
    // limit (and fail: error 4 or "not enough memory" with --memory 100G).
    ASSERT_EQ(std::system(("mkdir " + quote(dir.file("seq"))).c_str()), 0);
    std::vector<std::string> args = {"render"};
    for (int i = 1; i <= 4; ++i) {
        const std::string name = "f" + std::to_string(i) + ".png";
        ASSERT_EQ(std::system(("cp " + quote(dir.file("hd.png")) + " " + quote(dir.file(name))).c_str()), 0);
        args.push_back(name);
    }
    args.insert(args.end(), {"seq", "--radius", "2500", "--jobs", "4"});
    const Child seq = runChild(dir, args, limit);
    EXPECT_EQ(seq.code(), 0) << seq.err;
    EXPECT_EQ(seq.err.rfind("orvane: wrote 4 frames to seq in ", 0), 0u) << seq.err;
    for (int i = 1; i <= 4; ++i) EXPECT_TRUE(dir.has("seq/f" + std::to_string(i) + ".png")) << i;
}

}  // namespace

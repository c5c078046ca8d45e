// blurSoA's set-up and its contract with the caller: scratch layout and output header, the gain
// pre-checks, argument assertions, frames beyond 2^31 bytes, teams larger than the frame, and
// allocation failures that must reach the caller and leave the slot usable.
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <new>

#include "Korvex/frame/reference/PipelineHarness.h"

using namespace kvxtest;

namespace {

Job mid8Job() {
    Job j;
    j.set = Set::Mid8;
    j.polygon = Polygon::Octagon;
    j.shape = KernelShape::OCTAGON;
    j.radius = 3;
    return j;
}

const ScratchVector& frameVector(int slot) { return sharedBuffers()[slot][4]; }

}  // namespace

// The two worked frames: an HD 8-bit frame with REPEAT, then a small 16-bit EXPAND frame with
// the output kept in the slot, in the same slot, so the second shortens the first's vector.
TEST(BlurSoASetup, WorkedLayouts) {
    const int slot = 5;
    {
        cv::Mat in(1080, 1920, CV_8UC4, cv::Scalar(255, 10, 20, 30));  // opaque, flat
        cv::Mat out(1080, 1920, CV_8UC4);
        blurSoA<1, ChannelInstSetMid8<1>, 255, unsigned char, 0, false, Kernel8gonNeo>(
            in, 10.3f, Edge::REPEAT, GainType::NONE, 1.0f, KernelShape::OCTAGON, Procision::MID, sharedBuffers(),
            out.data, (int)out.step, 8, slot);
        EXPECT_EQ(frameVector(slot).size(), 42712064u);
        EXPECT_EQ(out.at<cv::Vec4b>(500, 700), cv::Vec4b(255, 10, 20, 30));
    }
    const cv::Mat in = randomFrame(CV_16U, 100, 50, 7);
    const cv::Mat got = blurSoA<1, ChannelInstSetMid16<1>, 32768, unsigned short, 3, false, Kernel8gonNeo>(
        in, 2.5f, Edge::EXPAND, GainType::NONE, 1.0f, KernelShape::OCTAGON, Procision::MID, sharedBuffers(), nullptr,
        0, 4, slot);
    const ScratchVector& v = frameVector(slot);
    EXPECT_EQ(v.size(), 217088u);
    EXPECT_GE(v.capacity(), 42712064u);  // shortened, storage kept
    EXPECT_EQ(got.data, v.data() + 162816);
    EXPECT_EQ(got.rows, 106);
    EXPECT_EQ(got.cols, 56);
    EXPECT_EQ(got.step, 512u);
    EXPECT_EQ(got.type(), CV_16UC4);
    Job j;
    j.set = Set::Mid16;
    j.mode = 3;
    j.radius = 2.5f;
    j.edge = Edge::EXPAND;
    const Diff d = compare(got, kvxref::referenceFrame(in, j.model()));
    EXPECT_LE(d.worst, 1) << describe(d);
}

// Vector 4 of a 23 x 17 8-bit frame with the output given: border cells only with the filled
// modes, room of twice the rounded-up radius with those, EXPAND and the glow types, pixel planes
// the size of the output.
TEST(BlurSoASetup, WorkingPlaneLayoutPerEdgeAndGain) {
    struct Case {
        Edge edge;
        GainType type;
        float gain, radius;
        size_t bytes;
    };
    const Case cases[] = {
        {Edge::NONE, GainType::NONE, 1, 3, 17408},             // planes 17 x 128 bytes
        {Edge::NONE, GainType::GLOW_SHINE_ONLY, 1, 3, 20480},  // room for 6 more rows
        {Edge::NONE, GainType::GLOW_SHINE_ONLY, 0, 3, 20480},  // gain raised to 2^-17: still a glow
        {Edge::NONE, GainType::GLOW, 1, 3, 20480},
        {Edge::REPEAT, GainType::NONE, 1, 3, 20480},
        {Edge::EXPAND, GainType::NONE, 1, 3, 23552},  // pixel planes of the 23 x 29 output
        {Edge::REPEAT, GainType::NONE, 1, 0, 17408},  // radius 0: no margins at all
        {Edge::REPEAT, GainType::NONE, 1, 10, 46592},
        {Edge::REPEAT, GainType::NONE, 1, 10 + 1 / 256.0f, 48640},  // rounds up to 11
    };
    const cv::Mat in = randomFrame(CV_8U, 17, 23, 1);
    for (const Case& c : cases) {
        Job j = mid8Job();
        j.slot = 6;
        j.edge = c.edge;
        j.gainType = c.type;
        j.gain = c.gain;
        j.radius = c.radius;
        render(j, in);
        EXPECT_EQ(frameVector(j.slot).size(), c.bytes) << j.describe();
    }
}

// Settings that the gain pre-checks make equal give bit-identical frames.
TEST(BlurSoASetup, EffectiveGainRules) {
    struct Case {
        GainType type;
        float gain;
        GainType sameAsType;
        float sameAsGain;
    };
    const Case cases[] = {
        {GainType::GAMMA, 1.0f + 3.814697265625e-06f, GainType::NONE, 1},   // within 2^-17 of 1
        {GainType::GAMMA, 0.01f, GainType::GAMMA, 0.0625f},                 // raised to 1/16
        {GainType::EXP, 0.0f, GainType::NONE, 1},                           // no effect
        {GainType::EXP, 3e-6f, GainType::NONE, 1},                          // below 2^-17
        {GainType::GLOW_SHINE_ONLY, 0.0f, GainType::GLOW_SHINE_ONLY, gainEps},
    };
    for (Set set : {Set::Mid8, Set::Low16, Set::Hig32}) {
        const cv::Mat in = randomFrame(setDepth(set), 17, 23, 3);
        for (const Case& c : cases) {
            Job a = mid8Job();
            a.set = set;
            a.edge = Edge::MIRROR;
            a.gainType = c.type;
            a.gain = c.gain;
            Job b = a;
            b.gainType = c.sameAsType;
            b.gain = c.sameAsGain;
            const cv::Mat ga = render(a, in), gb = render(b, in);
            EXPECT_EQ(cv::norm(ga, gb, cv::NORM_INF), 0) << a.describe();
        }
    }
}

// A glow of gain 2^-17 hands the input back untouched and writes nothing; 2^-16 blurs.
TEST(BlurSoASetup, GlowWithoutEffectReturnsTheInput) {
    const cv::Mat in = randomFrame(CV_8U, 17, 23, 4);
    cv::Mat out(17, 23, CV_8UC4, cv::Scalar(1, 2, 3, 4));
    const size_t before = frameVector(7).size();
    auto blur = [&](float gain) {
        return blurSoA<1, ChannelInstSetMid8<1>, 255, unsigned char, 0, false, Kernel8gonNeo>(
            in, 3.0f, Edge::REPEAT, GainType::GLOW, gain, KernelShape::OCTAGON, Procision::MID, sharedBuffers(),
            out.data, (int)out.step, 4, 7);
    };
    const cv::Mat r = blur(gainEps);
    EXPECT_EQ(r.data, in.data);
    EXPECT_EQ(r.size(), in.size());
    EXPECT_EQ(cv::norm(out, cv::Mat(17, 23, CV_8UC4, cv::Scalar(1, 2, 3, 4)), cv::NORM_INF), 0);
    EXPECT_EQ(frameVector(7).size(), before);

    const cv::Mat r2 = blur(2 * gainEps);
    EXPECT_EQ(r2.data, out.data);
    Job j = mid8Job();
    j.edge = Edge::REPEAT;
    j.gainType = GainType::GLOW;
    j.gain = 2 * gainEps;
    const Diff d = compare(out, kvxref::referenceFrame(in, j.model()));
    EXPECT_LE(d.worst, 1) << describe(d);
}

// The float sets that convert in place premultiply by the alpha as read: at radius 0 a faint
// alpha of 2^-10 + 2^-20 comes out as its rounded value 2^-10, and the colours as colour x
// (2^-10 + 2^-20) / 2^-10, not as the colours themselves.
TEST(BlurSoAFrames, InPlaceFloatSetsPremultiplyByTheAlphaAsRead) {
    const float a = 0x1.0p-10f + 0x1.0p-20f;
    const cv::Mat in(8, 8, CV_32FC4, cv::Scalar(a, 0.5, 0.25, 1.0));
    for (Set s : {Set::Low32, Set::Mid32}) {
        Job j;
        j.set = s;
        j.radius = 0;
        const cv::Mat out = render(j, in);
        SCOPED_TRACE(j.describe());
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const cv::Vec4f px = out.at<cv::Vec4f>(y, x);
                ASSERT_EQ(px[0], 0x1.0p-10f);
                ASSERT_EQ(px[1], 0.50048828125f);
                ASSERT_EQ(px[2], 0.250244140625f);
                ASSERT_EQ(px[3], 1.0009765625f);
            }
    }
}

// A team larger than the frame: threads without input rows still pass every barrier, and with
// EXPAND they still own output rows.
TEST(BlurSoASetup, MoreThreadsThanRows) {
    const cv::Mat in = randomFrame(CV_8U, 3, 9, 5);
    for (GainType t : {GainType::NONE, GainType::GLOW}) {
        for (Edge e : {Edge::EXPAND, Edge::NONE}) {
            Job j = mid8Job();
            j.radius = 4;
            j.edge = e;
            j.gainType = t;
            j.gain = 1.5f;
            j.threads = 16;
            const cv::Mat got = render(j, in);
            const Diff d = compare(got, kvxref::referenceFrame(in, j.model()));
            EXPECT_LE(d.worst, 1) << j.describe() << ": " << describe(d);
        }
    }
}

namespace {

std::string regexQuoted(const std::string& s) {
    std::string r;
    for (char c : s) {
        if (std::strchr("()[]{}|*+?.^$\\", c)) r += '\\';
        r += c;
    }
    return r;
}

}  // namespace

TEST(BlurSoADeathTest, ArgumentAssertions) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const cv::Mat in8 = randomFrame(CV_8U, 6, 6, 1), in16 = randomFrame(CV_16U, 6, 6, 1);
    cv::Mat in3(6, 6, CV_8UC3, cv::Scalar(1, 2, 3));
    cv::Mat out(20, 20, CV_32FC4);
    auto mid8 = [&](const cv::Mat& in, void* ret, int srep, int threads, float radius = 2,
                    GainType type = GainType::NONE, float gain = 1) {
        blurSoA<1, ChannelInstSetMid8<1>, 255, unsigned char, 0, false, Kernel8gonNeo>(
            in, radius, Edge::NONE, type, gain, KernelShape::OCTAGON, Procision::MID, sharedBuffers(), ret, srep,
            threads, 8);
    };
    EXPECT_DEATH(mid8(in3, nullptr, 0, 4), regexQuoted("in.channels() == 4"));
    EXPECT_DEATH(mid8(in16, nullptr, 0, 4), regexQuoted("MAX_VAL != 255 || in.depth() == CV_8U"));
    EXPECT_DEATH((blurSoA<1, ChannelInstSetMid16<1>, 32768, unsigned short, 0, false, Kernel8gonNeo>(
                     in8, 2, Edge::NONE, GainType::NONE, 1, KernelShape::OCTAGON, Procision::MID, sharedBuffers(),
                     nullptr, 0, 4, 8)),
                 regexQuoted("MAX_VAL != 32768 || in.depth() == CV_16U"));
    EXPECT_DEATH((blurSoA<1, ChannelInstSetMid32<1>, 1, float, 0, false, Kernel8gonNeo>(
                     in16, 2, Edge::NONE, GainType::NONE, 1, KernelShape::OCTAGON, Procision::MID, sharedBuffers(),
                     nullptr, 0, 4, 8)),
                 regexQuoted("MAX_VAL != 1 || in.depth() == CV_32F"));
    EXPECT_DEATH(mid8(in8, out.data, 0, 4), regexQuoted("retPtr == nullptr || retPtrSrep > 0"));
    EXPECT_DEATH(mid8(in8, nullptr, 0, 3), regexQuoted("useThreads >= 4"));
    for (float radius : {NAN, INFINITY, -0.5f})
        EXPECT_DEATH(mid8(in8, nullptr, 0, 4, radius), regexQuoted("std::isfinite(radius) && radius >= 0.0f"))
            << radius;
    // Checked before the glow that does nothing could hand the input back.
    const std::pair<GainType, float> gains[] = {
        {GainType::GAMMA, NAN}, {GainType::EXP, INFINITY}, {GainType::GLOW, -INFINITY}};
    for (const auto& g : gains)
        EXPECT_DEATH(mid8(in8, nullptr, 0, 4, 2, g.first, g.second), regexQuoted("std::isfinite(gain)")) << g.second;
    // An alpha budget below the 8 bits of the samples: Low8's hexagon at radius 100.
    EXPECT_DEATH((blurSoA<1, ChannelInstSetLow8<1>, 255, unsigned char, 0, false, Kernel6gonNeo>(
                     in8, 100, Edge::NONE, GainType::NONE, 1, KernelShape::HEXAGON, Procision::LOW, sharedBuffers(),
                     nullptr, 0, 4, 8)),
                 "ADataBits : 7\n8\n22\n15\n7\n(.|\n)*assertF");
}

// Input and output rows 1.1e9 bytes apart, so the last rows lie past 2^31 bytes: reserved
// without backing, only the touched pages cost memory.
TEST(BlurSoASetup, RowOffsetsBeyond2GiB) {
    const size_t stride = 1100000000;
    const int rows = 3, cols = 16;
    const size_t span = stride * rows;
    for (Set set : {Set::Mid8, Set::Mid16, Set::Low32, Set::Hig32}) {
        const int depth = setDepth(set);
        void* inMem = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        void* outMem = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        ASSERT_NE(inMem, MAP_FAILED);
        ASSERT_NE(outMem, MAP_FAILED);
        const cv::Mat compact = randomFrame(depth, rows, cols, 9);
        cv::Mat in(rows, cols, compact.type(), inMem, stride);
        compact.copyTo(in);
        const size_t rowBytes = cols * compact.elemSize();
        for (int y = 0; y < rows; ++y) std::memset((char*)outMem + y * stride + rowBytes, 0xA5, 64);

        Job j;
        j.set = set;
        j.radius = 2;
        j.edge = Edge::REPEAT;
        pipeline(j.set, j.polygon, j.mode, j.solid)(in, j.radius, j.edge, j.gainType, j.gain, j.shape, Procision::MID,
                                                    sharedBuffers(), outMem, (int)stride, 4, 9);
        const cv::Mat out(rows, cols, compact.type(), outMem, stride);
        const Diff d = compare(out, kvxref::referenceFrame(compact, j.model()));
        EXPECT_LE(d.worst, set == Set::Low32 || set == Set::Hig32 ? 1e-5 : 1) << j.describe() << ": " << describe(d);
        for (int y = 0; y < rows; ++y)
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ(((unsigned char*)outMem)[y * stride + rowBytes + i], 0xA5) << "row " << y;
        munmap(inMem, span);
        munmap(outMem, span);
    }
}

namespace {

// A small frame that renders right in `slot` (checked against the model).
bool rendersRight(int slot) {
    const cv::Mat in = randomFrame(CV_32F, 9, 11, 21);
    Job j;
    j.set = Set::Low32;
    j.radius = 2.5f;
    j.edge = Edge::MIRROR;
    j.slot = slot;
    const Diff d = compare(render(j, in), kvxref::referenceFrame(in, j.model()));
    return d.worst <= 1e-5;
}

cv::Mat blurLow32(const cv::Mat& in, float radius, Edge edge, int slot) {
    return blurSoA<1, ChannelInstSetLow32<1>, 1, float, 0, false, Kernel8gonNeo>(
        in, radius, edge, GainType::NONE, 1, KernelShape::OCTAGON, Procision::MID, sharedBuffers(), nullptr, 0, 4,
        slot);
}

}  // namespace

// Working planes too large to allocate: std::bad_alloc before any thread starts, the slot's
// vector as it was, and the next frame in the slot renders right.
TEST(BlurSoAFailure, OversizedFrameThrowsBadAlloc) {
#ifdef ORVANE_SANITIZED
    GTEST_SKIP() << "the sanitizer's allocator reports an impossible size and exits instead of throwing";
#endif
    const int slot = 10;
    ASSERT_TRUE(rendersRight(slot));
    const size_t before = frameVector(slot).size();
    const cv::Mat in(4, 4, CV_32FC4, cv::Scalar(0.5, 0.5, 0.5, 1));
    EXPECT_THROW(blurLow32(in, 1e6f, Edge::REPEAT, slot), std::bad_alloc);  // ~64 TB of planes
    EXPECT_EQ(frameVector(slot).size(), before);
    EXPECT_TRUE(rendersRight(slot));
}

// A plane blur whose scratch cannot be allocated fails inside the parallel region; the failure
// must come out of blurSoA as std::bad_alloc (an exception escaping the region would end the
// process), and the slot must still work. Run in a child process with a capped address space.
TEST(BlurSoAFailureDeathTest, ScratchFailureInsideTheRegion) {
#ifdef ORVANE_SANITIZED
    GTEST_SKIP() << "the sanitizer's allocator does not throw, and its shadow memory needs more address space "
                    "than the cap leaves";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto child = [] {
        const int slot = 11;
        if (!rendersRight(slot)) _exit(2);  // also starts the thread team before the cap
        long pages = 0, resident = 0;
        std::ifstream("/proc/self/statm") >> pages >> resident;
        const rlim_t used = (rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE);
        const rlimit cap{used + (512u << 20), used + (512u << 20)};
        if (setrlimit(RLIMIT_AS, &cap) != 0) _exit(3);
        const cv::Mat in(4, 4, CV_32FC4, cv::Scalar(0.5, 0.5, 0.5, 1));
        bool threw = false;
        try {
            blurLow32(in, 3e7f, Edge::NONE, slot);  // planes of 4 x 4, lines of 6e7 samples
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        if (!threw) _exit(4);
        _exit(rendersRight(slot) ? 0 : 5);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

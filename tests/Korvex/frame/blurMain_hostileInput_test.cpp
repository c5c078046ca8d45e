// Frames and arguments no render produces, but a host or a caller might: non-finite or
// out-of-range float samples, frames without columns or rows, and an alpha budget that stops
// the frame, which must stop it before gigabytes of planes are allocated.
#include <sys/mman.h>

#include <cmath>
#include <cstring>

#include "Korvex/frame/reference/PipelineHarness.h"

using namespace kvxtest;

namespace {

struct Spread {
    int changed = 0;    // pixels that differ from the reference, bit for bit, outside the square
    int nonFinite = 0;  // non-finite samples anywhere
};

// How far a frame differs from a reference beyond the square of half-width `reach` around
// (y0, x0); a negative reach counts every pixel.
Spread spreadBeyond(const cv::Mat& got, const cv::Mat& want, int y0, int x0, int reach) {
    Spread s;
    for (int y = 0; y < got.rows; ++y)
        for (int x = 0; x < got.cols; ++x) {
            const float* g = got.ptr<float>(y) + 4 * x;
            const bool inside = reach >= 0 && std::abs(y - y0) <= reach && std::abs(x - x0) <= reach;
            if (!inside && std::memcmp(g, want.ptr<float>(y) + 4 * x, 4 * sizeof(float)) != 0) ++s.changed;
            for (int k = 0; k < 4; ++k) s.nonFinite += !std::isfinite(g[k]);
        }
    return s;
}

}  // namespace

// One bad sample in a float frame changes only the output pixels whose polygon covers it:
// elsewhere the frame is bit for bit the frame with that sample at 0. Each value once in a
// colour channel and once in alpha, through the premultiplied and the solid conversions and
// through the hexagon's squeeze. NaN, and a negative colour under the power curve, count as 0
// and leave the whole frame as it is with 0.
TEST(HostileSamples, BadFloatSampleStaysInsideItsPolygon) {
    struct Case {
        const char* what;
        float value;
        GainType type;
        float gain;
    };
    const Case cases[] = {
        {"NaN", NAN, GainType::NONE, 1},
        {"+Inf", INFINITY, GainType::NONE, 1},
        {"-Inf", -INFINITY, GainType::NONE, 1},
        {"-1 under Gamma", -1.0f, GainType::GAMMA, 2.2f},
        {"6 under Gamma 50", 6.0f, GainType::GAMMA, 50},  // 6^50 overflows single precision
        {"+Inf under Exp", INFINITY, GainType::EXP, 2},
    };
    const int by = 17, bx = 22;
    const int reach = 3 + 3;  // the rounded-up radius, and room for the hexagon's resampling
    const cv::Mat base = randomFrame(CV_32F, 40, 40, 31);

    for (Set set : {Set::Low32, Set::Mid32, Set::Hig32})
        for (bool solid : {false, true})
            for (KernelShape shape : {KernelShape::OCTAGON, KernelShape::HEXAGON})
                for (const Case& c : cases)
                    for (int ch : {1, 0}) {  // a colour, then alpha (MODE 0)
                        Job j;
                        j.set = set;
                        j.solid = solid;
                        j.shape = shape;
                        j.polygon = shape == KernelShape::HEXAGON ? Polygon::Hexagon : Polygon::Octagon;
                        j.radius = 2.5f;
                        j.gainType = c.type;
                        j.gain = c.gain;
                        cv::Mat zero = base.clone(), bad = base.clone();
                        zero.ptr<float>(by)[4 * bx + ch] = 0.0f;
                        bad.ptr<float>(by)[4 * bx + ch] = c.value;
                        const bool asZero =
                            std::isnan(c.value) || (ch != 0 && c.type == GainType::GAMMA && c.value < 0);
                        const Spread s = spreadBeyond(render(j, bad), render(j, zero), by, bx, asZero ? -1 : reach);
                        const std::string where = std::string(c.what) + (ch ? " in colour, " : " in alpha, ");
                        EXPECT_EQ(s.changed, 0) << where << j.describe();
                        EXPECT_EQ(s.nonFinite, 0) << where << j.describe();
                    }
}

// Colour samples up to the bound pass the forward conversion unchanged, so a bright frame well
// within it blurs as its model says; beyond the bound a sample counts as the bound.
TEST(HostileSamples, BrightColoursWithinTheBoundAreNotClamped) {
    cv::Mat in = randomFrame(CV_32F, 24, 30, 32);
    for (int y = 0; y < in.rows; ++y)
        for (int x = 0; x < in.cols; ++x) in.ptr<float>(y)[4 * x + 2] *= 1000.0f;  // up to 1150 x white
    for (Set set : {Set::Low32, Set::Hig32})
        for (bool solid : {false, true}) {
            Job j;
            j.set = set;
            j.solid = solid;
            j.radius = 3;
            j.gainType = GainType::GAMMA;
            j.gain = 1.5f;  // 1150^1.5 = 39000, below 2^16
            const Diff d = compare(render(j, in), kvxref::referenceFrame(in, j.model()));
            EXPECT_LE(d.worst, 1e-5) << j.describe() << ": " << describe(d);

            cv::Mat over = in.clone(), atBound = in.clone();
            for (cv::Mat* m : {&over, &atBound}) m->ptr<float>(5)[4 * 7] = 1.0f;  // opaque
            over.ptr<float>(5)[4 * 7 + 1] = 1e6f;
            atBound.ptr<float>(5)[4 * 7 + 1] = 65536.0f;
            j.gainType = GainType::NONE;
            const cv::Mat a = render(j, over), b = render(j, atBound);
            EXPECT_EQ(std::memcmp(a.data, b.data, a.total() * a.elemSize()), 0) << j.describe();
        }
}

// A frame without columns or without rows blurs to an output of the right size and touches no
// pixel memory (the sanitizer stage checks the null pointers of the empty rows).
TEST(HostileSamples, EmptyFrames) {
    Job octagon;
    octagon.radius = 2;
    Job hexagonGlow = octagon;  // the squeeze, the stretch and the reload of the source
    hexagonGlow.polygon = Polygon::Hexagon;
    hexagonGlow.shape = KernelShape::HEXAGON;
    hexagonGlow.gainType = GainType::GLOW;
    hexagonGlow.gain = 1.5f;
    Job glowAtZero = hexagonGlow;  // no margins: a frame without rows has no plane memory at all,
    glowAtZero.radius = 0;         // and in a slot never used before no buffer either
    glowAtZero.slot = 63;
    for (Set set : kAllSets)
        for (bool solid : {false, true})
            for (Edge edge : {Edge::NONE, Edge::REPEAT, Edge::EXPAND})
                for (cv::Size size : {cv::Size(0, 5), cv::Size(7, 0)})
                    for (Job j : {octagon, hexagonGlow, glowAtZero}) {
                        j.set = set;
                        j.solid = solid;
                        j.edge = edge;
                        const cv::Mat in(size, CV_MAKETYPE(setDepth(set), 4));
                        const cv::Mat out = pipeline(j.set, j.polygon, j.mode, j.solid)(
                            in, j.radius, j.edge, j.gainType, j.gain, j.shape, Procision::MID, sharedBuffers(),
                            nullptr, 0, 4, j.slot);
                        const int grow = edge == Edge::EXPAND ? static_cast<int>(j.radius) : 0;
                        EXPECT_EQ(out.size(), size + cv::Size(2 * grow, 2 * grow)) << j.describe();
                    }
}

// An alpha budget too small for the low sets stops the frame before its planes are allocated:
// here they would take 430 GB, which no allocator grants, so a stop after the allocation would
// end in an allocation failure instead of the budget message. The input is never read; it lies
// in reserved, unbacked memory.
TEST(HostileSamplesDeathTest, AlphaBudgetStopsBeforeAllocating) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int cols = 1 << 27;
    const size_t bytes = size_t(cols) * 4;
    void* mem = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(mem, MAP_FAILED);
    const cv::Mat in(1, cols, CV_8UC4, mem);
    EXPECT_DEATH((blurSoA<1, ChannelInstSetLow8<1>, 255, unsigned char, 0, false, Kernel6gonNeo>(
                     in, 100, Edge::REPEAT, GainType::NONE, 1, KernelShape::HEXAGON, Procision::LOW, sharedBuffers(),
                     nullptr, 0, 4, 12)),
                 "ADataBits : 7\n(.|\n)*assertF");
    munmap(mem, bytes);
}

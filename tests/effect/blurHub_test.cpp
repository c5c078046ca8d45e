// The hub reaches the pipeline instantiation of its table for every key combination, and stops
// at its assertion for a key outside the table.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <random>

#include "Korvex/frame/blurMain.h"
#include "effect/blurHub.h"

namespace {

using BlurFn = cv::Mat (*)(const cv::Mat&, float, Edge, GainType, float, KernelShape, Procision, ThreadBufferArray&,
                           void*, int, int, int);

// The static array is built on first use and then reused by every blur call in this process, so
// the direct and the hub runs work with the same buffers.
ThreadBufferArray& buffers() {
    static ThreadBufferArray b;
    return b;
}

// The maximum value selects the pixel type: 255 gives 8-bit, 32768 gives 16-bit, and the remaining
// value, 1, gives float.
cv::Mat randomFrame(int maxVal) {
    const int type = maxVal == 255 ? CV_8UC4 : maxVal == 32768 ? CV_16UC4 : CV_32FC4;
    cv::Mat m(11, 13, type);
    std::mt19937 rng(7);
    if (maxVal == 1)
        cv::randu(m, cv::Scalar::all(0), cv::Scalar::all(1));
    else
        cv::randu(m, cv::Scalar::all(0), cv::Scalar::all(maxVal + 1));
    // For the integer types the upper bound of randu is exclusive, so the + 1 above lets the
    // maximum itself occur: a bound of 256 yields 0 to 255.
    return m;
}

// The first five fields are the keys given to the hub; expected is the instantiation they must
// lead to.
struct Case {
    int maxVal;
    int mode;
    bool solid;
    Procision procision;
    KernelShape shape;
    BlurFn expected;
};

// SET is passed as a bare template name and instantiated with 1 here, matching the 1 that runHub
// passes after the solid flag.
#define FN(SET, MAXV, PIXT, MODEV, SOLID, KERNEL) &blurSoA<1, SET<1>, MAXV, PIXT, MODEV, SOLID, KERNEL>
// Each maximum value appears with modes 0 and 3, both solid and not. LOW and MID expect their own
// channel sets, while HIGH and LEGACY both expect the Hig one.
const Case kCases[] = {
    {255, 0, false, Procision::LOW, KernelShape::LATTICE_HEXAGON,
     FN(ChannelInstSetLow8, 255, unsigned char, 0, false, Kernel6gonNeo)},
    {255, 0, false, Procision::LOW, KernelShape::HEXAGON, FN(ChannelInstSetLow8, 255, unsigned char, 0, false, Kernel6gonNeo)},
    {255, 0, true, Procision::MID, KernelShape::OCTAGON, FN(ChannelInstSetMid8, 255, unsigned char, 0, true, Kernel8gonNeo)},
    {255, 3, true, Procision::HIGH, KernelShape::GON12, FN(ChannelInstSetHig8, 255, unsigned char, 3, true, Kernel12gonNeo)},
    {255, 3, false, Procision::LEGACY, KernelShape::GON16,
     FN(ChannelInstSetHig8, 255, unsigned char, 3, false, Kernel16gonNeo)},
    {32768, 0, false, Procision::LOW, KernelShape::GON16,
     FN(ChannelInstSetLow16, 32768, unsigned short, 0, false, Kernel16gonNeo)},
    {32768, 0, true, Procision::MID, KernelShape::HEXAGON,
     FN(ChannelInstSetMid16, 32768, unsigned short, 0, true, Kernel6gonNeo)},
    {32768, 3, true, Procision::LEGACY, KernelShape::OCTAGON,
     FN(ChannelInstSetHig16, 32768, unsigned short, 3, true, Kernel8gonNeo)},
    {32768, 3, false, Procision::HIGH, KernelShape::GON12,
     FN(ChannelInstSetHig16, 32768, unsigned short, 3, false, Kernel12gonNeo)},
    {1, 0, false, Procision::LOW, KernelShape::GON12, FN(ChannelInstSetLow32, 1, float, 0, false, Kernel12gonNeo)},
    {1, 0, true, Procision::MID, KernelShape::GON16, FN(ChannelInstSetMid32, 1, float, 0, true, Kernel16gonNeo)},
    {1, 3, true, Procision::MID, KernelShape::LATTICE_HEXAGON, FN(ChannelInstSetMid32, 1, float, 3, true, Kernel6gonNeo)},
    // Premiere Pro, float, "High", "Regular Octagon".
    {1, 3, false, Procision::HIGH, KernelShape::OCTAGON, FN(ChannelInstSetHig32, 1, float, 3, false, Kernel8gonNeo)},
};
#undef FN

// Calls an instantiation directly. Its radius, edge, gain and last two arguments must stay equal
// to those in runHub, or the comparison would no longer isolate the hub's choice.
cv::Mat run(BlurFn fn, const cv::Mat& in, KernelShape shape, Procision p) {
    // Starting from zeros makes any pixel a blur leaves unwritten compare equal between two runs,
    // instead of holding random memory.
    cv::Mat out(in.size(), in.type(), cv::Scalar::all(0));
    fn(in, 3.5f, Edge::REPEAT, GainType::EXP, 2.0f, shape, p, buffers(), out.data, (int)out.step, 4, 0);
    return out;
}

cv::Mat runHub(const Case& c, const cv::Mat& in, KernelShape shape, Procision p) {
    cv::Mat out(in.size(), in.type(), cv::Scalar::all(0));
    // The first four arguments are the hub's own keys; shape and procision come later in the list,
    // and serve both as keys and as ordinary blur arguments.
    blurSoA_MAS(c.maxVal, c.mode, c.solid, 1, in, 3.5f, Edge::REPEAT, GainType::EXP, 2.0f, shape, p, buffers(),
                out.data, (int)out.step, 4, 0);
    return out;
}

// Compares bytes, so floats must match bit for bit: 0 and -0 would differ. Size and type are
// tested first so that the second range is long enough, and the frames made here are continuous,
// without row gaps.
bool same(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() &&
           std::equal(a.datastart, a.dataend, b.datastart);
}

}  // namespace

TEST(BlurHub, ReachesTheInstantiationOfItsTable) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.maxVal << " mode " << c.mode << " solid " << c.solid << " procision "
                                        << (int)c.procision << " shape " << (int)c.shape);
        const cv::Mat in = randomFrame(c.maxVal);
        // The hub does not reveal which function it picked, so the choice is judged by output: the
        // same frame goes through both paths and must give identical pixels.
        EXPECT_TRUE(same(runHub(c, in, c.shape, c.procision), run(c.expected, in, c.shape, c.procision)));
    }
}

// 0 and 1 select the same kernel class and differ only inside it (the squeeze); HIGH and LEGACY
// select the same channel set.
TEST(BlurHub, SharedInstantiationsDifferOnlyWhereTheyShould) {
    // Only the maximum value, mode and solid flag are taken from this row; shape and procision are
    // passed explicitly.
    const Case& c = kCases[0];
    const cv::Mat in = randomFrame(255);
    EXPECT_FALSE(same(runHub(c, in, KernelShape::LATTICE_HEXAGON, Procision::LOW),
                      runHub(c, in, KernelShape::HEXAGON, Procision::LOW)));
    const Case& h = kCases[3];
    const cv::Mat in3 = randomFrame(255);
    EXPECT_TRUE(same(runHub(h, in3, KernelShape::GON12, Procision::HIGH), runHub(h, in3, KernelShape::GON12, Procision::LEGACY)));
}

TEST(BlurHubDeathTest, KeysOutsideTheTablesStop) {
    // In this style the child process runs the test binary anew instead of continuing from a plain
    // fork, which suits a process that may already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const cv::Mat in = randomFrame(255);
    cv::Mat out(in.size(), in.type());
    // The calls below each change one key of the accepted set 255, 0, 1, MID, OCTAGON, so only
    // that key can cause the stop.
    auto hub = [&](int maxVal, int mode, int simd, Procision p, KernelShape s) {
        blurSoA_MAS(maxVal, mode, false, simd, in, 2.0f, Edge::REPEAT, GainType::EXP, 2.0f, s, p, buffers(), out.data,
                    (int)out.step, 4, 0);
    };
    // The function name in each pattern shows which stage refuses: blurSoA_MAS the maximum value
    // and mode, blurSoA_A the simd key, blurSoA_W the procision and blurSoA_S the shape. The ",
    // function" wording is that of the macOS assert message.
    EXPECT_DEATH(hub(254, 0, 1, Procision::MID, KernelShape::OCTAGON), "\\(false\\), function blurSoA_MAS");
    EXPECT_DEATH(hub(255, 1, 1, Procision::MID, KernelShape::OCTAGON), "\\(false\\), function blurSoA_MAS");
    EXPECT_DEATH(hub(255, 0, 2, Procision::MID, KernelShape::OCTAGON), "\\(false\\), function blurSoA_A");
    EXPECT_DEATH(hub(255, 0, 1, Procision::AUTO, KernelShape::OCTAGON), "\\(false\\), function blurSoA_W");
    EXPECT_DEATH(hub(255, 0, 1, Procision::MID, static_cast<KernelShape>(5)), "\\(false\\), function blurSoA_S");
}

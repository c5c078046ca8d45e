// Radii of thousands of pixels over a bright window beside a dark one. The 8-bit middle level's
// colour samples reach 65535 through the gain table, so a line sum over a few thousand bright
// samples leaves the 32-bit range; the frame must still equal the model. Two rows keep it fast.
#include "Korvex/frame/reference/PipelineHarness.h"

using namespace kvxtest;

// The switch to 64-bit line sums: 2^3 x 65536 x (2c + 1) passes 2^31 - 1 from c = 2048 on.
TEST(Mid8LargeRadius, WideLinesFromRadius2048) {
    EXPECT_FALSE(kvx::mid8ColourNeedsWideLines(0));
    EXPECT_FALSE(kvx::mid8ColourNeedsWideLines(2047));
    EXPECT_TRUE(kvx::mid8ColourNeedsWideLines(2048));
    EXPECT_TRUE(kvx::mid8ColourNeedsWideLines(10000));
}

TEST(Mid8LargeRadius, BrightWindowBesideDarkMatchesTheModel) {
    const int cols = 12000;
    cv::Mat in(2, cols, CV_8UC4, cv::Scalar(255, 0, 0, 0));  // opaque black
    in(cv::Rect(0, 0, cols / 2, 2)).setTo(cv::Scalar(255, 255, 255, 255));
    struct Case {
        Polygon polygon;
        float radius;
        bool solid;
        GainType type;
        float gain;
    };
    const Case cases[] = {
        {Polygon::Octagon, 2047, false, GainType::GAMMA, 2},  // the last radius of 32-bit lines
        {Polygon::Octagon, 4946, false, GainType::GAMMA, 2},  // the first box window of 4097 samples
        {Polygon::Octagon, 10000, true, GainType::EXP, 3},  // solid: dim (no division), still wraps
        {Polygon::Hexagon, 10000, false, GainType::EXP, 1},
        {Polygon::Gon12, 10000, false, GainType::GAMMA, 0.5f},
        {Polygon::Gon16, 9000.5f, false, GainType::GAMMA, 2.5f},
    };
    for (const Case& c : cases) {
        Job j;
        j.set = Set::Mid8;
        j.polygon = c.polygon;
        j.shape = latticeShape(c.polygon);
        j.solid = c.solid;
        j.radius = c.radius;
        j.edge = Edge::NONE;
        j.gainType = c.type;
        j.gain = c.gain;
        j.threads = 4;
        const cv::Mat got = render(j, in);
        const Diff d = compare(got, kvxref::referenceFrame(in, j.model()));
        EXPECT_LE(d.worst, 1) << j.describe() << ": " << describe(d);
    }
}

// Whole frames against the double-precision model: every channel set, every lattice polygon,
// both alpha positions, solid and not, every edge mode and gain type, on small frames with
// random colours and partly transparent alpha, at integer and fractional radii.
#include "Korvex/frame/reference/PipelineHarness.h"

using namespace kvxtest;

namespace {

// How far a frame may be from the model. The working colour samples of every set are quantised:
// integer line sums truncate each weighted sample (an error below one unit per cell, so below
// 2^(1 - fracBits) units after the division by the weights), the Low8 samples are integers, the
// 16-bit sets round to CDataBits - 15 fraction bits, Hig8 keeps half precision, the float sets
// CDataBits fraction bits and a float alpha of ADataBits. That quantum q, relative to the
// plane's full scale, passes through the division by alpha (partial alpha is at least 1/2 in
// these frames) and the inverse curve, which is steep where the power curve is flat: dark
// colours under a gamma of 2.2 keep only a few working units and may lose several output steps,
// up to about (q / full scale)^(1/2.2) of white. The bound per value is one output step (float:
// 2^-18 relative) plus that spread of the inverse curve around the value.
// Measured over all polygons, edges and radii of this table: the 8-bit sets stay within one step;
// Low16 within 2 steps, and under the gamma curve the 16-bit sets lose up to 120 (Low), 64 (Mid)
// and 13 (Hig) steps of 32768 on dark colours; the float sets stay within 2e-6 relative (gamma on
// dark colours 4e-5).
struct Quantum {
    double plain, curve;  // q / full scale without and with a gain curve (table or float curve)
};
Quantum quantum(Set s) {
    switch (s) {
        case Set::Low8: return {1 / 65535.0, 1 / 65535.0};   // integer samples, 65535 full scale
        case Set::Mid8: return {0.25 / 255, 0.25 / 65535};   // fracBits 3; 255 or 65535 full scale
        case Set::Hig8: return {1 / 2048.0, 1 / 2048.0};     // half precision
        case Set::Low16: return {1 / 32768.0, 1 / 65535.0};  // fracBits 1
        case Set::Mid16: return {0.25 / 32768, 0.25 / 65535};
        case Set::Hig16: return {0.0625 / 32768, 0.0625 / 65535};  // 4 fraction bits (CDataBits 19)
        default: return {1 / 262144.0, 1 / 262144.0};               // float alpha of ADataBits 17
    }
}

double allowed(const Job& j, double model) {
    const Set set = j.set;
    const bool isFloat = setDepth(set) == CV_32F;
    const double top = setDepth(set) == CV_8U ? 255 : setDepth(set) == CV_16U ? 32768 : 1;
    const double base = isFloat ? std::ldexp(std::max(1.0, std::fabs(model)), -18) : 1;
    if (model != model) return base;
    const Quantum q = quantum(set);
    const double g = j.gain;
    double delta = (j.gainType == GainType::NONE ? q.plain : q.curve) * (j.solid ? 1 : 2);
    const double x = std::max(model, 0.0) / top;
    double spread;
    switch (j.gainType) {
        case GainType::GAMMA: {
            const double u = std::pow(x, g);
            spread = std::max(std::pow(u + delta, 1 / g) - x, x - std::pow(std::max(u - delta, 0.0), 1 / g));
            break;
        }
        case GainType::EXP: spread = delta * std::expm1(g) / g; break;  // log1p(u) / g has slope <= 1 / g
        case GainType::GLOW:
        case GainType::GLOW_SHINE_ONLY: spread = delta * std::expm1(g); break;
        default: spread = delta;
    }
    return base + top * spread;
}

struct GainCase {
    GainType type;
    float gain;
};
const GainCase kGains[] = {{GainType::NONE, 1.0f},
                           {GainType::GAMMA, 2.2f},
                           {GainType::EXP, 2.0f},
                           {GainType::GLOW, 1.5f},
                           {GainType::GLOW_SHINE_ONLY, 0.8f}};
const Edge kEdges[] = {Edge::NONE, Edge::REPEAT, Edge::TILE, Edge::MIRROR, Edge::EXPAND};
// Multiples of 1/256, as the render passes them: integers, fractions of every resolution.
const float kRadii[] = {0.0f, 103 / 256.0f, 1.0f, 2.5f, 3.75f, 5.0f, 1613 / 256.0f, 8.0f};

class FrameMatchesModel : public ::testing::TestWithParam<std::tuple<Set, Polygon>> {};

TEST_P(FrameMatchesModel, AllEdgesGainsAndLayouts) {
    const Set set = std::get<0>(GetParam());
    const Polygon polygon = std::get<1>(GetParam());
    const int depth = setDepth(set);
    const cv::Mat big = randomFrame(depth, 17, 23, 11 + (unsigned)set);
    const cv::Mat small = randomFrame(depth, 5, 7, 97 + (unsigned)set);  // borders wider than the image
    int caseIndex = 0;
    for (bool solid : {false, true})
        for (int mode : {0, 3})
            for (Edge edge : kEdges)
                for (const GainCase& g : kGains) {
                    ++caseIndex;
                    Job j;
                    j.set = set;
                    j.polygon = polygon;
                    j.shape = latticeShape(polygon);
                    j.mode = mode;
                    j.solid = solid;
                    j.edge = edge;
                    j.gainType = g.type;
                    j.gain = g.gain;
                    j.radius = kRadii[caseIndex % 8];
                    const cv::Mat& in = caseIndex % 3 == 2 ? small : big;
                    const cv::Mat got = render(j, in);
                    const cv::Mat want = kvxref::referenceFrame(in, j.model());
                    ASSERT_EQ(got.size(), want.size()) << j.describe();
                    const Diff d = compare(got, want, [&](double v) { return allowed(j, v); });
                    EXPECT_LE(d.worst, 1.0) << j.describe() << " frame " << in.cols << "x" << in.rows << ": "
                                            << kvxtest::describe(d);
                }
}

INSTANTIATE_TEST_SUITE_P(Sets, FrameMatchesModel,
                         ::testing::Combine(::testing::ValuesIn(kAllSets),
                                            ::testing::Values(Polygon::Hexagon, Polygon::Octagon, Polygon::Gon12,
                                                              Polygon::Gon16)),
                         [](const auto& info) {
                             std::string n = std::string(setName(std::get<0>(info.param))) + "_" +
                                             polygonName(std::get<1>(info.param));
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

}  // namespace

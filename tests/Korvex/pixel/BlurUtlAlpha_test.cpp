// Unpremultiply, inverse gain and glow compositing: worked pixels of every form, and the round
// trip forward curve -> (identity blur) -> inverse curve for every channel set and curve.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "Korvex/pixel/BitBudget.h"
#include "Korvex/pixel/BlurUtlAlpha.h"
#include "Korvex/pixel/BlurUtlGain.h"

namespace {

const double kE = std::exp(1.0);
// Used as a wanted value it asks expectValue for any NaN; as an input alpha it stands for a sample
// that is not a number.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// runCase turns the kind into template arguments: full scale 255 for U8, 32768 for U16 and 1 for
// both float kinds. F64 differs from F32 only in the colour planes; the alpha plane stays float.
enum class Kind { U8, U16, F32, F64 };  // pixel type; F64: float pixels with double colour planes

// One row of a table, filled by position. The same colour goes into the three planes and the same
// source colour into the three source planes, so one wanted colour serves them all. Gain is 0 in
// rows whose type is NONE.
struct DivCase {
    Kind kind;
    bool solid;
    GainType gt;
    float gain;
    double c, a;    // blurred colour and alpha
    double sc, sa;  // unblurred source (glow)
    double wantC, wantA;
    double tol;  // 0: exact
};

// The middle pixel read back after divAlpha, which works in place on the planes it is given.
struct DivOut {
    double c[3];
    double a;
    bool othersUntouched;
};

// Exactly representable in float and double, so an untouched sample can be compared with ==, and
// negative, unlike the colours and alphas in the tables.
constexpr double kSentinel = -7.0;

// 3 x 3 planes with the pixel in the middle. The glow types get the unshifted band (0, 0) with
// border 1 and the source at (0, 0); the others get the band already shifted to (1, 1).
template <class ColV, class PIX, int MAX_VAL, bool solid, GainType gt>
DivOut runDiv(const DivCase& k) {
    using R = typename ColV::Real;
    // The OpenCV depths must agree with R and PIX, because at<> reinterprets the bytes without
    // converting them.
    const int colType = std::is_same_v<R, double> ? CV_64F : CV_32F;
    const int pixType = std::is_same_v<PIX, unsigned char> ? CV_8U : std::is_same_v<PIX, unsigned short> ? CV_16U
                                                                                                         : CV_32F;
    cv::Mat col[3], src[3];
    for (int p = 0; p < 3; ++p) {
        col[p] = cv::Mat(3, 3, colType, cv::Scalar(kSentinel));
        col[p].at<R>(1, 1) = static_cast<R>(k.c);
        src[p] = cv::Mat(3, 3, pixType, cv::Scalar(0));
    }
    // Alpha is float for every kind, even when the colour planes are double.
    cv::Mat alpha(3, 3, CV_32F, cv::Scalar(kSentinel));
    alpha.at<float>(1, 1) = static_cast<float>(k.a);
    cv::Mat srcA(3, 3, pixType, cv::Scalar(0));
    // Only the source pixel at (0, 0) is set. A read from another position would find zeros and
    // spoil the glow results that depend on the source.
    for (int p = 0; p < 3; ++p) src[p].at<PIX>(0, 0) = static_cast<PIX>(k.sc);
    srcA.at<PIX>(0, 0) = static_cast<PIX>(k.sa);

    constexpr bool glow = gt == GainType::GLOW || gt == GainType::GLOW_SHINE_ONLY;
    const int at = glow ? 0 : 1;
    // The arguments after the gain are the row range, the first column, the width and the border.
    // For glow, band position (0, 0) plus border 1 gives plane pixel (1, 1), while the source is
    // read at (0, 0); the other types name (1, 1) directly.
    divAlpha<NoSIMD<float>, ColV, PIX, MAX_VAL, solid, gt>(col, alpha, k.gain, at, at + 1, at, 1, 1, src, srcA, 0);

    DivOut o;
    for (int p = 0; p < 3; ++p) o.c[p] = col[p].at<R>(1, 1);
    o.a = alpha.at<float>(1, 1);
    o.othersUntouched = true;
    // The eight neighbours must still hold the sentinel in the colour and alpha planes, which
    // catches a write outside the one-pixel band.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            if (y == 1 && x == 1) continue;
            for (int p = 0; p < 3; ++p) o.othersUntouched &= col[p].at<R>(y, x) == kSentinel;
            o.othersUntouched &= alpha.at<float>(y, x) == kSentinel;
        }
    return o;
}

template <class ColV, class PIX, int MAX_VAL, bool solid>
DivOut byGain(const DivCase& k) {
    // The gain type is a template parameter of divAlpha, so the runtime value has to select an
    // instantiation. Anything not listed runs as GLOW_SHINE_ONLY.
    switch (k.gt) {
        case GainType::NONE: return runDiv<ColV, PIX, MAX_VAL, solid, GainType::NONE>(k);
        case GainType::GAMMA: return runDiv<ColV, PIX, MAX_VAL, solid, GainType::GAMMA>(k);
        case GainType::EXP: return runDiv<ColV, PIX, MAX_VAL, solid, GainType::EXP>(k);
        case GainType::GLOW: return runDiv<ColV, PIX, MAX_VAL, solid, GainType::GLOW>(k);
        default: return runDiv<ColV, PIX, MAX_VAL, solid, GainType::GLOW_SHINE_ONLY>(k);
    }
}

template <class ColV, class PIX, int MAX_VAL>
DivOut bySolid(const DivCase& k) {
    return k.solid ? byGain<ColV, PIX, MAX_VAL, true>(k) : byGain<ColV, PIX, MAX_VAL, false>(k);
}

DivOut runCase(const DivCase& k) {
    switch (k.kind) {
        case Kind::U8: return bySolid<NoSIMD<float>, unsigned char, 255>(k);
        case Kind::U16: return bySolid<NoSIMD<float>, unsigned short, 32768>(k);
        case Kind::F32: return bySolid<NoSIMD<float>, float, 1>(k);
        default: return bySolid<NoSIMD<double>, float, 1>(k);
    }
}

// NaN is tested first because it equals nothing, not even itself, and would fail both other
// checks. With tolerance 0 a float plane is held to the wanted value rounded to float: 0.3 as a
// double differs from 0.3f, so comparing without that rounding would fail.
void expectValue(double got, double want, double tol, bool isFloatPlane, const char* what) {
    if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << what << " " << got;
    } else if (tol == 0.0) {
        EXPECT_EQ(got, isFloatPlane ? static_cast<double>(static_cast<float>(want)) : want) << what;
    } else {
        EXPECT_NEAR(got, want, tol) << what;
    }
}

// The trace carries the zero-based position in the table, so a failing row can be found by
// counting.
void runTable(const std::vector<DivCase>& cases) {
    int i = 0;
    for (const DivCase& k : cases) {
        SCOPED_TRACE("case " + std::to_string(i++) + " kind " + std::to_string(static_cast<int>(k.kind)) +
                     (k.solid ? " solid" : " not solid") + " gain type " + std::to_string(static_cast<int>(k.gt)));
        const DivOut o = runCase(k);
        // Only F64 keeps its colours in double, so only there is the wanted colour left unrounded.
        // The alpha below is compared as float for every kind and shares the row's tolerance.
        for (int p = 0; p < 3; ++p) expectValue(o.c[p], k.wantC, k.tol, k.kind != Kind::F64, "colour");
        expectValue(o.a, k.wantA, k.tol, true, "alpha");
        EXPECT_TRUE(o.othersUntouched);
    }
}

}  // namespace

TEST(DivAlpha, IntegerPixelsNotSolid) {
    // Inputs here are curve values times alpha. q is 0.25 at half alpha: q / 16384 = 0.25, its
    // square root is 0.5, and 0.5 x 32768 = 16384. e4 undoes to ln(e^4) / 2 = 2, twice full scale,
    // so the result is held at 32768.
    const double q = 0.25 * 16384, e4 = std::expm1(4.0) * 16384;
    // In the first glow row A = 127.5 / 255 = 0.5 and B = 51 / 255 = 0.2, so F = 0.6 and alpha is
    // 153. The colour is (30 x 0.5 + 60 x 0.2) / 0.6 = 45. The shine-only rows ignore the source
    // and just divide: 51 / 0.5 = 102.
    runTable({
        // 8-bit: colour x (1 / alpha); no guard, 0 / 0 is NaN
        {Kind::U8, false, GainType::NONE, 0, 25500, 127.5, 0, 0, 200, 127.5, 1e-4},
        {Kind::U8, false, GainType::NONE, 0, 0, 0, 0, 0, kNaN, 0, 0},
        {Kind::U8, false, GainType::GAMMA, 2, 31.875, 127.5, 0, 0, 127.5, 127.5, 1e-4},
        {Kind::U8, false, GainType::EXP, 1, (kE - 1) * 255, 255, 0, 0, 255, 255, 1e-3},
        // glow: F = A + B - AB over the source, alpha 255 F
        {Kind::U8, false, GainType::GLOW, 1, 30, 127.5, 60, 51, 45, 153, 1e-4},
        {Kind::U8, false, GainType::GLOW, 1, 40, 127.5, 200, 0, 40, 127.5, 1e-4},
        {Kind::U8, false, GainType::GLOW, 1, 0, 0, 0, 0, kNaN, 0, 0},
        {Kind::U8, false, GainType::GLOW_SHINE_ONLY, 1, 51, 127.5, 0, 0, 102, 127.5, 1e-4},
        // 16-bit: as 8-bit on 32768, every result held at 32768
        {Kind::U16, false, GainType::NONE, 0, 20000.0 * 16384, 16384, 0, 0, 20000, 16384, 0},
        {Kind::U16, false, GainType::NONE, 0, 40000.0 * 16384, 16384, 0, 0, 32768, 16384, 0},
        {Kind::U16, false, GainType::GAMMA, 2, q, 16384, 0, 0, 16384, 16384, 1e-3},
        {Kind::U16, false, GainType::GAMMA, 2, 4.0 * 16384, 16384, 0, 0, 32768, 16384, 0},
        {Kind::U16, false, GainType::EXP, 2, e4, 16384, 0, 0, 32768, 16384, 0},
        {Kind::U16, false, GainType::EXP, 2, std::expm1(1.0) * 16384, 16384, 0, 0, 16384, 16384, 1e-2},
        {Kind::U16, false, GainType::GLOW, 1, 20000, 16384, 30000, 32768, 32768, 32768, 0},
        {Kind::U16, false, GainType::GLOW, 1, 8000, 16384, 4000, 16384, 8000, 24576, 1e-2},
        {Kind::U16, false, GainType::GLOW_SHINE_ONLY, 1, 1.5, 16384, 0, 0, 3.0, 16384, 0},
        {Kind::U16, false, GainType::GLOW_SHINE_ONLY, 1, 20000, 16384, 0, 0, 32768, 16384, 0},
    });
}

// For NONE the blurred colour is already on the pixel scale; for the other types it is on a 0 to 1
// scale and gets multiplied by full scale. With gamma 0.5 the inverse is a square: 0.25 squared is
// 0.0625, and x 32768 gives 2048. Glow adds the source: 0.25 x 32768 + 1000 = 9192.
TEST(DivAlpha, IntegerPixelsSolid) {
    // Alpha becomes opaque whatever the blur left (3 here); colours are not divided.
    runTable({
        {Kind::U8, true, GainType::NONE, 0, 300, 3, 0, 0, 300, 255, 0},  // not clamped here
        {Kind::U8, true, GainType::GAMMA, 2, 0.25, 3, 0, 0, 127.5, 255, 1e-4},
        {Kind::U8, true, GainType::EXP, 1, kE - 1, 3, 0, 0, 255, 255, 1e-3},
        {Kind::U8, true, GainType::GLOW, 1, 0.5, 3, 10, 0, 137.5, 255, 0},
        {Kind::U8, true, GainType::GLOW_SHINE_ONLY, 1, 0.5, 3, 0, 0, 127.5, 255, 0},
        {Kind::U16, true, GainType::NONE, 0, 40000, 7, 0, 0, 32768, 32768, 0},
        {Kind::U16, true, GainType::GAMMA, 0.5, 0.25, 7, 0, 0, 2048, 32768, 1e-3},
        {Kind::U16, true, GainType::EXP, 1, kE - 1, 7, 0, 0, 32768, 32768, 1e-2},
        {Kind::U16, true, GainType::GLOW, 1, 0.5, 7, 20000, 0, 32768, 32768, 0},
        {Kind::U16, true, GainType::GLOW, 1, 0.25, 7, 1000, 0, 9192, 32768, 0},
        {Kind::U16, true, GainType::GLOW_SHINE_ONLY, 1, 0.25, 7, 0, 0, 8192, 32768, 0},
    });
}

TEST(DivAlpha, FloatPixels) {
    // Rounded to float first, so that the F32 sample lies exactly on the junction after it is
    // stored in a float plane; the double planes use kE - 1 unrounded.
    const double tf = static_cast<float>(kE - 1);  // the float planes' junction of the exponential
    // Both are powers of two and survive the float alpha plane exactly. The row at eps itself pins
    // the comparison as strict: an alpha equal to 2^-18 is not divided.
    const double eps = std::ldexp(1.0, -18), below = std::ldexp(1.0, -19);
    std::vector<DivCase> cases;
    for (Kind kind : {Kind::F32, Kind::F64}) {
        const double t = kind == Kind::F32 ? tf : kE - 1;
        // The root above the junction solves K x^2 + (e - 1 - K) = v with K = e / 2 at gain 1. The
        // row with 2.5e - 1 gives x^2 = 4, hence 2.
        const std::vector<DivCase> rows = {
            // not solid: divided where alpha is a number above 2^-18, else left as blurred
            {kind, false, GainType::NONE, 0, 0.25, 0.5, 0, 0, 0.5, 0.5, 0},
            {kind, false, GainType::NONE, 0, 0.3, below, 0, 0, 0.3, below, 0},
            {kind, false, GainType::NONE, 0, 0.3, eps, 0, 0, 0.3, eps, 0},
            {kind, false, GainType::NONE, 0, 0.3, kNaN, 0, 0, 0.3, kNaN, 0},
            {kind, false, GainType::GAMMA, 2, 0.125, 0.5, 0, 0, 0.5, 0.5, 1e-7},
            {kind, false, GainType::GAMMA, 2, 0.3, below, 0, 0, 0.3, below, 0},
            {kind, false, GainType::EXP, 1, t, 1, 0, 0, 1, 1, 1e-6},                // junction: logarithm
            {kind, false, GainType::EXP, 1, t * (1 + 1e-6), 1, 0, 0, 1, 1, 1e-5},  // just above: root
            {kind, false, GainType::EXP, 1, (2.5 * kE - 1) * 0.5, 0.5, 0, 0, 2, 0.5, 1e-5},
            {kind, false, GainType::EXP, 1, 0.3, 0, 0, 0, 0.3, 0, 0},
            {kind, false, GainType::GLOW, 1, 0.3, 0.5, 0.6, 0.5, 0.6, 0.75, 1e-6},
            {kind, false, GainType::GLOW, 1, 0.3, 0, 0.6, 0, 0.3, 0, 0},  // transparent: alpha 0, colours kept
            {kind, false, GainType::GLOW_SHINE_ONLY, 1, 0.2, 0.5, 0, 0, 0.4, 0.5, 0},
            {kind, false, GainType::GLOW_SHINE_ONLY, 1, 0.2, 0, 0, 0, 0.2, 0, 0},
            // solid: no division; the alpha plane is left alone
            {kind, true, GainType::NONE, 0, 0.3, 0.2, 0, 0, 0.3, 0.2, 0},
            {kind, true, GainType::GAMMA, 2, 0.25, 1, 0, 0, 0.5, 1, 1e-7},
            {kind, true, GainType::GAMMA, 2, 0.25, 0, 0, 0, 0.25, 0, 0},
            {kind, true, GainType::EXP, 1, t, 1, 0, 0, 1, 1, 1e-6},
            {kind, true, GainType::GLOW, 1, 0.25, 0.4, 0.5, 0, 0.75, 0.4, 0},
            {kind, true, GainType::GLOW_SHINE_ONLY, 1, 0.25, 0.1, 0, 0, 0.25, 0.1, 0},
        };
        // The F64 rows follow the 20 F32 rows in one table, so trace index 20 is the first F64
        // case.
        cases.insert(cases.end(), rows.begin(), rows.end());
    }
    runTable(cases);
}

// ---------------------------------------------------------------- round trip

namespace {

// The forward curve normalised to its full scale, with the quadratic continuation above 1.
double curve(GainType gt, double gain, double x) {
    if (gt == GainType::NONE) return x;
    // A negative x with a fractional gain gives NaN, which is why roundTrip starts its gamma
    // inputs at 0.
    if (gt == GainType::GAMMA) return std::pow(x, gain);
    // K makes the two pieces meet at x = 1 in value, K + E - 1 - K = E - 1, and in slope, 2K =
    // gain x E. Dividing by expm1(gain) maps 1 to 1.
    const double E = std::exp(gain), K = 0.5 * gain * E;
    return (x <= 1 ? std::expm1(gain * x) : K * x * x + (E - 1 - K)) / std::expm1(gain);
}

// convMulAlpha, an identity blur with the colour planes' blur gain, then divAlpha: the output
// must match the input in curve space within tolAbs + tolRel x value, at two alpha levels.
template <class Set, GainType gt>
void roundTrip(float gain, double tolAbs, double tolRel) {
    using PIX = typename Set::PIX;
    using ColT = typename Set::Col::Storage::Real;
    using AlpT = typename Set::Alp::Storage::Real;
    using LutT = typename Set::MulAlphaLut;
    using OutT = std::conditional_t<std::is_same_v<ColT, double>, double, float>;
    constexpr int MAX = Set::MAX_VAL;
    constexpr bool isFloat = std::is_same_v<PIX, float>;
    // Lattice radius 4 with the hexagon count 61. The tolerances passed in by the test are worked
    // out from the colour bits this yields, so changing these arguments means recomputing them.
    const BitBudgets b = bitBudgetsFromCount<Set, true>(4, 61.0);

    std::vector<double> cs;
    if constexpr (isFloat) {
        // Steps of 1/64 are exact in binary, so the loop reaches 2.0 without drift. The range
        // covers negative colours and values above 1, where the exponential continues as a
        // quadratic.
        for (double c = gt == GainType::GAMMA ? 0.0 : -0.25; c <= 2.0; c += 1.0 / 64) cs.push_back(c);
    } else {
        // All 8-bit values are tried, but only every seventh 16-bit one. The last of those is 7 x
        // 4681 = 32767, so full scale is added separately below; for 8-bit that merely repeats
        // 255.
        for (int c = 0; c <= MAX; c += MAX == 255 ? 1 : 7) cs.push_back(c);
        cs.push_back(MAX);
    }
    // Row 0 is opaque and row 1 about half transparent. Integer division makes the 8-bit half 127.
    const double alphas[2] = {static_cast<double>(MAX), isFloat ? 0.5 : static_cast<double>(MAX / 2)};
    const int n = static_cast<int>(cs.size());

    std::vector<PIX> src[4];
    for (int p = 0; p < 4; ++p) {
        src[p].resize(2 * n);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < n; ++x) src[p][y * n + x] = static_cast<PIX>(p < 3 ? cs[x] : alphas[y]);
    }
    PIX* srcCol[3] = {src[0].data(), src[1].data(), src[2].data()};

    // One entry for each unsigned 16-bit value. Float sets skip makeLUT, so their table stays zero
    // and lutScale stays 1.
    std::vector<LutT> table(65536);
    double lutScale = 1.0;
    if constexpr (!isFloat)
        lutScale = makeLUT<typename Set::Col::Blur, false, LutT>(table.data(), MAX, gt, gain, b.CDataBits);
    const int rowBytesPix = n * static_cast<int>(sizeof(PIX));
    // One stride for all four working planes, as in the pipeline: room for the widest sample.
    const int dstStep = 8 * n;
    std::vector<std::vector<unsigned char>> planes(4, std::vector<unsigned char>(2 * dstStep));
    ColT* dstCol[3];
    for (int p = 0; p < 3; ++p) dstCol[p] = reinterpret_cast<ColT*>(planes[p].data());
    AlpT* dstA = reinterpret_cast<AlpT*>(planes[3].data());
    // Premultiplies rows 0 to 2 through the forward curve and returns the factor still missing
    // from the stored colour samples.
    const double factor = convMulAlpha<1, Set, MAX, true, gt, PIX, LutT>(
        srcCol, src[3].data(), rowBytesPix, dstCol, dstA, dstStep, gain, table.data(), b.CDataBits, b.ADataBits, 0,
        2, n);
    // Takes a stored sample back to the scale divAlpha expects, combining the table's scale, full
    // scale and the returned factor. For float sets the first two are 1.
    const double blurGain = lutScale * MAX * factor;

    const int outType = std::is_same_v<OutT, double> ? CV_64F : CV_32F;
    // Three separate constructions on purpose: copies of one cv::Mat would share pixels, and
    // divAlpha writes each plane in place.
    cv::Mat blurCol[3] = {cv::Mat(2, n, outType), cv::Mat(2, n, outType), cv::Mat(2, n, outType)};
    cv::Mat blurA(2, n, CV_32F);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < n; ++x) {
            for (int p = 0; p < 3; ++p) {
                const ColT w = kvx::conv::rowAt(dstCol[p], dstStep, y)[x];
                // The sample becomes OutT before the gain is applied, so an integer sample wider
                // than 24 bits would lose its low bits here when OutT is float. The product is
                // taken in double and rounded once.
                blurCol[p].at<OutT>(y, x) = static_cast<OutT>(static_cast<double>(static_cast<OutT>(w)) * blurGain);
            }
            blurA.at<float>(y, x) = static_cast<float>(kvx::conv::rowAt(dstA, dstStep, y)[x]);
        }
    // Empty planes suffice because roundTrip is used with NONE, GAMMA and EXP, which do not
    // composite over the source. A glow type would need real ones.
    cv::Mat unusedSrc[3];
    divAlpha<NoSIMD<float>, NoSIMD<OutT>, PIX, MAX, false, gt>(blurCol, blurA, gain, 0, 2, 0, n, 0, unusedSrc,
                                                               unusedSrc[0], 0);

    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < n; ++x)
            for (int p = 0; p < 3; ++p) {
                // Both sides are compared after the forward curve because the errors arise there.
                // The inverse of gamma 2.2 is infinitely steep at 0, so no fixed bound on the
                // pixels would fit dark colours.
                const double want = curve(gt, gain, cs[x] / MAX);
                const double got = curve(gt, gain, static_cast<double>(blurCol[p].at<OutT>(y, x)) / MAX);
                const double err = std::fabs(got - want) - tolRel * std::fabs(want);
                // A NaN result fails this comparison too. The assertion leaves only roundTrip, so
                // the remaining sets and curves of the test still run after a failure.
                ASSERT_LE(err, tolAbs) << "c=" << cs[x] << " alpha=" << alphas[y] << " got "
                                       << blurCol[p].at<OutT>(y, x);
            }
}

}  // namespace

TEST(DivAlpha, RoundTripWithinBudget) {
    const double r = std::ldexp(1.0, -20);  // float arithmetic along the way
    // Low8: two truncations to integers of the 65535 scale (table, product), doubled at half alpha.
    const double low8 = 4.0 / 65535;
    {
        SCOPED_TRACE("Low8");
        roundTrip<ChannelInstSetLow8<1>, GainType::NONE>(0, low8, r);
        roundTrip<ChannelInstSetLow8<1>, GainType::GAMMA>(2.2f, low8, r);
        roundTrip<ChannelInstSetLow8<1>, GainType::EXP>(3.0f, low8, r);
    }
    {
        // 21 bits: 13 fraction bits on the 255 scale, 5 on the 65535 scale of the tables.
        SCOPED_TRACE("Mid8");
        // The last fraction bit is 2^-13; half alpha doubles it to 2^-12, and dividing by 255
        // normalises it. The table curves have 5 fraction bits, so 2^-5 becomes 2^-4 over 65535.
        roundTrip<ChannelInstSetMid8<1>, GainType::NONE>(0, std::ldexp(1.0, -12) / 255, r);
        roundTrip<ChannelInstSetMid8<1>, GainType::GAMMA>(2.2f, std::ldexp(1.0, -4) / 65535, r);
        roundTrip<ChannelInstSetMid8<1>, GainType::EXP>(3.0f, std::ldexp(1.0, -4) / 65535, r);
    }
    {
        SCOPED_TRACE("Hig8");  // half-float samples: 11 significant bits
        // Neighbouring half-floats lie at most 2^-10 of their value apart, so the relative
        // tolerance is h instead of r. 65504 is the largest finite half-float.
        const double h = std::ldexp(1.0, -10);
        roundTrip<ChannelInstSetHig8<1>, GainType::NONE>(0, std::ldexp(1.0, -4) / 65504, h);
        roundTrip<ChannelInstSetHig8<1>, GainType::GAMMA>(2.2f, std::ldexp(1.0, -4) / 65504, h);
        roundTrip<ChannelInstSetHig8<1>, GainType::EXP>(3.0f, std::ldexp(1.0, -4) / 65504, h);
    }
    {
        // 23 bits: 8 fraction bits on the 32768 scale, 7 on the tables' 65535 scale.
        SCOPED_TRACE("16-bit");
        roundTrip<ChannelInstSetLow16<1>, GainType::NONE>(0, std::ldexp(1.0, -7) / 32768, r);
        roundTrip<ChannelInstSetLow16<1>, GainType::GAMMA>(2.2f, std::ldexp(1.0, -6) / 65535, r);
        roundTrip<ChannelInstSetLow16<1>, GainType::EXP>(3.0f, std::ldexp(1.0, -6) / 65535, r);
        // With 21 bits, 5 are left for the fraction on the 65535 scale, and with 19 bits, as on
        // the next line, 3 are; doubled at half alpha they give 2^-4 and 2^-2.
        roundTrip<ChannelInstSetMid16<1>, GainType::EXP>(3.0f, std::ldexp(1.0, -4) / 65535, r);
        roundTrip<ChannelInstSetHig16<1>, GainType::GAMMA>(2.2f, std::ldexp(1.0, -2) / 65535, r);
    }
    {
        // 24 bits; the exponential spends ceil(log2(e^3 - 1)) = 5 of them on the integer part.
        SCOPED_TRACE("float");
        roundTrip<ChannelInstSetLow32<1>, GainType::NONE>(0, std::ldexp(1.0, -23), r);
        roundTrip<ChannelInstSetMid32<1>, GainType::GAMMA>(2.2f, std::ldexp(1.0, -23), r);
        // 24 - 5 leaves 19 fraction bits, doubled at half alpha to 2^-18, then divided by e^3 - 1
        // because curve() is normalised.
        roundTrip<ChannelInstSetLow32<1>, GainType::EXP>(3.0f, std::ldexp(1.0, -18) / std::expm1(3.0), r);
        // The same reckoning with 28 bits: 2^-28 doubles to 2^-27, and the exponential keeps 28 -
        // 5 = 23 fraction bits, hence 2^-22.
        roundTrip<ChannelInstSetHig32<1>, GainType::NONE>(0, std::ldexp(1.0, -27), r);
        roundTrip<ChannelInstSetHig32<1>, GainType::GAMMA>(2.2f, std::ldexp(1.0, -27), r);
        roundTrip<ChannelInstSetHig32<1>, GainType::EXP>(3.0f, std::ldexp(1.0, -22) / std::expm1(3.0), r);
    }
}

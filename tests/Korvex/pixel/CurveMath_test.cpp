// The curve math against double-precision references: every float of the ranges that the gain
// and unpremultiply rows meet, the values at the edges, the row forms' partial blocks, and the
// same bits from every instruction-set level.
//
// Ranges: exp and log take every float (the exponential curve's g c, and 1 + u of its inverse,
// can be anything on float frames). pow takes the floats x in [2^-32, 256] (the unit-scale
// samples of integer frames, which pass 1 only by roundings or where alpha is nearly 0, and
// float frames up to 256 times white) and a sample of all other floats, for the exponents of the
// curves: the gain g in [1/16, 50] forward and 1/g in [1/50, 16] inverse.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Korvex/pixel/CurveMath.h"
#include "tests/Korvex/pixel/CurveMathLevels.h"

namespace {

constexpr uint32_t kNaNBits = 0x7fc00000u;  // the one NaN the curve math returns

uint32_t bitsOf(float x) {
    uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}
float floatOf(uint32_t u) {
    float x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

// Place of a float on the number line: neighbours differ by 1, +0 and -0 coincide, infinity
// follows the largest float.
int64_t ordinal(float x) {
    const uint32_t b = bitsOf(x);
    return (b & 0x80000000u) ? -static_cast<int64_t>(b & 0x7fffffffu) : static_cast<int64_t>(b);
}

// One float ulp at the magnitude of r (subnormal spacing below 2^-126).
double ulpAt(double r) {
    uint64_t b;
    std::memcpy(&b, &r, sizeof b);
    const int e = std::max(static_cast<int>((b >> 52) & 0x7ff) - 1023, -126);
    const uint64_t u = static_cast<uint64_t>(e - 23 + 1023) << 52;
    double ulp;
    std::memcpy(&ulp, &u, sizeof ulp);
    return ulp;
}

// Errors of results against a reference in double precision (itself within 2^-52 relative). A
// correctly rounded result is within 1/2 ulp, so the largest error is measured among the others.
struct Errors {
    double maxUlp = 0;     // largest |result - reference| of a result not correctly rounded, in ulps
    float worstArg = 0;    // the argument that gave it
    int64_t maxSteps = 0;  // largest distance, in floats, from the correctly rounded result
    int64_t differ = 0;    // results other than the correctly rounded one
    int64_t wrongNaN = 0;  // a NaN where a number is due, a number where a NaN is, or another NaN
    int64_t count = 0;

    void add(float arg, float got, double ref) {
        const float rounded = static_cast<float>(ref);
        if (bitsOf(got) == bitsOf(rounded)) return;  // the library's NaN is the one NaN too
        if (std::isnan(ref) || std::isnan(got)) {
            if (!std::isnan(ref) || bitsOf(got) != kNaNBits) ++wrongNaN;
            return;
        }
        ++differ;
        maxSteps = std::max(maxSteps, std::abs(ordinal(got) - ordinal(rounded)));
        // An overflow to infinity counts as 2^128, where the rounding puts it.
        const double g = std::isinf(got) ? std::copysign(0x1p128, static_cast<double>(got)) : got;
        const double e = std::fabs(g - ref) / ulpAt(ref);
        if (e > maxUlp) {
            maxUlp = e;
            worstArg = arg;
        }
    }
    void merge(const Errors& o) {
        if (o.maxUlp > maxUlp) {
            maxUlp = o.maxUlp;
            worstArg = o.worstArg;
        }
        maxSteps = std::max(maxSteps, o.maxSteps);
        differ += o.differ;
        wrongNaN += o.wrongNaN;
        count += o.count;
    }
    // Within 1 ulp of the correctly rounded result, and of the exact one.
    void expectWithinOneUlp(const std::string& what) const {
        EXPECT_EQ(wrongNaN, 0) << what;
        EXPECT_LE(maxSteps, 1) << what;
        EXPECT_LT(maxUlp, 1.0) << what << ", worst argument " << worstArg;
    }
    std::string summary() const {
        char s[160];
        std::snprintf(s, sizeof s, "max %.6f ulp at %a, %lld of %lld not correctly rounded", maxUlp, worstArg,
                      static_cast<long long>(differ), static_cast<long long>(count));
        return s;
    }
};

// The sanitizer builds look for memory faults rather than the last ulp, and run many times
// slower: they walk every 61st pattern of each sweep.
#ifdef ORVANE_SANITIZED
constexpr uint64_t kThin = 61;
#else
constexpr uint64_t kThin = 1;
#endif

// Runs row over the bit patterns lo, lo + stride, ... below hi (stride times kThin), in blocks on
// every thread (on the calling one alone inside a parallel loop), and measures the results
// against ref.
template <class Row, class Ref>
Errors sweep(uint64_t lo, uint64_t hi, uint64_t stride, Row row, Ref ref) {
    constexpr int64_t kBlock = 4096;
    stride *= kThin;
    const int64_t samples = static_cast<int64_t>((hi - lo + stride - 1) / stride);
    Errors all;
#pragma omp parallel
    {
        Errors mine;
        std::vector<float> in(kBlock), out(kBlock);
#pragma omp for schedule(dynamic, 8)
        for (int64_t b = 0; b < samples; b += kBlock) {
            const int n = static_cast<int>(std::min(kBlock, samples - b));
            for (int i = 0; i < n; ++i)
                in[i] = floatOf(static_cast<uint32_t>(lo + static_cast<uint64_t>(b + i) * stride));
            row(out.data(), in.data(), n);
            for (int i = 0; i < n; ++i) mine.add(in[i], out[i], ref(in[i]));
            mine.count += n;
        }
#pragma omp critical
        all.merge(mine);
    }
    return all;
}

constexpr uint64_t kAllFloats = uint64_t(1) << 32;
const uint64_t kFrom = bitsOf(0x1p-32f), kTo = bitsOf(256.0f) + 1;  // the patterns of [2^-32, 256]
const double kInf = std::numeric_limits<double>::infinity();

TEST(CurveMathAccuracy, ExpOfEveryFloat) {
    // e^x passes the largest float from 88.73 on, drops below half the smallest subnormal before
    // -104, and is 1 + x to 2^-53 where |x| < 2^-26: the library is asked only in between.
    const Errors e = sweep(0, kAllFloats, 1, [](float* d, const float* s, int n) { kvx::cm::expRow(d, s, n); },
                           [](float x) {
                               if (std::fabs(x) < 0x1p-26f) return 1.0 + static_cast<double>(x);
                               return x >= 89.0f ? kInf : x <= -104.0f ? 0.0 : std::exp(static_cast<double>(x));
                           });
    e.expectWithinOneUlp("exp");
    RecordProperty("exp_max_ulp", std::to_string(e.maxUlp));
    RecordProperty("exp_not_correctly_rounded", std::to_string(e.differ));
    std::printf("exp: %s\n", e.summary().c_str());
}

TEST(CurveMathAccuracy, LogOfEveryFloat) {
    // Below zero the reference is NaN without asking the library.
    const Errors e = sweep(0, kAllFloats, 1, [](float* d, const float* s, int n) { kvx::cm::logRow(d, s, n); },
                           [](float x) {
                               return x < 0.0f ? std::numeric_limits<double>::quiet_NaN()
                                               : std::log(static_cast<double>(x));
                           });
    e.expectWithinOneUlp("log");
    RecordProperty("log_max_ulp", std::to_string(e.maxUlp));
    RecordProperty("log_not_correctly_rounded", std::to_string(e.differ));
    std::printf("log: %s\n", e.summary().c_str());
}

// The reference x^y for y > 0. It rises with x: below the pattern `zeroBelow` it is under 2^-152,
// and from `infFrom` on over 2^129, so far past the float range that it stands for 0 or infinity
// there; and a finite x < 0 under a y that is not an integer gives NaN. The long sweeps skip the
// library in those places.
struct PowReference {
    float y;
    uint32_t zeroBelow, infFrom;
    explicit PowReference(float yy) : y(yy) {
        auto value = [this](uint32_t b) { return std::pow(static_cast<double>(floatOf(b)), static_cast<double>(y)); };
        auto firstWith = [](auto pred) {  // first pattern in [0, 0x7f800000] where pred holds
            uint32_t lo = 0, hi = 0x7f800000u;
            while (lo < hi) {
                const uint32_t mid = lo + (hi - lo) / 2;
                if (pred(mid))
                    hi = mid;
                else
                    lo = mid + 1;
            }
            return lo;
        };
        zeroBelow = firstWith([&](uint32_t b) { return value(b) >= 0x1p-152; });
        infFrom = firstWith([&](uint32_t b) { return value(b) > 0x1p129; });
    }
    double operator()(float x) const {
        const uint32_t b = bitsOf(x);
        if (b < zeroBelow) return 0.0;
        if (b >= infFrom && b <= 0x7f800000u) return kInf;
        if (x < 0.0f && std::isfinite(x) && y != std::trunc(y)) return std::numeric_limits<double>::quiet_NaN();
        return std::pow(static_cast<double>(x), static_cast<double>(y));
    }
};

Errors powErrors(float y, uint64_t lo, uint64_t hi, uint64_t stride) {
    return sweep(lo, hi, stride, [y](float* d, const float* s, int n) { kvx::cm::powRow(d, s, y, n); },
                 PowReference(y));
}

// The curve exponents: the usual gamma 2.2 and the ends of the gain range forward and inverse
// take every x in [2^-32, 256], the others every 7th; all take a sample of the other floats,
// both signs.
TEST(CurveMathAccuracy, PowForTheCurveExponents) {
    struct Exponent {
        float y;
        uint64_t stride;
    };
    const Exponent exponents[] = {{1.0f / 2.2f, 1}, {2.2f, 1},   {1.0f / 50.0f, 1}, {50.0f, 1},
                                  {0.0625f, 7},     {16.0f, 7}, {2.5f, 7},         {1.0f / 2.5f, 7}};
    Errors worst;
    for (const Exponent& x : exponents) {
        Errors e = powErrors(x.y, kFrom, kTo, x.stride);
        e.merge(powErrors(x.y, 0, kFrom, 509));
        e.merge(powErrors(x.y, kTo, kAllFloats, 509));
        e.expectWithinOneUlp("pow y=" + std::to_string(x.y));
        RecordProperty("pow_max_ulp_y" + std::to_string(x.y), std::to_string(e.maxUlp));
        std::printf("pow y=%.9g: %s\n", x.y, e.summary().c_str());
        worst.merge(e);
    }
    RecordProperty("pow_max_ulp", std::to_string(worst.maxUlp));
}

// Gains spread evenly in log scale over [1/16, 50], each as the forward exponent g and the
// inverse 1/g (as the rows form it, in float); x sampled over all floats.
TEST(CurveMathAccuracy, PowOverTheGainRange) {
    constexpr int kGains = 200;
    std::vector<float> ys;
    for (int i = 0; i < kGains; ++i) {
        const float g = static_cast<float>(0.0625 * std::pow(800.0, i / (kGains - 1.0)));
        ys.push_back(g);
        ys.push_back(1.0f / g);
    }
    // One exponent per thread: these sweeps are short, and on a busy machine a parallel region
    // for each would wait longer at its barrier than it works.
    std::vector<Errors> errors(ys.size());
#pragma omp parallel for schedule(dynamic)
    for (int i = 0; i < static_cast<int>(ys.size()); ++i) errors[i] = powErrors(ys[i], 0, kAllFloats, 8191);
    Errors worst;
    float worstY = 0;
    for (std::size_t i = 0; i < ys.size(); ++i) {
        errors[i].expectWithinOneUlp("pow y=" + std::to_string(ys[i]));
        if (errors[i].maxUlp > worst.maxUlp) worstY = ys[i];
        worst.merge(errors[i]);
    }
    RecordProperty("pow_gain_range_max_ulp", std::to_string(worst.maxUlp));
    std::printf("pow over the gain range: %s, worst exponent %.9g\n", worst.summary().c_str(), worstY);
}

// Where the result is exact (or a special value), nothing but the C library's answer will do.
TEST(CurveMathEdges, ExactResultsAndSpecialValues) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float tiny = std::numeric_limits<float>::denorm_min();
    auto expected = [](double r) { return std::isnan(r) ? kNaNBits : bitsOf(static_cast<float>(r)); };

    for (float x : {0.0f, -0.0f, 1.0f, inf, -inf, nan, -1.0f, -nan})
        EXPECT_EQ(bitsOf(kvx::cm::expf(x)), expected(std::exp(static_cast<double>(x)))) << "exp " << x;
    for (float x : {1.0f, 0.0f, -0.0f, inf, -inf, nan, -1.0f, -tiny})
        EXPECT_EQ(bitsOf(kvx::cm::logf(x)), expected(std::log(static_cast<double>(x)))) << "log " << x;

    struct Case {
        float x, y;
    };
    const Case pows[] = {
        {0.0f, 2.2f},   {0.0f, 1 / 2.2f}, {-0.0f, 3.0f}, {-0.0f, 2.0f},  {-0.0f, 2.5f},  {0.0f, -1.0f},
        {-0.0f, -1.0f}, {4.0f, 0.5f},     {0.25f, 2.0f}, {16.0f, 0.25f}, {0.5f, 149.0f}, {2.0f, 128.0f},
        {0.5f, 151.0f}, {inf, 2.2f},      {inf, -2.0f},  {-inf, 3.0f},   {-inf, 2.5f},   {-inf, -3.0f},
        {-2.0f, 3.0f},  {-2.0f, 2.0f},    {-2.0f, 2.5f}, {-tiny, 1.0f},  {nan, 2.2f},    {nan, 0.0f},
        {5.0f, 0.0f},   {0.0f, 0.0f},     {inf, 0.0f},   {1.0f, 50.0f},  {2.0f, nan},    {-1.0f, 8388609.0f},
        {-1.0f, 16777216.0f}, {-8.0f, 16777216.0f},
    };
    for (const Case& c : pows)
        EXPECT_EQ(bitsOf(kvx::cm::powf(c.x, c.y)),
                  expected(std::pow(static_cast<double>(c.x), static_cast<double>(c.y))))
            << "pow " << c.x << " " << c.y;
}

// x^1 = x exactly, over the same x as the exponents above; NaN becomes the one NaN.
TEST(CurveMathEdges, PowOfOneIsTheArgument) {
    auto powOne = [](float* d, const float* s, int n) { kvx::cm::powRow(d, s, 1.0f, n); };
    auto identity = [](float x) { return static_cast<double>(x); };
    Errors e = sweep(kFrom, kTo, 1, powOne, identity);
    e.merge(sweep(0, kFrom, 509, powOne, identity));
    e.merge(sweep(kTo, kAllFloats, 509, powOne, identity));
    EXPECT_EQ(e.differ, 0);
    EXPECT_EQ(e.wrongNaN, 0);
}

// Every length up to three blocks, in place and not: the partial last block gives what the
// scalar form gives and writes nothing past the row.
TEST(CurveMathRows, PartialBlocksAndInPlace) {
    constexpr int kMax = 3 * kvx::cm::detail::kBlock + 1;
    constexpr float kGuard = -12345.0f;
    std::vector<float> src(kMax + 1), dst(kMax + 1);
    for (int i = 0; i < kMax; ++i) src[i] = 0.37f * static_cast<float>(i) + 0.01f;
    for (int n = 0; n <= kMax; ++n) {
        for (bool inPlace : {false, true}) {
            std::fill(dst.begin(), dst.end(), kGuard);
            if (inPlace) std::copy(src.begin(), src.begin() + n, dst.begin());
            kvx::cm::powRow(dst.data(), inPlace ? dst.data() : src.data(), 2.2f, n);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(bitsOf(dst[i]), bitsOf(kvx::cm::powf(src[i], 2.2f))) << n << " " << i << " " << inPlace;
            ASSERT_EQ(dst[n], kGuard) << n;
        }
    }
    // The other two share the block code; one partial row each shows they are wired to it.
    std::vector<float> lg(kMax), ex(kMax);
    kvx::cm::logRow(lg.data(), src.data(), kMax);
    kvx::cm::expRow(ex.data(), src.data(), kMax);
    for (int i = 0; i < kMax; ++i) {
        ASSERT_EQ(bitsOf(lg[i]), bitsOf(kvx::cm::logf(src[i]))) << i;
        ASSERT_EQ(bitsOf(ex[i]), bitsOf(kvx::cm::expf(src[i]))) << i;
    }
}

// ---------------------------------------------------------------- instruction-set levels

bool hasAvx512() {
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
}

// A sample of every 4099th float of both signs, and the special values.
std::vector<float> levelInputs() {
    std::vector<float> v;
    for (uint64_t b = 0; b < kAllFloats; b += 4099) v.push_back(floatOf(static_cast<uint32_t>(b)));
    const float lim = std::numeric_limits<float>::max();
    for (float x : {0.0f, -0.0f, 1.0f, -1.0f, std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), lim, -lim,
                    std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::min()})
        v.push_back(x);
    return v;
}

// The row and the element-by-element forms of `level` give the bits of the baseline rows.
void expectSameBits(const CurveMathLevel& level) {
    const CurveMathLevel base = curveMathX86_64();
    const std::vector<float> in = levelInputs();
    const int n = static_cast<int>(in.size());
    std::vector<float> want(n), got(n);
    auto compare = [&](const std::string& what) {
        int64_t differ = 0;
        for (int i = 0; i < n; ++i) differ += bitsOf(got[i]) != bitsOf(want[i]);
        EXPECT_EQ(differ, 0) << level.name << " " << what;
    };
    for (float y : {1.0f / 2.2f, 2.2f, 1.0f / 50.0f, 50.0f, 0.0625f, 16.0f, 2.5f, 0.4f, 1.0f, 2.0f, 3.0f}) {
        base.powRow(want.data(), in.data(), y, n);
        level.powRow(got.data(), in.data(), y, n);
        compare("pow row y=" + std::to_string(y));
        level.powEach(got.data(), in.data(), y, n);
        compare("pow each y=" + std::to_string(y));
    }
    base.logRow(want.data(), in.data(), n);
    level.logRow(got.data(), in.data(), n);
    compare("log row");
    level.logEach(got.data(), in.data(), n);
    compare("log each");
    base.expRow(want.data(), in.data(), n);
    level.expRow(got.data(), in.data(), n);
    compare("exp row");
    level.expEach(got.data(), in.data(), n);
    compare("exp each");

    // The cores take garbage in too; only a NaN's payload may differ there.
    std::vector<double> wantCores(2 * in.size()), gotCores(2 * in.size());
    base.cores(wantCores.data(), in.data(), n);
    level.cores(gotCores.data(), in.data(), n);
    int64_t differ = 0;
    for (std::size_t i = 0; i < wantCores.size(); ++i) {
        const bool bothNaN = std::isnan(wantCores[i]) && std::isnan(gotCores[i]);
        differ += !bothNaN && std::memcmp(&wantCores[i], &gotCores[i], sizeof(double)) != 0;
    }
    EXPECT_EQ(differ, 0) << level.name << " cores";
}

TEST(CurveMathLevels, SameBitsOnX86_64AndV3) {
    expectSameBits(curveMathX86_64());  // the baseline's scalar forms against its rows
    expectSameBits(curveMathX86_64_v3());
}

TEST(CurveMathLevels, SameBitsOnV4) {
    if (!hasAvx512()) GTEST_SKIP() << "no AVX-512 on this processor";
    expectSameBits(curveMathX86_64_v4());
}

}  // namespace

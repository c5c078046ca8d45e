// Forward gain: gain tables, premultiplication by alpha for every channel set, and the curves of
// solid float frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "Korvex/pixel/BlurUtlGain.h"
#include "Korvex/pixel/FracRound.h"

using HalfFloat::float16;

namespace {

constexpr float kThird = 1.0f / 3.0f;  // 11184811 * 2^-25: odd, so roundings show

// ---------------------------------------------------------------- makeLUT

template <class T>
double asDouble(T v) {
    if constexpr (std::is_same_v<T, float16>)
        return static_cast<double>(static_cast<float>(v));
    else
        return static_cast<double>(v);
}

// One table of every instantiation the pipeline reaches, filled with a sentinel first.
template <class BI, bool solid, class T>
struct Table {
    std::vector<T> t;
    double ret;
    Table(int inputMax, GainType g, double gain, int bits) : t(65536, sentinel()) {
        ret = makeLUT<BI, solid, T>(t.data(), inputMax, g, gain, bits);
    }
    static T sentinel() {
        if constexpr (std::is_same_v<T, float16>)
            return float16::fromBits(0x1234);
        else
            return T(77);
    }
    double at(int i) const { return asDouble(t[i]); }
};

TEST(MakeLUT, NoGainLeavesTableAndReturnsOne) {
    auto check = [](auto table) {
        EXPECT_EQ(table.ret, 1.0);
        for (int i = 0; i < 65536; ++i) ASSERT_EQ(table.at(i), asDouble(table.sentinel())) << i;
    };
    check(Table<BlurInstSFI<1>, true, unsigned short>(255, GainType::NONE, 2.0, 16));
    check(Table<BlurInstFIL<1>, false, float>(32768, GainType::NONE, 2.0, 21));
    check(Table<BlurInstHLL<1>, true, float16>(255, GainType::NONE, 2.0, 21));
}

// Entry 0 is 0, the curve rises, 16-bit tables saturate above 32768, and the result undoes the
// table's full scale d: 1/d for the power curve, expm1(g)/d for the exponential ones.
TEST(MakeLUT, EveryFormStartsAtZeroRisesAndSaturates) {
    const GainType types[] = {GainType::GAMMA, GainType::EXP, GainType::GLOW, GainType::GLOW_SHINE_ONLY};
    for (GainType g : types) {
        SCOPED_TRACE(static_cast<int>(g));
        const double gain = g == GainType::GAMMA ? 2.2 : 3.0;
        auto scaleOf = [&](double d) { return g == GainType::GAMMA ? 1.0 / d : 1.0 / (d / std::expm1(gain)); };
        auto check = [&](const auto& table, int inputMax, double d) {
            EXPECT_EQ(table.at(0), 0.0);
            for (int i = 1; i <= inputMax; ++i) ASSERT_GE(table.at(i), table.at(i - 1)) << i;
            EXPECT_GT(table.at(inputMax), 0.0);
            if (inputMax == 32768) {
                for (int i = 32769; i < 65536; ++i) ASSERT_EQ(table.at(i), table.at(32768)) << i;
            }
            EXPECT_EQ(table.ret, scaleOf(d));
        };
        check(Table<BlurInstSFI<1>, true, unsigned short>(255, g, gain, 16), 255, 65535.0);
        check(Table<BlurInstSFI<1>, false, unsigned short>(255, g, gain, 15), 255, 32767.0);
        check(Table<BlurInstFIL<1>, true, float>(255, g, gain, 21), 255, 65535.0);
        check(Table<BlurInstFIL<1>, false, float>(255, g, gain, 21), 255, 65535.0);
        check(Table<BlurInstFIL<1>, true, float>(32768, g, gain, 23), 32768, 65535.0);
        check(Table<BlurInstFIL<1>, false, float>(32768, g, gain, 23), 32768, 65535.0);
        check(Table<BlurInstFLL<1>, true, float>(32768, g, gain, 21), 32768, 65535.0);
        check(Table<BlurInstFLL<1>, false, float>(32768, g, gain, 19), 32768, 65535.0);
        check(Table<BlurInstHLL<1>, true, float16>(255, g, gain, 21), 255, 65504.0);
        check(Table<BlurInstHLL<1>, true, float16>(255, g, gain, 20), 255, 32767.96875);
        check(Table<BlurInstHLL<1>, false, float>(255, g, gain, 21), 255, 65504.0);
    }
}

TEST(MakeLUT, TopEntries) {
    // Power curve: 255 * q is exactly 1, so the top is the full scale itself.
    EXPECT_EQ((Table<BlurInstFIL<1>, true, float>(255, GainType::GAMMA, 2.2, 21).at(255)), 65535.0);
    EXPECT_EQ((Table<BlurInstSFI<1>, true, unsigned short>(255, GainType::GAMMA, 2.2, 16).at(255)), 65535.0);
    // Not solid: scaled to the unit range with the float nearest 1/255 or 2^-15.
    EXPECT_EQ((Table<BlurInstFIL<1>, false, float>(255, GainType::GAMMA, 2.2, 21).at(255)),
              static_cast<double>(65535.0f * kvx::inv255f));
    EXPECT_EQ((Table<BlurInstFLL<1>, false, float>(32768, GainType::EXP, 3.0, 21).at(32768)), 1.999969482421875);
    // Half tables pin the top entry to the full scale, rounded to half (32767.96875 -> 32768).
    EXPECT_EQ((Table<BlurInstHLL<1>, true, float16>(255, GainType::EXP, 3.0, 21).at(255)), 65504.0);
    EXPECT_EQ((Table<BlurInstHLL<1>, true, float16>(255, GainType::EXP, 3.0, 20).at(255)), 32768.0);
    EXPECT_EQ((Table<BlurInstHLL<1>, false, float>(255, GainType::EXP, 3.0, 21).at(255)),
              static_cast<double>(static_cast<float>(65504.0 * static_cast<double>(kvx::inv255f))));
}

// Identity curve on the 16-bit integer scale: entry i is 257 i exactly, solid or not.
TEST(MakeLUT, IdentityCurveOnIntegerScale) {
    const Table<BlurInstSFI<1>, true, unsigned short> solid(255, GainType::GAMMA, 1.0, 16);
    const Table<BlurInstSFI<1>, false, unsigned short> plain(255, GainType::GAMMA, 1.0, 16);
    for (int i = 0; i <= 255; ++i) {
        ASSERT_EQ(solid.t[i], 257 * i) << i;
        ASSERT_EQ(plain.t[i], 257 * i) << i;
    }
    EXPECT_EQ(solid.ret, 1.0 / 65535.0);
}

// Solid tables are rounded to the budget: float tables to lutBits fraction bits, half tables
// to lutBits - 16 before the half conversion (visible below 32, where half is finer than 1/32).
TEST(MakeLUT, SolidEntriesRoundToBudget) {
    const double gain = 2.2;
    const Table<BlurInstFIL<1>, true, float> fil(255, GainType::GAMMA, gain, 3);
    for (int i = 0; i <= 255; ++i) {
        const double v = std::pow(i / 255.0, gain) * 65535.0;
        ASSERT_EQ(std::fmod(fil.at(i) * 8.0, 1.0), 0.0) << i;
        ASSERT_NEAR(fil.at(i), v, 1.0 / 16 + 1.0 / 256) << i;
    }
    const struct {
        int bits;
        double d, quantum;
    } halves[] = {{21, 65504.0, 1.0 / 32}, {20, 32767.96875, 1.0 / 16}};
    for (const auto& h : halves) {
        const Table<BlurInstHLL<1>, true, float16> t(255, GainType::GAMMA, gain, h.bits);
        int small = 0;
        for (int i = 0; i < 255; ++i) {
            const double v = std::pow(i / 255.0, gain) * h.d;
            ASSERT_NEAR(t.at(i), v, h.quantum / 2 + v * std::ldexp(1.0, -11) + 1e-9) << i;
            if (v < 32.0) {
                ++small;
                ASSERT_EQ(std::fmod(t.at(i) / h.quantum, 1.0), 0.0) << i << " bits " << h.bits;
            }
        }
        EXPECT_GE(small, 8);
    }
}

// ---------------------------------------------------------------- convMulAlpha

struct MulOut {
    std::vector<double> colour[3];
    std::vector<double> alpha;
    double factor;
    bool bandOnly;  // rows outside the band and samples past the width untouched
};

// Runs one band (row 1 of three, stride wider than the row) of n pixels; the three colour
// planes get the same samples.
template <class Set, bool roundOutput, GainType gt>
MulOut runMul(const std::vector<double>& c, const std::vector<double>& a, float gain,
              const typename Set::MulAlphaLut* lut, int colBits, int alphaBits) {
    using PIX = typename Set::PIX;
    using ColT = typename Set::Col::Storage::Real;
    using AlpT = typename Set::Alp::Storage::Real;
    const int n = static_cast<int>(c.size());
    const int srcStride = (n + 3) * static_cast<int>(sizeof(PIX));
    const int dstStride = (n + 2) * 8;
    std::vector<unsigned char> src[4], dst[4];
    PIX* srcCol[3];
    ColT* dstCol[3];
    for (int p = 0; p < 4; ++p) {
        src[p].assign(3 * srcStride, 0);
        dst[p].assign(3 * dstStride, 0xA5);
        PIX* row = reinterpret_cast<PIX*>(src[p].data() + srcStride);
        for (int x = 0; x < n; ++x) row[x] = static_cast<PIX>(p < 3 ? c[x] : a[x]);
        if (p < 3) {
            srcCol[p] = reinterpret_cast<PIX*>(src[p].data());
            dstCol[p] = reinterpret_cast<ColT*>(dst[p].data());
        }
    }
    MulOut out;
    out.factor = convMulAlpha<1, Set, Set::MAX_VAL, roundOutput, gt, PIX, typename Set::MulAlphaLut>(
        srcCol, reinterpret_cast<const PIX*>(src[3].data()), srcStride, dstCol,
        reinterpret_cast<AlpT*>(dst[3].data()), dstStride, gain, lut, colBits, alphaBits, 1, 2, n);
    out.bandOnly = true;
    for (int p = 0; p < 4; ++p) {
        const size_t elem = p < 3 ? sizeof(ColT) : sizeof(AlpT);
        for (int i = 0; i < 3 * dstStride; ++i) {
            const bool inBand = i >= dstStride && i < dstStride + static_cast<int>(elem) * n;
            if (!inBand && dst[p][i] != 0xA5) out.bandOnly = false;
        }
        for (int x = 0; x < n; ++x) {
            if (p < 3)
                out.colour[p].push_back(asDouble(reinterpret_cast<ColT*>(dst[p].data() + dstStride)[x]));
            else
                out.alpha.push_back(asDouble(reinterpret_cast<AlpT*>(dst[p].data() + dstStride)[x]));
        }
    }
    return out;
}

template <template <int> class S, GainType gt>
MulOut mulOf(bool roundOutput, const std::vector<double>& c, const std::vector<double>& a, float gain,
             const typename S<1>::MulAlphaLut* lut, int colBits, int alphaBits) {
    return roundOutput ? runMul<S<1>, true, gt>(c, a, gain, lut, colBits, alphaBits)
                       : runMul<S<1>, false, gt>(c, a, gain, lut, colBits, alphaBits);
}

template <GainType gt>
MulOut mulBySet(const std::string& set, bool roundOutput, const std::vector<double>& c, const std::vector<double>& a,
                float gain, const void* lut, int colBits, int alphaBits) {
    const auto* lf = static_cast<const float*>(lut);
    if (set == "Low8")
        return mulOf<ChannelInstSetLow8, gt>(roundOutput, c, a, gain, static_cast<const unsigned short*>(lut),
                                             colBits, alphaBits);
    if (set == "Mid8") return mulOf<ChannelInstSetMid8, gt>(roundOutput, c, a, gain, lf, colBits, alphaBits);
    if (set == "Hig8") return runMul<ChannelInstSetHig8<1>, true, gt>(c, a, gain, lf, colBits, alphaBits);
    if (set == "Low16") return mulOf<ChannelInstSetLow16, gt>(roundOutput, c, a, gain, lf, colBits, alphaBits);
    if (set == "Mid16") return mulOf<ChannelInstSetMid16, gt>(roundOutput, c, a, gain, lf, colBits, alphaBits);
    if (set == "Hig16") return mulOf<ChannelInstSetHig16, gt>(roundOutput, c, a, gain, lf, colBits, alphaBits);
    if (set == "Low32") return mulOf<ChannelInstSetLow32, gt>(roundOutput, c, a, gain, lf, colBits, alphaBits);
    if (set == "Mid32") return mulOf<ChannelInstSetMid32, gt>(roundOutput, c, a, gain, lf, colBits, alphaBits);
    return mulOf<ChannelInstSetHig32, gt>(roundOutput, c, a, gain, static_cast<const double*>(lut), colBits,
                                          alphaBits);
}

struct MulCase {
    const char* set;
    bool roundOutput;
    int colBits, alphaBits;
    double c, a;
    double colour, alpha;  // alpha < 0: the input alpha, copied bit for bit
    double factor;
};

void expectMul(const MulCase& k, const MulOut& o, double tol = 0.0) {
    SCOPED_TRACE(std::string(k.set) + (k.roundOutput ? " rounded" : " unrounded") + " c=" + std::to_string(k.c) +
                 " a=" + std::to_string(k.a));
    for (int p = 0; p < 3; ++p) EXPECT_NEAR(o.colour[p][0], k.colour, tol) << "plane " << p;
    EXPECT_EQ(o.alpha[0], k.alpha < 0 ? k.a : k.alpha);
    EXPECT_EQ(o.factor, k.factor);
    EXPECT_TRUE(o.bandOnly);
}

// No curve: the colour becomes colour x alpha on each set's scale; integer alpha is copied.
TEST(ConvMulAlpha, NoCurveRowsOfEverySet) {
    const double third = kThird;
    const MulCase cases[] = {
        // white opaque: 255 * 255 * (65535 / 65025) lands on 65535; the blur gain factor undoes the scale
        {"Low8", true, 16, 8, 255, 255, 65535, -1, 255.0 / 65535},
        {"Low8", true, 16, 8, 128, 255, 32896, -1, 255.0 / 65535},
        {"Low8", true, 16, 8, 255, 0, 0, -1, 255.0 / 65535},
        {"Low8", true, 16, 8, 200, 200, 40314, -1, 255.0 / 65535},  // 40313.73 rounds
        {"Low8", false, 16, 8, 200, 200, 40313, -1, 255.0 / 65535},  // ... or truncates
        {"Low8", true, 15, 8, 255, 255, 32767, -1, 255.0 / 32767},
        {"Mid8", true, 21, 8, 255, 255, 255, -1, 1.0},
        {"Mid8", true, 21, 8, 100, 51, 20, -1, 1.0},
        {"Mid8", true, 21, 8, 7, 0, 0, -1, 1.0},
        {"Hig8", true, 21, 8, 255, 255, 65504, -1, 255.0 / 65504},
        {"Hig8", true, 21, 8, 100, 51, 5136, -1, 255.0 / 65504},  // 5137.56 -> 1/32 -> half
        {"Hig8", true, 20, 8, 255, 255, 32768, -1, 255.0 / 32767.96875},
        {"Hig8", true, 21, 8, 255, 0, 0, -1, 255.0 / 65504},
        // 16-bit: colour above the host's white is held at 32768, alpha above it is not
        {"Low16", true, 23, 16, 32768, 32768, 32768, -1, 1.0},
        {"Low16", true, 23, 16, 40000, 32768, 32768, -1, 1.0},
        {"Low16", true, 23, 16, 65535, 32768, 32768, -1, 1.0},
        {"Low16", true, 23, 16, 16384, 40000, 20000, -1, 1.0},
        {"Low16", true, 23, 16, 30000, 0, 0, -1, 1.0},
        {"Mid16", true, 21, 16, 16384, 16384, 8192, -1, 1.0},
        {"Hig16", false, 19, 16, 65535, 65535, 65535, -1, 1.0},  // white held, alpha not
        // float: colour x alpha rounded to colBits, alpha rounded to alphaBits (ties to even)
        {"Low32", true, 24, 18, third, 1, 0.3333333730697632, 1, 1.0},
        {"Low32", false, 24, 18, third, 1, third, 1, 1.0},
        {"Mid32", true, 24, 18, 0.5, third, 0.16666668653488159, 0.3333320617675781, 1.0},
        {"Low32", true, 24, 18, 5.0, 0, 0, 0, 1.0},
        {"Hig32", true, 28, 24, third, third, 0.111111119389534, 0.3333333730697632, 1.0},
        {"Hig32", false, 28, 24, third, third, third * third, 0.3333333730697632, 1.0},
    };
    for (const MulCase& k : cases)
        expectMul(k, mulBySet<GainType::NONE>(k.set, k.roundOutput, {k.c}, {k.a}, 0.0f, nullptr, k.colBits,
                                              k.alphaBits));
}

// Table forms: the table value times alpha; 16-bit colours saturate through the table.
TEST(ConvMulAlpha, TableRowsOf8And16BitSets) {
    std::vector<unsigned short> low8(256);
    makeLUT<BlurInstSFI<1>, false, unsigned short>(low8.data(), 255, GainType::GAMMA, 1.0, 16);
    std::vector<float> mid8(256), hig8(256), low16(65536);
    makeLUT<BlurInstFIL<1>, false, float>(mid8.data(), 255, GainType::GAMMA, 2.2, 21);
    makeLUT<BlurInstHLL<1>, false, float>(hig8.data(), 255, GainType::EXP, 3.0, 21);
    makeLUT<BlurInstFIL<1>, false, float>(low16.data(), 32768, GainType::EXP, 2.0, 23);

    const MulCase gammaCases[] = {
        {"Low8", true, 16, 8, 255, 255, 65535, -1, 1.0},  // no extra factor with a table
        {"Low8", true, 16, 8, 128, 255, 32896, -1, 1.0},
        {"Low8", true, 16, 8, 128, 0, 0, -1, 1.0},
        {"Mid8", true, 21, 8, 255, 255, 65535, -1, 1.0},
        {"Mid8", true, 21, 8, 255, 0, 0, -1, 1.0},
    };
    for (const MulCase& k : gammaCases) {
        const void* lut = std::string(k.set) == "Low8" ? static_cast<const void*>(low8.data()) : mid8.data();
        expectMul(k, mulBySet<GainType::GAMMA>(k.set, true, {k.c}, {k.a}, 0.0f, lut, k.colBits, k.alphaBits));
    }
    const MulCase expCases[] = {
        {"Hig8", true, 21, 8, 255, 255, 65504, -1, 1.0},
        {"Low16", true, 23, 16, 32768, 32768, 65535, -1, 1.0},
        {"Low16", true, 23, 16, 50000, 32768, 65535, -1, 1.0},
        {"Low16", true, 23, 16, 0, 32768, 0, -1, 1.0},
        {"Low16", true, 23, 16, 65535, 0, 0, -1, 1.0},
    };
    for (const MulCase& k : expCases) {
        const void* lut = std::string(k.set) == "Hig8" ? hig8.data() : low16.data();
        expectMul(k, mulBySet<GainType::EXP>(k.set, true, {k.c}, {k.a}, 0.0f, lut, k.colBits, k.alphaBits));
    }
}

// Float curves: the exponential up to 1 (1.0 itself included, and NaN and negatives), its
// quadratic continuation above: at 1.5 that is 2.25 K + C = 15.6254 (the exponential would give
// 19.09); just above 1 it meets e^g - 1.
TEST(ConvMulAlpha, FloatCurves) {
    const double em1 = std::expm1(2.0);
    const double q15 = 15.625376222593964;
    const double just = std::nextafter(1.0f, 2.0f);
    const struct {
        const char* set;
        GainType gt;
        float gain;
        double c, a, colour;
    } cases[] = {
        {"Low32", GainType::EXP, 2.0f, 1.0, 1, em1},  {"Low32", GainType::EXP, 2.0f, just, 1, em1},
        {"Low32", GainType::EXP, 2.0f, 1.5, 1, q15},  {"Mid32", GainType::EXP, 2.0f, 1.5, 0.5, q15 / 2},
        {"Low32", GainType::EXP, 2.0f, -0.5, 1, std::expm1(-1.0)},
        {"Low32", GainType::EXP, 2.0f, 1.5, 0, 0},    {"Hig32", GainType::EXP, 2.0f, 1.0, 1, em1},
        {"Hig32", GainType::EXP, 2.0f, just, 1, em1}, {"Hig32", GainType::EXP, 2.0f, 1.5, 1, q15},
        {"Low32", GainType::GAMMA, 0.5f, 0.25, 0.5, 0.25},
        {"Hig32", GainType::GAMMA, 0.5f, 0.25, 1, 0.5},
        {"Hig32", GainType::GAMMA, 2.0f, 3.0, 0.5, 4.5},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.set) + " gain type " + std::to_string(static_cast<int>(k.gt)) +
                     " c=" + std::to_string(k.c));
        const MulOut o = k.gt == GainType::EXP
                             ? mulBySet<GainType::EXP>(k.set, true, {k.c}, {k.a}, k.gain, nullptr, 24, 24)
                             : mulBySet<GainType::GAMMA>(k.set, true, {k.c}, {k.a}, k.gain, nullptr, 24, 24);
        EXPECT_NEAR(o.colour[0][0], k.colour, 2e-5);
        EXPECT_EQ(o.factor, 1.0);
        // With the exponential curve the range e^g - 1 costs integer bits: 24 - 3 fraction bits.
        const double q = k.gt == GainType::EXP ? std::ldexp(1.0, 21) : std::ldexp(1.0, 24);
        EXPECT_EQ(std::fmod(o.colour[0][0] * q, 1.0), 0.0);
    }
    // A NaN colour takes the exponential branch and leaves the conversion as 0, like a black one.
    const MulOut nan = mulBySet<GainType::EXP>("Low32", true, {std::numeric_limits<double>::quiet_NaN()}, {1.0},
                                                2.0f, nullptr, 24, 24);
    EXPECT_EQ(nan.colour[0][0], 0.0);
}

// The float sets without pixel planes convert in place (the split planes are the working
// planes), so the colours must be formed from the alpha as read, not from its rounded value:
// 2^-10 + 2^-20 rounds to 2^-10 at 18 fraction bits, which would take 2^-10 off every colour.
// In place must give what separate planes give, for every curve.
template <class Set, GainType gt>
void expectInPlaceAsSeparate(float gain) {
    SCOPED_TRACE(std::string(std::is_same_v<Set, ChannelInstSetLow32<1>> ? "Low32" : "Mid32") + " gain type " +
                 std::to_string(static_cast<int>(gt)));
    const float a0 = 0x1.0p-10f + 0x1.0p-20f;
    const float c0[3] = {0.5f, 0.25f, 1.0f};
    float col[3], alpha = a0, src[3], srcAlpha = a0, dst[3], dstAlpha = 0;
    float *pc[3], *ps[3], *pd[3];
    for (int p = 0; p < 3; ++p) {
        col[p] = src[p] = c0[p];
        pc[p] = &col[p];
        ps[p] = &src[p];
        pd[p] = &dst[p];
    }
    convMulAlpha<1, Set, 1, true, gt, float, float>(pc, &alpha, 4, pc, &alpha, 4, gain, nullptr, 24, 18, 0, 1, 1);
    convMulAlpha<1, Set, 1, true, gt, float, float>(ps, &srcAlpha, 4, pd, &dstAlpha, 4, gain, nullptr, 24, 18, 0, 1,
                                                    1);
    EXPECT_EQ(alpha, 0x1.0p-10f);
    EXPECT_EQ(dstAlpha, alpha);
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(col[p], dst[p]) << "plane " << p;
        if (gt == GainType::NONE) {
            EXPECT_EQ(col[p], c0[p] * a0) << "plane " << p;
        }
    }
}

TEST(ConvMulAlpha, InPlaceFloatSetsPremultiplyByTheAlphaAsRead) {
    expectInPlaceAsSeparate<ChannelInstSetLow32<1>, GainType::NONE>(1.0f);
    expectInPlaceAsSeparate<ChannelInstSetLow32<1>, GainType::GAMMA>(2.2f);
    expectInPlaceAsSeparate<ChannelInstSetLow32<1>, GainType::EXP>(2.0f);
    expectInPlaceAsSeparate<ChannelInstSetMid32<1>, GainType::NONE>(1.0f);
    expectInPlaceAsSeparate<ChannelInstSetMid32<1>, GainType::GAMMA>(2.2f);
    expectInPlaceAsSeparate<ChannelInstSetMid32<1>, GainType::EXP>(2.0f);
}

// ---------------------------------------------------------------- solid float curves

// Three planes of 3 rows, stride wider than the row (6 samples): the band is row 1, four samples.
template <class T>
struct Planes3 {
    static constexpr T fill = T(-9);
    std::vector<T> v[3];
    T* ptr[3];
    explicit Planes3(const std::vector<T>& row) {
        for (int p = 0; p < 3; ++p) {
            v[p].assign(3 * 6, fill);
            for (size_t x = 0; x < row.size(); ++x) v[p][6 + x] = row[x];
            ptr[p] = v[p].data();
        }
    }
    static constexpr int step = 6 * sizeof(T);
    T at(int p, int x) const { return v[p][6 + x]; }
    bool onlyBandChanged() const {
        for (int p = 0; p < 3; ++p)
            for (size_t i = 0; i < v[p].size(); ++i)
                if ((i < 6 || i >= 10) && v[p][i] != fill) return false;
        return true;
    }
};

TEST(ConvIPPGainColExp, BranchesAndRounding) {
    const float just = std::nextafter(1.0f, 2.0f);
    const std::vector<float> row = {1.0f, just, 1.5f, -0.5f};
    const double want[] = {std::expm1(2.0), std::expm1(2.0), 15.625376222593964, std::expm1(-1.0)};
    const int bits = 24;
    const double q = std::ldexp(1.0, bits - 3);  // e^2 - 1 needs 3 integer bits

    Planes3<float> f(row);
    convIPP_gainColExp<NoSIMD<float>>(f.ptr, f.step, f.ptr, f.step, 2.0f, bits, 1, 2, 4);
    Planes3<float> s(row);
    Planes3<double> d({});
    convIPP_gainColExp<NoSIMD<double>>(s.ptr, s.step, d.ptr, d.step, 2.0, bits, 1, 2, 4);
    EXPECT_TRUE(f.onlyBandChanged());
    EXPECT_TRUE(d.onlyBandChanged());
    for (int p = 0; p < 3; ++p) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_NEAR(f.at(p, x), want[x], 2e-5) << x;
            EXPECT_NEAR(d.at(p, x), want[x], 2e-6) << x;
            EXPECT_EQ(std::fmod(f.at(p, x) * q, 1.0), 0.0) << x;
            EXPECT_EQ(std::fmod(d.at(p, x) * q, 1.0), 0.0) << x;
        }
        EXPECT_GE(f.at(p, 1), f.at(p, 0));
    }
}

// Within 2^-17 of 2 the gamma curve squares; elsewhere it raises to the power. Then the result
// is rounded to `bits` fraction bits.
TEST(ConvIPPGainColGamma, SquaresNearTwoElsePowers) {
    const std::vector<float> row = {3.0f, 0.1f, 1.7f, 0.0f};
    const int bits = 20;
    const struct {
        float gain;
        bool squares;
    } cases[] = {{2.0f, true}, {2.000001f, true}, {1.999995f, true}, {2.0001f, false}, {2.2f, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.gain);
        Planes3<float> f(row), s(row);
        Planes3<double> d({});
        convIPP_gainColGamma(f.ptr, f.step, f.ptr, f.step, k.gain, bits, 1, 2, 4);
        convIPP_gainColGamma(s.ptr, s.step, d.ptr, d.step, static_cast<double>(k.gain), bits, 1, 2, 4);
        EXPECT_TRUE(f.onlyBandChanged());
        EXPECT_TRUE(d.onlyBandChanged());
        for (int p = 0; p < 3; ++p) {
            for (int x = 0; x < 4; ++x) {
                const float v = row[x];
                const float wf = k.squares ? v * v : kvx::cm::powf(v, k.gain);  // the curve math the row runs on
                const double vd = v;
                const double wd = k.squares ? vd * vd : std::pow(vd, static_cast<double>(k.gain));
                EXPECT_EQ(f.at(p, x), kvx::roundToBits(wf, bits)) << x;
                EXPECT_EQ(d.at(p, x), kvx::roundToBits(wd, bits)) << x;
            }
        }
        EXPECT_EQ(f.at(0, 0) == 9.0f, k.squares);  // 3^2.000001 would round to 9.0000099
    }
}

}  // namespace

// Shared sample types and helpers: half floats, aligned scratch vectors, the rounding to
// fraction bits, and the always-on assertion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "Korvex/pixel/FracRound.h"
#include "Korvex/base/HalfFloat.h"
#include "Korvex/base/KvAssert.h"
#include "Korvex/base/ScratchVector.h"

using HalfFloat::float16;

namespace {
uint16_t halfOf(float f) { return float16(f).bits; }
float fromBits(uint16_t b) { return float(float16::fromBits(b)); }
}  // namespace

TEST(HalfFloat, ConvertsNotableValues) {
    struct Case {
        float in;
        uint16_t bits;
    };
    const Case cases[] = {
        {0.0f, 0x0000},          {-0.0f, 0x8000},        {1.0f, 0x3c00},
        {-2.0f, 0xc000},         {255.0f, 0x5bf8},       {65504.0f, 0x7bff},
        {65519.99f, 0x7bff},     {65520.0f, 0x7c00},     {1e9f, 0x7c00},
        {std::numeric_limits<float>::infinity(), 0x7c00},
        {-std::numeric_limits<float>::infinity(), 0xfc00},
        {6.103515625e-05f, 0x0400},       // smallest normal 2^-14
        {5.9604644775390625e-08f, 0x0001},  // smallest subnormal 2^-24
        {2.98023223876953125e-08f, 0x0000},  // 2^-25: tie, to even (zero)
        {4.470348358154297e-08f, 0x0001},    // 1.5 * 2^-25 rounds up
        {8.940696716308594e-08f, 0x0002},    // 1.5 * 2^-24: tie, to even (2)
        {0.03f, 0x27ae},                     // nearest half to 0.03 is 0.029998779296875
        {1.0009765625f, 0x3c01},             // 1 + 2^-10 exact
        {1.00048828125f, 0x3c00},            // 1 + 2^-11: tie, to even (1.0)
        {1.00146484375f, 0x3c02},            // 1 + 3 * 2^-11: tie, to even (1 + 2^-9)
    };
    for (const Case& c : cases) EXPECT_EQ(halfOf(c.in), c.bits) << c.in;
    EXPECT_FLOAT_EQ(fromBits(0x27ae), 0.029998779296875f);
}

TEST(HalfFloat, NaNStaysNaN) {
    const uint16_t h = halfOf(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(h & 0x7c00, 0x7c00);
    EXPECT_NE(h & 0x03ff, 0);
    EXPECT_TRUE(std::isnan(fromBits(h)));
}

// Every half value converts to float and back to the same bits (NaNs aside), and float
// conversion is exact; every float between two halves rounds to the nearer one.
TEST(HalfFloat, RoundTripsEveryHalfAndRoundsMidpointsToEven) {
    for (uint32_t b = 0; b < 0x10000; ++b) {
        const uint16_t h = static_cast<uint16_t>(b);
        if ((h & 0x7c00) == 0x7c00 && (h & 0x3ff)) continue;
        const float f = fromBits(h);
        ASSERT_EQ(halfOf(f), h) << std::hex << b;
        if ((h & 0x7fff) >= 0x7bff) continue;
        const float next = fromBits(static_cast<uint16_t>(h + 1));
        const double mid = (double(f) + double(next)) / 2;  // exactly representable in float
        const uint16_t even = (h & 1) ? static_cast<uint16_t>(h + 1) : h;
        ASSERT_EQ(halfOf(static_cast<float>(mid)), even) << std::hex << b;
        ASSERT_EQ(halfOf(std::nextafter(static_cast<float>(mid), 0.0f * f)), h) << std::hex << b;
    }
}

TEST(ScratchVector, AlignedGrowOnlyAndNeverCleared) {
    ScratchVector v;
    resizeScratch(v, 1000);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v.data()) % 512, 0u);
    std::memset(v.data(), 7, v.size());
    const std::size_t cap = v.capacity();
    resizeScratch(v, 100);  // shrinking keeps storage and bytes
    EXPECT_EQ(v.size(), 100u);
    EXPECT_EQ(v.capacity(), cap);
    resizeScratch(v, 1000);  // regrowth inside the capacity clears nothing
    EXPECT_EQ(v[99], 7);
    EXPECT_EQ(v[100], 7);
    resizeScratch(v, cap + 1);  // past the capacity: max(2 * capacity, total)
    EXPECT_EQ(v.capacity(), 2 * cap);
    EXPECT_EQ(v[0], 7);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v.data()) % 512, 0u);
}

TEST(ScratchVector, FailedGrowthThrowsBadAllocAndKeepsVector) {
#ifdef ORVANE_SANITIZED
    GTEST_SKIP() << "the sanitizer's allocator reports an impossible size and exits instead of throwing";
#endif
    ScratchVector v;
    resizeScratch(v, 4096);
    v[5] = 42;
    const unsigned char* before = v.data();
    EXPECT_THROW(resizeScratch(v, std::size_t(1) << 60), std::bad_alloc);
    EXPECT_THROW(resizeScratch(v, std::numeric_limits<std::size_t>::max()), std::bad_alloc);
    EXPECT_EQ(v.size(), 4096u);
    EXPECT_EQ(v.data(), before);
    EXPECT_EQ(v[5], 42);
}

TEST(FracRound, RoundsToFractionBitsTiesToEven) {
    EXPECT_EQ(kvx::roundConstF(0), 8388608.0f);
    EXPECT_EQ(kvx::roundConstF(8), 32768.0f);
    EXPECT_EQ(kvx::roundConstD(0), 4503599627370496.0);
    EXPECT_EQ(kvx::roundToBits(1.3f, 2), 1.25f);
    EXPECT_EQ(kvx::roundToBits(0.375f, 2), 0.5f);   // tie to even multiple of 1/4
    EXPECT_EQ(kvx::roundToBits(0.125f, 2), 0.0f);   // tie to even: 0
    EXPECT_EQ(kvx::roundToBits(2.5f, 0), 2.0f);
    EXPECT_EQ(kvx::roundToBits(3.5f, 0), 4.0f);
    EXPECT_EQ(kvx::roundToBits(6.0f, -2), 8.0f);    // negative k rounds to multiples of 4
    EXPECT_EQ(kvx::roundToBits(0.1, 4), 0.125);
    // x >= P keeps x rounded to the precision of x + P
    EXPECT_EQ(kvx::roundToBits(3.0e7f, 2), 3.0e7f);
}

TEST(FracRound, RangeExponentIsCeilLog2) {
    EXPECT_EQ(kvx::rangeExponent(1.0f), 0);
    EXPECT_EQ(kvx::rangeExponent(2.0f), 1);
    EXPECT_EQ(kvx::rangeExponent(3.0f), 2);
    EXPECT_EQ(kvx::rangeExponent(0.5f), -1);
    EXPECT_EQ(kvx::rangeExponent(255.0f), 8);
    EXPECT_EQ(kvx::rangeExponent(32768.0f), 15);
    EXPECT_EQ(kvx::rangeExponent(0.0f), -127);
    EXPECT_EQ(kvx::fracBitsForRange(16, 255.0f), 8);
    EXPECT_EQ(kvx::fracBitsForRange(16, 1e-6f), 26);  // exponent clamped at -10
}

TEST(KvAssertDeath, PrintsExpressionFunctionFileAndLine) {
    auto fails = [] { KVX_ASSERT(1 + 1 == 3); };
    EXPECT_DEATH(fails(), "Assertion failed: \\(1 \\+ 1 == 3\\), function operator\\(\\), file .*SharedTypes_test.cpp, line [0-9]+");
}

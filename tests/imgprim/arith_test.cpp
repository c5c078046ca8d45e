// Row arithmetic of the image-primitive layer against a plain scalar loop: every element is one
// rounded operation, in place where the call is in place.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "imgprim/ImagePrimitives.h"

namespace {

// Values picked for their edge cases: both zeros for the sign, -1.5 for a power that gives NaN,
// 1e20 whose square overflows float to infinity, and 2^24, where the spacing of floats changes
// from 1 to 2.
const std::vector<float> kRowF = {0.0f, -0.0f, 1.0f, -1.5f, 3.0e-8f, 0.1f, 2.5f, 1.0e20f, 16777216.0f, 0.3333333f,
                                  std::numeric_limits<float>::infinity()};
// The same kinds of value for double: 1e200 squared overflows, and 2^53 is where the spacing
// changes from 1 to 2.
const std::vector<double> kRowD = {0.0, -0.0, 1.0, -1.5, 3.0e-17, 0.1, 2.5, 1.0e200, 9007199254740992.0,
                                   0.3333333333333333, std::numeric_limits<double>::infinity()};

// NaN does not equal itself, so it is tested as a class and its payload is not compared.
template <class T>
void expectSameBits(const std::vector<T>& got, const std::vector<T>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        if (std::isnan(want[i]))
            EXPECT_TRUE(std::isnan(got[i])) << i;
        else
            EXPECT_EQ(got[i], want[i]) << i;
        // 0.0 equals -0.0, so the sign is compared separately; this applies to NaN results too.
        EXPECT_EQ(std::signbit(got[i]), std::signbit(want[i])) << i;
    }
}

}  // namespace

TEST(Arith, ConvertWidensExactly) {
    std::vector<double> out(kRowF.size(), -7.0);
    // The length is one less than the row, so the last output element must keep its -7.
    ippsConvert_32f64f(kRowF.data(), out.data(), static_cast<int>(kRowF.size()) - 1);
    for (size_t i = 0; i + 1 < kRowF.size(); ++i) EXPECT_EQ(out[i], static_cast<double>(kRowF[i])) << i;
    EXPECT_EQ(out.back(), -7.0);  // nothing past len
}

// Pairs an in-place call on a whole row with the scalar formula for one element. Both are plain
// function pointers, so the lambdas in the tables cannot capture anything.
template <class T>
struct RowCase {
    const char* name;
    void (*run)(std::vector<T>&);
    T (*ref)(T);
};

template <class T>
void checkRowCases(const std::vector<RowCase<T>>& cases, const std::vector<T>& row) {
    for (const RowCase<T>& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<T> got = row, want = row;
        c.run(got);
        for (T& x : want) x = c.ref(x);
        expectSameBits(got, want);
    }
}

// Adding 2^23 brings small values to where the float spacing is 1, so the fraction is rounded
// away: 2.5 gives the tie 8388610.5, which goes to the even 8388610.
TEST(Arith, FloatRowOperations) {
    checkRowCases<float>(
        {
            {"Sqr", [](std::vector<float>& v) { ippsSqr_32f_I(v.data(), (int)v.size()); },
             [](float x) { return x * x; }},
            {"Powx", [](std::vector<float>& v) { ippsPowx_32f_A21(v.data(), 2.2f, v.data(), (int)v.size()); },
             [](float x) { return std::pow(x, 2.2f); }},
            {"AddC", [](std::vector<float>& v) { ippsAddC_32f_I(8388608.0f, v.data(), (int)v.size()); },
             [](float x) { return x + 8388608.0f; }},
            {"SubC", [](std::vector<float>& v) { ippsSubC_32f_I(0.75f, v.data(), (int)v.size()); },
             [](float x) { return x - 0.75f; }},
        },
        kRowF);
}

// 2^52 plays the same part for double as 2^23 does for float.
TEST(Arith, DoubleRowOperations) {
    checkRowCases<double>(
        {
            {"Sqr", [](std::vector<double>& v) { ippsSqr_64f_I(v.data(), (int)v.size()); },
             [](double x) { return x * x; }},
            {"Powx", [](std::vector<double>& v) { ippsPowx_64f_A26(v.data(), 0.45, v.data(), (int)v.size()); },
             [](double x) { return std::pow(x, 0.45); }},
            {"AddC", [](std::vector<double>& v) { ippsAddC_64f_I(4503599627370496.0, v.data(), (int)v.size()); },
             [](double x) { return x + 4503599627370496.0; }},
            {"SubC", [](std::vector<double>& v) { ippsSubC_64f_I(0.75, v.data(), (int)v.size()); },
             [](double x) { return x - 0.75; }},
        },
        kRowD);
}

// Add then subtract of P = 2^(23 - k) rounds to k fraction bits, ties to even: the pair must
// stay two separately rounded operations.
TEST(Arith, AddSubPairRoundsToFractionBits) {
    // From 2^22 up, floats are 0.5 apart, so 0.3 becomes 0.5 and 0.125 becomes 0. The sum for
    // -0.625 falls just below 2^22, where the spacing is 0.25: 4194303.375 is a tie that goes to
    // the even 4194303.5, giving -0.5.
    std::vector<float> f = {0.125f, 0.375f, 0.3f, 1.0f / 3.0f, -0.625f};
    const float P = 4194304.0f;  // 2^22: one fraction bit
    ippsAddC_32f_I(P, f.data(), (int)f.size());
    ippsSubC_32f_I(P, f.data(), (int)f.size());
    expectSameBits(f, std::vector<float>{0.0f, 0.5f, 0.5f, 0.5f, -0.5f});

    // Doubles from 2^52 up are 1 apart, so 0.75 becomes 1 while 0.25 and 1/3 become 0.
    std::vector<double> d = {0.25, 0.75, 1.0 / 3.0};
    const double Q = 4503599627370496.0;  // 2^52: integers
    ippsAddC_64f_I(Q, d.data(), (int)d.size());
    ippsSubC_64f_I(Q, d.data(), (int)d.size());
    expectSameBits(d, std::vector<double>{0.0, 1.0, 0.0});
}

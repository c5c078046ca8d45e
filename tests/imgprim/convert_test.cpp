// Conversions and palette lookups of the image-primitive layer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <vector>

#include <opencv2/core.hpp>

#include "imgprim/ImagePrimitives.h"

namespace {
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
// OpenCV keeps the row step in bytes as size_t, while the calls here take an int.
int stepOf(const cv::Mat& m) { return static_cast<int>(m.step[0]); }
}  // namespace

TEST(ImgprimConvert, WideningsMatchOpenCV) {
    cv::Mat s8(4, 300, CV_8U), s16(4, 300, CV_16U);
    cv::RNG rng(6);
    rng.fill(s8, cv::RNG::UNIFORM, 0, 256);
    rng.fill(s16, cv::RNG::UNIFORM, 0, 65536);
    // The upper bound of the random fill is exclusive, so the largest value can occur but need
    // not. It is written explicitly to make sure it is tested.
    s8.at<uint8_t>(0, 0) = 255;
    s16.at<uint16_t>(0, 0) = 65535;
    const IppiSize roi{300, 4};
    cv::Mat f8(4, 300, CV_32F), u8(4, 300, CV_16U), f16(4, 300, CV_32F);
    ippiConvert_8u32f_C1R(s8.ptr(), stepOf(s8), f8.ptr<float>(), stepOf(f8), roi);
    ippiConvert_8u16u_C1R(s8.ptr(), stepOf(s8), u8.ptr<uint16_t>(), stepOf(u8), roi);
    ippiConvert_16u32f_C1R(s16.ptr<uint16_t>(), stepOf(s16), f16.ptr<float>(), stepOf(f16), roi);
    cv::Mat w;
    s8.convertTo(w, CV_32F);
    EXPECT_EQ(cv::norm(f8, w, cv::NORM_INF), 0);
    s8.convertTo(w, CV_16U);
    EXPECT_EQ(cv::norm(u8, w, cv::NORM_INF), 0);
    s16.convertTo(w, CV_32F);
    EXPECT_EQ(cv::norm(f16, w, cv::NORM_INF), 0);
}

TEST(ImgprimConvert, NarrowingsMatchOpenCVOnFiniteValues) {
    // OpenCV's convertTo rounds to nearest even and saturates, as ours does.
    std::vector<float> v;
    // A step of 0.25 is exact in float, so no error builds up and each tie at .5 is hit exactly.
    // The range starts below 0 and ends above 65535 to reach saturation at both ends.
    for (float x = -4.0f; x < 66000.0f; x += 0.25f) v.push_back(x);
    // The matrix uses the vector's memory without copying it, so the vector must not grow or go
    // away while src is in use.
    cv::Mat src(1, static_cast<int>(v.size()), CV_32F, v.data());
    const IppiSize roi{src.cols, 1};
    cv::Mat d8(1, src.cols, CV_8U), d16(1, src.cols, CV_16U), w;
    ippiConvert_32f8u_C1R(src.ptr<float>(), stepOf(src), d8.ptr(), stepOf(d8), roi, ippRndNear);
    ippiConvert_32f16u_C1R(src.ptr<float>(), stepOf(src), d16.ptr<uint16_t>(), stepOf(d16), roi, ippRndNear);
    src.convertTo(w, CV_8U);
    EXPECT_EQ(cv::norm(d8, w, cv::NORM_INF), 0);
    src.convertTo(w, CV_16U);
    EXPECT_EQ(cv::norm(d16, w, cv::NORM_INF), 0);
}

TEST(ImgprimConvert, NarrowingsOfSpecialValues) {
    struct Case {
        float in;
        int near8, near16, zero8, zero16;
    };
    // Ties go to the even neighbour when rounding to nearest: 2.5 gives 2, 255.5 gives 256 in 16
    // bits but saturates to 255 in 8, and 65534.5 gives 65534. Rounding toward zero drops the
    // fraction, so 254.6 gives 254. NaN becomes 0 in both modes.
    const Case cases[] = {
        {kNaN, 0, 0, 0, 0},         {-kNaN, 0, 0, 0, 0},      {kInf, 255, 65535, 255, 65535},
        {-kInf, 0, 0, 0, 0},        {-0.0f, 0, 0, 0, 0},       {0.5f, 0, 0, 0, 0},
        {1.5f, 2, 2, 1, 1},         {2.5f, 2, 2, 2, 2},        {254.6f, 255, 255, 254, 254},
        {255.5f, 255, 256, 255, 255}, {65534.5f, 255, 65534, 255, 65534}, {65535.5f, 255, 65535, 255, 65535},
        {3e9f, 255, 65535, 255, 65535}, {1e-40f, 0, 0, 0, 0},  {-1e-40f, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // One element is converted; the second holds 9 to show a write past the region.
        uint8_t u8[2] = {9, 9};
        uint16_t u16[2] = {9, 9};
        ippiConvert_32f8u_C1R(&c.in, 4, u8, 1, {1, 1}, ippRndNear);
        ippiConvert_32f16u_C1R(&c.in, 4, u16, 2, {1, 1}, ippRndNear);
        EXPECT_EQ(u8[0], c.near8) << c.in;
        EXPECT_EQ(u16[0], c.near16) << c.in;
        EXPECT_EQ(u8[1], 9);
        ippiConvert_32f8u_C1R(&c.in, 4, u8, 1, {1, 1}, ippRndZero);
        ippiConvert_32f16u_C1R(&c.in, 4, u16, 2, {1, 1}, ippRndZero);
        EXPECT_EQ(u8[0], c.zero8) << c.in;
        EXPECT_EQ(u16[0], c.zero16) << c.in;
    }
}

TEST(ImgprimConvert, DoubleToFloatRoundsToNearest) {
    // 1 + 2^-24 lies halfway between two floats and goes to the even one, 1. Adding 2^-50 puts it
    // above the tie, so it rounds up to 1 + 2^-23. 1 + 3 * 2^-24 is again a tie, and there the
    // even neighbour is the upper one, 1 + 2^-22. -1e300 is beyond float's range and becomes
    // -infinity; 1e-50 becomes 0.
    const double in[] = {0.1, 1.0 + 0x1p-24, 1.0 + 0x1p-24 + 0x1p-50, 1.0 + 3 * 0x1p-24, -1e300, 1e-50, 3.0};
    const float want[] = {0.1f, 1.0f, 1.0f + 0x1p-23f, 1.0f + 0x1p-22f, -kInf, 0.0f, 3.0f};
    float out[8];
    // The eighth element lies past the length of 7 and must keep its value.
    out[7] = 5.0f;
    ippsConvert_64f32f(in, out, 7);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(out[i], want[i]) << i;
    EXPECT_EQ(out[7], 5.0f);
}

TEST(ImgprimConvert, PaletteLookupsCopyBitPatternsAlsoInPlace) {
    std::vector<uint32_t> t32(65536);
    std::vector<uint16_t> t16(65536);
    // Both multipliers are odd, so the products stay distinct modulo 2^32 and 2^16. No two entries
    // of a table are equal, and a lookup with a wrong index is sure to show.
    for (uint32_t i = 0; i < 65536; ++i) {
        t32[i] = 0x7fc00000u ^ (i * 2654435761u);  // includes NaN and denormal patterns
        t16[i] = static_cast<uint16_t>(i * 40503u);
    }
    cv::Mat s8(3, 64, CV_8U), s16(3, 64, CV_16U);
    cv::RNG rng(7);
    rng.fill(s8, cv::RNG::UNIFORM, 0, 256);
    rng.fill(s16, cv::RNG::UNIFORM, 0, 65536);
    const IppiSize roi{64, 3};
    // The 32-bit results are held as integers, because comparing them as floats would fail on NaN
    // patterns. d16 is a clone, so s16 still has the indices after the in-place lookup.
    cv::Mat d32(3, 64, CV_32S), e32(3, 64, CV_32S), d16 = s16.clone();
    // The last argument is the index width in bits; with 8, only the first 256 entries of the
    // table are used.
    ippiLUTPalette_8u32u_C1R(s8.ptr(), stepOf(s8), d32.ptr<uint32_t>(), stepOf(d32), roi, t32.data(), 8);
    ippiLUTPalette_16u32u_C1R(s16.ptr<uint16_t>(), stepOf(s16), e32.ptr<uint32_t>(), stepOf(e32), roi, t32.data(), 16);
    ippiLUTPalette_16u_C1R(d16.ptr<uint16_t>(), stepOf(d16), d16.ptr<uint16_t>(), stepOf(d16), roi, t16.data(), 16);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 64; ++x) {
            EXPECT_EQ(static_cast<uint32_t>(d32.at<int32_t>(y, x)), t32[s8.at<uint8_t>(y, x)]);
            EXPECT_EQ(static_cast<uint32_t>(e32.at<int32_t>(y, x)), t32[s16.at<uint16_t>(y, x)]);
            EXPECT_EQ(d16.at<uint16_t>(y, x), t16[s16.at<uint16_t>(y, x)]);
        }
}

TEST(ImgprimConvert, PaletteIndexKeepsOnlyItsBits) {
    // A table of 2^nBitSize entries is never read past its end.
    std::vector<uint16_t> table(256);
    // Entry i holds 1000 + i, so a result tells which index was read.
    std::iota(table.begin(), table.end(), uint16_t(1000));
    // 256 and 0x1ff have bit 8 set. Keeping the low 8 bits turns them into 0 and 255, hence 1000
    // and 1255; used whole, they would index past the 256 entries.
    const uint16_t src[4] = {0, 255, 256, 0x1ff};
    uint16_t dst[4];
    ippiLUTPalette_16u_C1R(src, 8, dst, 8, {4, 1}, table.data(), 8);
    EXPECT_EQ(dst[0], 1000);
    EXPECT_EQ(dst[1], 1255);
    EXPECT_EQ(dst[2], 1000);
    EXPECT_EQ(dst[3], 1255);
}

// Split and merge, the forward conversions of the solid path and the back conversion.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include <opencv2/core.hpp>

#include "Korvex/pixel/BlurUtlConv.h"

using HalfFloat::float16;

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Compares floats by representation: as values a NaN never equals itself, and 0.0f equals -0.0f,
// so a value check would fail on a correct NaN and miss a lost sign.
uint32_t bitsOf(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// Three or four planes of `rows` x `cols` in one buffer, rows `stride` bytes apart, filled with
// a sentinel so that writes outside the band show.
template <class T>
struct Planes {
    // In bytes, not elements. It is taken from plane 0 and holds for the others because they share
    // its size and type.
    int stride;
    std::vector<cv::Mat> mats;
    std::vector<T*> ptrs;
    Planes(int n, int rows, int cols, int type, double sentinel) {
        for (int k = 0; k < n; ++k) {
            // The three extra columns keep the sentinel, so with 256 pixels per row the cell at
            // index 256 reveals a write past the width.
            mats.emplace_back(rows, cols + 3, type, cv::Scalar(sentinel));
            // These pointers stay good while mats grows: moving a cv::Mat header to new vector
            // storage leaves the pixel buffer where it is.
            ptrs.push_back(mats.back().template ptr<T>());
        }
        stride = static_cast<int>(mats[0].step[0]);
    }
    T** data() { return ptrs.data(); }
    // A header onto the first `cols` columns that shares the pixels and leaves out the spare ones.
    cv::Mat image(int k, int cols) { return mats[static_cast<size_t>(k)].colRange(0, cols); }
};

// 256 table entries at the very end of a readable page, so that a read past entry 255 faults.
template <class T>
struct GuardedTable {
    void* map = nullptr;
    // Initialised before the constructor body runs, which needs it for both the mapping and the
    // protection.
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    T* table = nullptr;
    GuardedTable() {
        // Two pages are mapped and the second loses its access rights, so the first byte after the
        // table cannot be read. The table itself must fit in one page; 256 two-byte entries take
        // 512 bytes.
        map = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        mprotect(static_cast<char*>(map) + page, page, PROT_NONE);
        // The cast comes before the subtraction, so 256 counts entries, not bytes. Entry 255 then
        // ends exactly at the protected page.
        table = reinterpret_cast<T*>(static_cast<char*>(map) + page) - 256;
    }
    ~GuardedTable() { munmap(map, 2 * page); }
};

}  // namespace

TEST(BlurUtlConv, SplitAndMergeRoundTripABand) {
    cv::RNG rng(1);
    // Only the type of `tag` matters; its value is never used. It gives T, which must match the
    // OpenCV depth passed as `type`.
    auto roundTrip = [&](int type, auto tag) {
        using T = decltype(tag);
        cv::Mat in(9, 7, CV_MAKETYPE(type, 4));
        // The upper limit stays below 65536, so the same range fits both 16-bit and float pixels.
        rng.fill(in, cv::RNG::UNIFORM, 0, 60000);
        Planes<T> planes(4, 9, 7, CV_MAKETYPE(type, 1), 3);
        // The band is half open: rows 2 to 5 are split, and rows 0, 1, 6, 7 and 8 must keep the
        // sentinel 3.
        splitIPP(in, planes.data(), planes.stride, 2, 6);
        std::vector<cv::Mat> want;
        cv::split(in, want);
        for (int k = 0; k < 4; ++k) {
            cv::Mat got = planes.image(k, 7);
            EXPECT_EQ(cv::norm(got.rowRange(2, 6), want[static_cast<size_t>(k)].rowRange(2, 6), cv::NORM_INF), 0) << k;
            EXPECT_EQ(cv::countNonZero(got.rowRange(0, 2) != 3), 0) << "rows above the band";
            EXPECT_EQ(cv::countNonZero(got.rowRange(6, 9) != 3), 0) << "rows below the band";
        }
        cv::Mat out(9, 7, CV_MAKETYPE(type, 4), cv::Scalar::all(5));
        margeIPP(planes.data(), planes.stride, out, 2, 6, 7);
        EXPECT_EQ(cv::norm(out.rowRange(2, 6), in.rowRange(2, 6), cv::NORM_INF), 0);
        // The largest value in the rows above the band is still the 5 the image was filled with.
        EXPECT_EQ(cv::norm(out.rowRange(0, 2), cv::NORM_INF), 5);
        // A narrower merge leaves the pixels past `width` alone.
        cv::Mat narrow(9, 7, CV_MAKETYPE(type, 4), cv::Scalar::all(5));
        // This merge runs over all nine rows, but the planes hold pixels only in rows 2 to 5 and
        // the sentinel elsewhere. The comparison below is therefore cut to columns 0 to 3 of those
        // four rows.
        margeIPP(planes.data(), planes.stride, narrow, 0, 9, 4);
        EXPECT_EQ(cv::norm(narrow(cv::Rect(0, 2, 4, 4)), in(cv::Rect(0, 2, 4, 4)), cv::NORM_INF), 0);
        EXPECT_EQ(cv::norm(narrow.colRange(4, 7), cv::NORM_INF), 5);
    };
    roundTrip(CV_16U, uint16_t());
    roundTrip(CV_32F, float());
}

TEST(BlurUtlConv, WideningsAreExact) {
    cv::Mat src8(3, 256, CV_8U), src16(3, 65536, CV_16U);
    for (int x = 0; x < 256; ++x) src8.col(x).setTo(x);
    // Pixel x holds the value x, so one row runs through the whole 16-bit range and the expected
    // output is simply the column index.
    for (int x = 0; x < 65536; ++x) src16.col(x).setTo(x);
    unsigned char* s8[3] = {src8.ptr(0), src8.ptr(1), src8.ptr(2)};
    unsigned short* s16[3] = {src16.ptr<unsigned short>(0), src16.ptr<unsigned short>(1), src16.ptr<unsigned short>(2)};
    const int st8 = static_cast<int>(src8.step[0] * 3), st16 = static_cast<int>(src16.step[0] * 3);  // one row each

    Planes<float> f(3, 1, 256, CV_32F, -1);
    convIPPx<NoSIMD<float>, 255, unsigned char, float>(s8, st8, f.data(), f.stride, 0, 0, 1, 256);
    Planes<unsigned short> u(3, 1, 256, CV_16U, 7);
    convIPPx<NoSIMD<float>, 255, unsigned char, unsigned short>(s8, st8, u.data(), u.stride, 0, 0, 1, 256);
    // The CV_16U matrix is just two-byte storage for the halves, so the sentinel 7 is a raw bit
    // pattern and is checked through `bits`.
    Planes<float16> h(3, 1, 256, CV_16U, 7);
    // Half floats hold integers exactly up to 2048, so 0 to 255 must arrive without rounding.
    convIPPx<NoSIMD<float>, 255, unsigned char, float16>(s8, st8, h.data(), h.stride, 0, 0, 1, 256);
    // Float has 24 significant bits, enough for any 16-bit integer. Values above 32768 are
    // expected unchanged too, neither scaled nor clamped.
    Planes<float> g(3, 1, 65536, CV_32F, -1);
    convIPPx<NoSIMD<float>, 32768, unsigned short, float>(s16, st16, g.data(), g.stride, 0, 0, 1, 65536);
    for (int k = 0; k < 3; ++k) {
        for (int x = 0; x < 256; ++x) {
            EXPECT_EQ(f.ptrs[k][x], static_cast<float>(x));
            EXPECT_EQ(u.ptrs[k][x], x);
            EXPECT_EQ(float(h.ptrs[k][x]), static_cast<float>(x));
        }
        // ASSERT leaves the test at the first mismatch instead of printing up to 65536 failures
        // per plane.
        for (int x = 0; x < 65536; ++x) ASSERT_EQ(g.ptrs[k][x], static_cast<float>(x));
        EXPECT_EQ(f.ptrs[k][256], -1.0f);
        EXPECT_EQ(h.ptrs[k][256].bits, 7);
    }
}

TEST(BlurUtlConv, TableLookupsCopyBitPatterns) {
    // Entries include a NaN payload and a negative zero, which any arithmetic would disturb.
    std::vector<float> lut(65536);
    for (size_t i = 0; i < lut.size(); ++i) {
        // The exponent bits are those of 1.0 and the product fills the 23 bits below, so entries
        // lie in [1, 2): entry 0 is 1.0, entry 1 about 1.4334. The multiplier is odd, so no two
        // entries are equal before the special ones are planted, and a wrong index shows.
        const uint32_t b = 0x3f800000u + static_cast<uint32_t>(i) * 2654435761u % 0x00800000u;
        std::memcpy(&lut[i], &b, 4);
    }
    const uint32_t nanBits = 0x7fc12345u, negZero = 0x80000000u;
    std::memcpy(&lut[3], &nanBits, 4);
    std::memcpy(&lut[255], &negZero, 4);
    std::memcpy(&lut[65535], &nanBits, 4);

    cv::Mat src8(6, 5, CV_8U), src16(6, 5, CV_16U);
    cv::RNG rng(2);
    rng.fill(src8, cv::RNG::UNIFORM, 0, 256);
    rng.fill(src16, cv::RNG::UNIFORM, 0, 65536);
    // Random pixels might miss the special entries, so they are planted. Row 3 is row 1 of plane 1
    // and row 4 is row 0 of plane 2; the 3 selects the NaN and the 255 the negative zero.
    src8.at<uint8_t>(3, 1) = 3;
    src8.at<uint8_t>(4, 4) = 255;
    src16.at<uint16_t>(3, 2) = 65535;
    // Three colour planes as row pairs of one matrix: plane k is rows 2k, 2k + 1.
    unsigned char* s8[3] = {src8.ptr(0), src8.ptr(2), src8.ptr(4)};
    unsigned short* s16[3] = {src16.ptr<unsigned short>(0), src16.ptr<unsigned short>(2), src16.ptr<unsigned short>(4)};
    Planes<float> d8(3, 2, 5, CV_32F, 0), d16(3, 2, 5, CV_32F, 0);
    // The source step is one matrix row, because the two rows of a plane are neighbours in the
    // matrix.
    convIPP_LUT(s8, static_cast<int>(src8.step[0]), d8.data(), d8.stride, lut.data(), 0, 2, 5);
    convIPP_LUT(s16, static_cast<int>(src16.step[0]), d16.data(), d16.stride, lut.data(), 0, 2, 5);
    for (int k = 0; k < 3; ++k)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 5; ++x) {
                EXPECT_EQ(bitsOf(d8.mats[k].at<float>(y, x)), bitsOf(lut[src8.at<uint8_t>(2 * k + y, x)]));
                EXPECT_EQ(bitsOf(d16.mats[k].at<float>(y, x)), bitsOf(lut[src16.at<uint16_t>(2 * k + y, x)]));
            }
}

TEST(BlurUtlConv, HalfTableLookupReadsOnlyTheFirst256Entries) {
    cv::Mat src(3, 256, CV_8U);
    // Pixels run downwards, so x = 0 looks up entry 255, the one next to the protected page, and
    // pixel x expects entry 255 - x. All 256 entries are used.
    for (int x = 0; x < 256; ++x) src.col(x).setTo(255 - x);
    unsigned char* s[3] = {src.ptr(0), src.ptr(1), src.ptr(2)};
    const int step = static_cast<int>(src.step[0] * 3);
    {
        GuardedTable<float16> t;
        // The steps of 0.25 up to 63.75 are exact in half precision, so the entries are distinct.
        for (int i = 0; i < 256; ++i) t.table[i] = float16(static_cast<float>(i) * 0.25f);
        t.table[0] = float16::fromBits(0x7e01);  // a NaN pattern comes through untouched
        Planes<float16> d(3, 1, 256, CV_16U, 9);
        convIPP_LUT_Half<float16>(s, step, d.data(), d.stride, t.table, 0, 1, 256);
        for (int k = 0; k < 3; ++k) {
            for (int x = 0; x < 256; ++x) EXPECT_EQ(d.ptrs[k][x].bits, t.table[255 - x].bits);
            EXPECT_EQ(d.ptrs[k][256].bits, 9);
        }
    }
    {
        GuardedTable<unsigned short> t;
        // Runs from 65535 at entry 0 down to 0 at entry 255, since 257 * 255 = 65535, using the
        // full 16-bit range.
        for (int i = 0; i < 256; ++i) t.table[i] = static_cast<unsigned short>(65535 - 257 * i);
        Planes<unsigned short> d(3, 1, 256, CV_16U, 9);
        convIPP_LUT_Half<unsigned short>(s, step, d.data(), d.stride, t.table, 0, 1, 256);
        for (int k = 0; k < 3; ++k)
            for (int x = 0; x < 256; ++x) EXPECT_EQ(d.ptrs[k][x], t.table[255 - x]);
    }
}

TEST(BlurUtlConv, RoundingToFractionBits) {
    struct Case {
        float in;
        int bits;
        float want;
    };
    // The result is the nearest multiple of 2^-bits. 0.375 with 2 bits is 1.5 quarters and goes to
    // 2, giving 0.5; 0.625 is 2.5 quarters and also goes to 2. Negative bits round to coarser
    // steps: 13 with -2 is 3.25 fours, giving 12.
    const Case cases[] = {
        {0.3f, 2, 0.25f}, {0.375f, 2, 0.5f}, {0.625f, 2, 0.5f},  // ties to even
        {2.5f, 0, 2.0f},  {3.5f, 0, 4.0f},   {13.0f, -2, 12.0f},
        {-0.3f, 2, -0.25f}, {1.0f / 3.0f, 10, 341.0f / 1024.0f},
    };
    Planes<float> f(3, 3, 8, CV_32F, 0), other(3, 3, 8, CV_32F, 42);
    Planes<double> d(3, 3, 8, CV_64F, 42);
    for (const Case& c : cases) {
        // The whole plane is refilled because the previous case left row 1 rounded in place.
        for (int k = 0; k < 3; ++k) f.mats[k].setTo(c.in);
        // Runs before the float form, while row 1 still holds the raw input. In the other order it
        // would receive values already rounded, and its own rounding would go unchecked.
        convIPP<NoSIMD<double>>(f.data(), f.stride, d.data(), d.stride, c.bits, 1, 2, 8);
        // The float form rounds its source planes in place, so the result is looked for in `f`,
        // while `other` must keep its 42.
        convIPP<NoSIMD<float>>(f.data(), f.stride, other.data(), other.stride, c.bits, 1, 2, 8);
        cv::Mat mask(3, 8, CV_32F, cv::Scalar(c.in)), maskOut(3, 8, CV_32F, cv::Scalar(42));
        convChFloatMask<NoSIMD<float>>(mask.ptr<float>(), static_cast<int>(mask.step[0]), maskOut.ptr<float>(),
                                       static_cast<int>(maskOut.step[0]), c.bits, 1, 2, 8);
        for (int x = 0; x < 8; ++x) {
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(f.mats[k].at<float>(1, x), c.want) << c.in << " bits " << c.bits;
                EXPECT_EQ(f.mats[k].at<float>(0, x), c.in);
                EXPECT_EQ(d.mats[k].at<double>(1, x), static_cast<double>(c.want));
                EXPECT_EQ(d.mats[k].at<double>(0, x), 42.0);
                EXPECT_EQ(other.mats[k].at<float>(1, x), 42.0f) << "float form must not write dst";
            }
            // Larger inputs are left out because the mask conversion limits magnitude to 1: 2.5
            // would give 1, not the 2 expected from plain rounding.
            if (std::fabs(c.in) <= 1) {
                EXPECT_EQ(maskOut.at<float>(1, x), c.want);
            }
            EXPECT_EQ(maskOut.at<float>(2, x), 42.0f);
        }
    }
    // Alpha beyond opaque is held at magnitude 1 and NaN becomes 0, before the rounding.
    for (float a : {2.5f, -7.0f, kNaN}) {
        cv::Mat mask(1, 4, CV_32F, cv::Scalar(a)), maskOut(1, 4, CV_32F);
        convChFloatMask<NoSIMD<float>>(mask.ptr<float>(), static_cast<int>(mask.step[0]), maskOut.ptr<float>(),
                                       static_cast<int>(maskOut.step[0]), 2, 0, 1, 4);
        // `a == a` is false only for NaN, so 2.5 expects 1, -7 expects -1 and NaN expects 0.
        EXPECT_EQ(maskOut.at<float>(0, 3), a == a ? std::copysign(1.0f, a) : 0.0f) << a;
    }
    // The double form rounds in double precision: 1/3 keeps 40 fraction bits.
    for (int k = 0; k < 3; ++k) f.mats[k].setTo(1.0f / 3.0f);
    convIPP<NoSIMD<double>>(f.data(), f.stride, d.data(), d.stride, 40, 0, 1, 8);
    // The float nearest 1/3 is 11184811 * 2^-25, so 40 fraction bits hold it whole and the
    // expected value is the input widened to double.
    EXPECT_EQ(d.mats[0].at<double>(0, 0), std::nearbyint(static_cast<double>(1.0f / 3.0f) * 0x1p40) * 0x1p-40);
}

namespace {

// Puts the same n values in four blurred planes, converts one row back and hands plane 0 to the
// caller. `out` must have room for n pixels.
template <class PIX, int MODE>
void backConvert(const float* values, int n, int offset, PIX* out) {
    std::vector<cv::Mat> blurred;
    for (int k = 0; k < 4; ++k) {
        // The image starts `offset` rows and columns into the blurred plane, and everything around
        // it is NaN. A read from the wrong place converts to 0 and so differs wherever a nonzero
        // pixel is expected.
        blurred.emplace_back(2 + offset, n + offset + 1, CV_32F, cv::Scalar(kNaN));
        for (int x = 0; x < n; ++x) blurred[k].at<float>(1 + offset, x + offset) = values[x];
    }
    Planes<PIX> dst(4, 2, n, CV_MAKETYPE(cv::DataType<PIX>::depth, 1), 77);
    // Only destination row 1 is converted, which reads blurred row 1 + offset; destination row 0
    // must keep 77.
    deconv<float, float, PIX, MODE>(blurred.data(), offset, dst.data(), dst.stride, 1, 2, n);
    for (int k = 0; k < 4; ++k) {
        for (int x = 0; x < n; ++x) {
            EXPECT_EQ(dst.mats[k].template at<PIX>(0, x), 77) << "row outside the band";
            // The planes had equal input, so they must agree whichever one MODE selects. That is
            // why returning plane 0 is enough.
            EXPECT_EQ(dst.mats[k].template at<PIX>(1, x), dst.mats[0].template at<PIX>(1, x)) << "plane " << k;
        }
        EXPECT_EQ(dst.mats[k].template at<PIX>(1, n), 77);
    }
    for (int x = 0; x < n; ++x) out[x] = dst.mats[0].template at<PIX>(1, x);
}

}  // namespace

TEST(BlurUtlConv, BackConversionRoundsAndSaturates) {
    struct Case {
        float in;
        int want8, want16;
    };
    // Ties go to the even integer: 127.5 and 128.5 both give 128, and 65534.5 gives 65534. Results
    // outside the pixel range are held at its ends, infinities included, and NaN becomes 0.
    const Case cases[] = {
        {127.4f, 127, 127},   {128.6f, 129, 129},     {127.5f, 128, 128},  {128.5f, 128, 128},
        {300.0f, 255, 300},   {-3.0f, 0, 0},          {-0.4f, 0, 0},       {0.5f, 0, 0},
        {254.5f, 254, 254},   {255.4f, 255, 255},     {32768.0f, 255, 32768}, {65534.5f, 255, 65534},
        {65535.4f, 255, 65535}, {70000.0f, 255, 65535}, {1e30f, 255, 65535},
        {kNaN, 0, 0},         {kInf, 255, 65535},     {-kInf, 0, 0},
    };
    const int n = static_cast<int>(sizeof(cases) / sizeof(cases[0]));
    std::vector<float> in;
    for (const Case& c : cases) in.push_back(c.in);
    // Offset 0 has no border before the image; offset 3 shows that source rows and columns are
    // both shifted.
    for (int offset : {0, 3}) {
        SCOPED_TRACE(offset);
        std::vector<unsigned char> o8(n), o8b(n);
        std::vector<unsigned short> o16(n);
        backConvert<unsigned char, 0>(in.data(), n, offset, o8.data());
        backConvert<unsigned char, 3>(in.data(), n, offset, o8b.data());
        backConvert<unsigned short, 3>(in.data(), n, offset, o16.data());
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(o8[i], cases[i].want8) << cases[i].in;
            EXPECT_EQ(o8b[i], cases[i].want8) << cases[i].in;
            EXPECT_EQ(o16[i], cases[i].want16) << cases[i].in;
        }
    }
}

TEST(BlurUtlConv, BackConversionOfFloatPixelsCopiesAlphaAndNarrowsColours) {
    // 0.1 and 1/3 need rounding to float, 0.5 + 2^-30 falls back to 0.5, and 1e300 exceeds the
    // float range and narrows to infinity.
    const double colours[] = {0.1, 1.0 / 3.0, -2.5, 1e300, 0.5 + 0x1p-30};
    const float alphas[] = {0.1f, 1.0f / 3.0f, 0.0f, kNaN, 1.0f};
    const int n = 5, offset = 2;
    // The mode arrives as a type, so its value is a compile-time constant and can serve as a
    // template argument of deconv.
    auto run = [&](auto mode) {
        constexpr int MODE = decltype(mode)::value;
        std::vector<cv::Mat> blurred;
        for (int k = 0; k < 4; ++k) {
            // The plane with index MODE is alpha and is stored as float, the other three as
            // double. The element type given to `at` below has to follow the same choice.
            blurred.emplace_back(1 + offset, n + offset, k == MODE ? CV_32F : CV_64F, cv::Scalar(-1));
            for (int x = 0; x < n; ++x) {
                if (k == MODE) blurred[k].at<float>(offset, x + offset) = alphas[x];
                else blurred[k].at<double>(offset, x + offset) = colours[x] * (k + 1);
            }
        }
        Planes<float> dst(4, 1, n, CV_32F, 77);
        deconv<double, float, float, MODE>(blurred.data(), offset, dst.data(), dst.stride, 0, 1, n);
        for (int k = 0; k < 4; ++k)
            for (int x = 0; x < n; ++x) {
                const float got = dst.mats[k].at<float>(0, x);
                // Alpha must be a plain copy, NaN included, hence the comparison by bits. Colours
                // carry the factor k + 1, so swapped planes would not match.
                if (k == MODE) EXPECT_EQ(bitsOf(got), bitsOf(alphas[x])) << "MODE " << MODE;
                else EXPECT_EQ(got, static_cast<float>(colours[x] * (k + 1))) << "MODE " << MODE << " plane " << k;
            }
    };
    // Alpha is tried as the first plane and then as the last, which moves the three double planes
    // from 1 to 3 to 0 to 2.
    run(std::integral_constant<int, 0>());
    run(std::integral_constant<int, 3>());
}

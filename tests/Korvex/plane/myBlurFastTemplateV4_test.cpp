// Plane blur: every code and kernel against a brute-force weighted sum over the polygons of
// radii c and c - 1, the scratch layout, the output scale and shift, and the per-code arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "Korvex/plane/myBlurFastTemplateV4.h"
#include "PolygonKernelsIndicator.h"

using HalfFloat::float16;

namespace {

template <template <int> class BI, int FB>
struct Code {
    using Inst = BI<1>;
    static constexpr int fracBits = FB;
};

template <class Inst>
constexpr bool kTruncates = std::is_same_v<Inst, BlurInstFIL<1>> || std::is_same_v<Inst, BlurInstFLL<1>> ||
                            std::is_same_v<Inst, BlurInstHLL<1>>;

// A sample as the test sees it: its exact value as a double.
template <class S>
double valueOf(S s) {
    if constexpr (std::is_same_v<S, float16>) {
        return static_cast<float>(s);
    } else {
        return static_cast<double>(s);
    }
}

// What one sample adds through a delta of weight w: the exact product for the exact codes, the
// product truncated toward zero for the truncating ones (half samples with weights times 32).
template <class Inst>
double contribution(typename Inst::sReal s, double w) {
    using T = typename Inst::Weight;
    if constexpr (std::is_same_v<Inst, BlurInstHLL<1>>) {
        return std::trunc(static_cast<double>(static_cast<float>(s) * static_cast<float>(w * 32)));
    } else if constexpr (kTruncates<Inst>) {
        return std::trunc(static_cast<double>(static_cast<float>(s) * static_cast<float>(w)));
    } else {
        return valueOf(s) * static_cast<double>(static_cast<T>(w));
    }
}

enum class Fill { Random, Spike, Signed };

// Samples within each code's exact range: whole 8- and 16-bit values, floats with fractions for
// the truncating codes, multiples of 1/8 for the floating codes. Signed: the truncating codes'
// samples take either sign (negative in every fourth row, so large ones of one sign meet in a
// pass), and the float ones a magnitude that changes from row to row, up to 2^(30 - fracBits)
// where the lines are 64-bit (products of up to 2^30: past the narrow limit, still within 32
// bits one by one), so rows on both sides of the narrow limit meet in one pass.
template <class Inst>
cv::Mat makePlane(int rows, int cols, Fill fill, std::mt19937& rng, int fracBits = 0) {
    using S = typename Inst::sReal;
    cv::Mat m(rows, cols, getDepthFromType<S>(), cv::Scalar(0));
    const int top = std::is_same_v<typename Inst::Line, int64_t> ? 30 - fracBits : 12;
    int y = 0;
    auto signedDraw = [&]() -> S {
        const double sign = y % 4 == 1 && rng() % 2 ? -1.0 : 1.0;
        if constexpr (std::is_same_v<S, float16>) {
            return float16::fromBits(static_cast<uint16_t>(rng() % 0x7c00 | (sign < 0 ? 0x8000 : 0)));
        } else {
            const int e = y % 2 ? top : 4 + (y * 7) % (top - 3);  // 2^4 .. 2^top
            return static_cast<S>(sign * std::ldexp(static_cast<double>(rng() % (1u << 20)), e - 20));
        }
    };
    auto draw = [&]() -> S {
        if constexpr (kTruncates<Inst>) {
            if (fill == Fill::Signed) return signedDraw();
        }
        if constexpr (std::is_same_v<S, unsigned char>) {
            return static_cast<S>(rng() % 256);
        } else if constexpr (std::is_same_v<S, unsigned short>) {
            return static_cast<S>(rng() % 65536);
        } else if constexpr (std::is_same_v<S, float16>) {
            // Any finite non-negative half, small ones included.
            return float16::fromBits(static_cast<uint16_t>(rng() % 0x7c00));
        } else if constexpr (kTruncates<Inst>) {
            return static_cast<S>(std::ldexp(static_cast<double>(rng() % (1u << 24)), -8));  // 0 .. 65536
        } else {
            return static_cast<S>((rng() % 2048) / 8.0);
        }
    };
    if (fill != Fill::Spike) {
        for (y = 0; y < rows; ++y)
            for (int x = 0; x < cols; ++x) m.at<S>(y, x) = draw();
    } else {
        S s = draw();
        while (valueOf(s) == 0) s = draw();
        m.at<S>(rows / 2, cols / 3) = s;
    }
    return m;
}

struct Cells {
    std::vector<std::pair<int, int>> even, odd;  // (y, x): half rows 2y and 2y + 1 for the hexagon
};

template <class Kernel>
Cells cellsOf(int r) {
    Cells out;
    if (r < 0) return out;
    const ktest::Field f = ktest::indicator<Kernel>(r);
    const bool hex = std::is_same_v<Kernel, Kernel6gonNeo>;
    for (int y = f.y0; y < f.y0 + f.h; ++y)
        for (int x = f.x0; x < f.x0 + f.w; ++x) {
            if (!f.at(y, x)) continue;
            if (!hex) {
                out.even.emplace_back(y, x);
            } else if (y % 2 == 0) {
                out.even.emplace_back(y / 2, x);
            } else {
                out.odd.emplace_back((y - 1) / 2, x);
            }
        }
    return out;
}

// The expected plane: brute-force sums per output pixel, then the row output of the code.
template <class Inst, class Kernel, int fracBits>
cv::Mat reference(const cv::Mat& in, float radius, bool expand, double gain) {
    using S = typename Inst::sReal;
    using T = typename Inst::Weight;
    using Ops = kvx::BlurOps<Inst>;
    using Out = typename Inst::Out;
    const bool hex = std::is_same_v<Kernel, Kernel6gonNeo>;
    const int c = kvx::frameIntRadius(radius);
    const int64_t Y = kvx::radiusFraction<T, fracBits>(c, radius);
    const double w1 = static_cast<double>((1 << fracBits) - Y), w2 = static_cast<double>(Y);
    const Cells big = cellsOf<Kernel>(c), small = cellsOf<Kernel>(c - 1);
    double total;
    {
        std::array<DeltaMap<T>, 7> m;
        total = ktest::fill<Kernel, T>(m, c, static_cast<T>(w1)) + ktest::fill<Kernel, T>(m, c - 1, static_cast<T>(w2));
    }
    const kvx::OutputScale<Ops> os = kvx::makeOutputScale<Ops>(gain, total, hex ? 2 : 1);
    const int g = expand ? c : 0;
    // The 16-gon's plus at c = 1 shares its centre deltas with the single pixel: the centre
    // sample passes through the merged weight w2 - w1 and twice through w1.
    const bool mergedCentre = std::is_same_v<Kernel, Kernel16gonNeo> && c == 1;
    auto sumOver = [&](const std::vector<std::pair<int, int>>& cells, double w, int o, int j, bool centreFix) {
        double acc = 0;
        for (const auto& [y, x] : cells) {
            const int sy = o - g - y, sx = j - g - x;
            if (sy < 0 || sy >= in.rows || sx < 0 || sx >= in.cols) continue;
            const S s = in.at<S>(sy, sx);
            if (centreFix && y == 0 && x == 0) {
                // Together with the plus's own centre term: 2 x trunc(s w1) + trunc(s (w2 - w1)).
                acc += contribution<Inst>(s, w1) + contribution<Inst>(s, w2 - w1);
                continue;
            }
            acc += contribution<Inst>(s, w);
        }
        return acc;
    };
    auto columnValue = [&](bool odd, int o, int j) {
        const auto& b = odd ? big.odd : big.even;
        const auto& s = odd ? small.odd : small.even;
        return sumOver(b, w1, o, j, false) + sumOver(s, w2, o, j, mergedCentre);
    };
    auto convert = [&](double v) -> Out {
        if constexpr (Ops::kind == kvx::ColumnKind::Int64) {
            return static_cast<float>(static_cast<uint64_t>(static_cast<int64_t>(v)));
        } else if constexpr (Ops::kind == kvx::ColumnKind::Int32) {
            return static_cast<float>(static_cast<int32_t>(v));
        } else {
            return static_cast<Out>(static_cast<typename Inst::Column>(v));
        }
    };
    cv::Mat out(in.rows + 2 * g, in.cols + 2 * g, std::is_same_v<Out, double> ? CV_64F : CV_32F);
    for (int o = 0; o < out.rows; ++o)
        for (int j = 0; j < out.cols; ++j) {
            const double A = columnValue(false, o, j), B = hex ? columnValue(true, o, j) : 0;
            Out r;
            if (os.shift > 0) {
                const uint64_t sum = static_cast<uint64_t>(static_cast<int64_t>(A + B));
                r = static_cast<float>(static_cast<uint32_t>(sum >> os.shift)) * os.scale;
            } else if (hex) {
                r = (convert(A) + convert(B)) * os.scale;
            } else {
                r = convert(A) * os.scale;
            }
            out.at<Out>(o, j) = r;
        }
    return out;
}

template <class Out>
::testing::AssertionResult samePlanes(const cv::Mat& got, const cv::Mat& want, double tol) {
    if (got.size() != want.size() || got.type() != want.type())
        return ::testing::AssertionFailure() << "size/type " << got.size() << " vs " << want.size();
    for (int y = 0; y < got.rows; ++y)
        for (int x = 0; x < got.cols; ++x) {
            const double a = got.at<Out>(y, x), b = want.at<Out>(y, x);
            if (!(std::fabs(a - b) <= tol))
                return ::testing::AssertionFailure() << "at (" << y << ", " << x << "): " << a << " vs " << b;
        }
    return ::testing::AssertionSuccess();
}

template <class C>
class BlurCodes : public ::testing::Test {};
using AllCodes = ::testing::Types<Code<BlurInstCIL, 3>, Code<BlurInstCIL, 5>, Code<BlurInstFIL, 1>,
                                  Code<BlurInstFIL, 3>, Code<BlurInstFLL, 3>, Code<BlurInstFLL, 5>,
                                  Code<BlurInstHLL, 5>, Code<BlurInstSFI, 1>, Code<BlurInstSFI, 2>,
                                  Code<BlurInstSLL, 3>, Code<BlurInstSLL, 5>, Code<BlurInstCFF, 2>,
                                  Code<BlurInstFFD, 3>, Code<BlurInstFDD, 3>, Code<BlurInstFDD, 5>,
                                  Code<BlurInstDDD, 5>>;
TYPED_TEST_SUITE(BlurCodes, AllCodes);

template <class C, class Kernel>
void expectMatchesReference(const std::vector<float>& radii, int rows, int cols, Fill fill) {
    using Inst = typename C::Inst;
    std::mt19937 rng(1234);
    ScratchVector buf;
    for (float radius : radii)
        for (bool expand : {false, true}) {
            const double gain = expand ? 0.7 : 1.0;
            const cv::Mat in = makePlane<Inst>(rows, cols, fill, rng, C::fracBits);
            SCOPED_TRACE(std::string("kernel ") + typeid(Kernel).name() + " radius " + std::to_string(radius) +
                         (expand ? " expand" : ""));
            const cv::Mat got = myBlurFastTemplate4<Inst, Kernel, C::fracBits>(in, radius, buf, expand, gain);
            const cv::Mat want = reference<Inst, Kernel, C::fracBits>(in, radius, expand, gain);
            EXPECT_TRUE(samePlanes<typename Inst::Out>(got, want, 0.0));
        }
}

}  // namespace

// Within each code's exact range every output sample is the code's row output of the exact
// (or exactly truncated) weighted sum, bit for bit, for integer, fractional and zero radii.
TYPED_TEST(BlurCodes, MatchesBruteForceSumOverThePolygons) {
    const std::vector<float> radii{0.0f, 0.375f, 1.0f, 1.5f, 2.0f, 2.6171875f, 3.3f, 5.0f};
    expectMatchesReference<TypeParam, Kernel6gonNeo>(radii, 11, 13, Fill::Random);
    expectMatchesReference<TypeParam, Kernel8gonNeo>(radii, 11, 13, Fill::Random);
    expectMatchesReference<TypeParam, Kernel12gonNeo>(radii, 11, 13, Fill::Random);
    expectMatchesReference<TypeParam, Kernel16gonNeo>(radii, 11, 13, Fill::Random);
}

// One non-zero sample: exactly zero wherever no polygon covers it, in every later row too,
// so no residue of a truncation or a rounding stays in the running sums.
TYPED_TEST(BlurCodes, SingleSampleLeavesNoResidue) {
    const std::vector<float> radii{0.625f, 1.25f, 4.0f, 6.5f};
    expectMatchesReference<TypeParam, Kernel6gonNeo>(radii, 17, 19, Fill::Spike);
    expectMatchesReference<TypeParam, Kernel8gonNeo>(radii, 17, 19, Fill::Spike);
    expectMatchesReference<TypeParam, Kernel12gonNeo>(radii, 17, 19, Fill::Spike);
    expectMatchesReference<TypeParam, Kernel16gonNeo>(radii, 17, 19, Fill::Spike);
}

// Rows long enough for many whole vectors and a tail; for the truncating codes samples of either
// sign (negative column values, which the signed 32-bit conversion cannot take) and rows on
// both sides of the narrow limit.
TYPED_TEST(BlurCodes, LongRowsAndSignedSamples) {
    const std::vector<float> radii{1.5f, 4.25f};
    expectMatchesReference<TypeParam, Kernel6gonNeo>(radii, 9, 53, Fill::Signed);
    expectMatchesReference<TypeParam, Kernel8gonNeo>(radii, 9, 53, Fill::Signed);
    expectMatchesReference<TypeParam, Kernel12gonNeo>(radii, 9, 53, Fill::Signed);
    expectMatchesReference<TypeParam, Kernel16gonNeo>(radii, 9, 53, Fill::Signed);
}

// Radii whose bound passes 2^31, so the 64-bit column codes shift before converting.
TYPED_TEST(BlurCodes, LargeRadiusWithColumnShift) {
    const std::vector<float> radii{20.5f};
    expectMatchesReference<TypeParam, Kernel6gonNeo>(radii, 6, 9, Fill::Random);
    expectMatchesReference<TypeParam, Kernel8gonNeo>(radii, 6, 9, Fill::Random);
    expectMatchesReference<TypeParam, Kernel16gonNeo>(radii, 6, 9, Fill::Random);
}

// Radius 0 with gain 1: the exact codes return their samples unchanged; the truncating ones
// return them truncated to the radius grid, trunc(2^fracBits s) / 2^fracBits (half samples on a
// grid 32 times finer).
TYPED_TEST(BlurCodes, RadiusZeroReturnsTheSamples) {
    using Inst = typename TypeParam::Inst;
    using Out = typename Inst::Out;
    std::mt19937 rng(7);
    const cv::Mat in = makePlane<Inst>(5, 7, Fill::Random, rng);
    ScratchVector buf;
    const cv::Mat got = myBlurFastTemplate4<Inst, Kernel12gonNeo, TypeParam::fracBits>(in, 0.0f, buf, true, 1.0);
    ASSERT_EQ(got.size(), in.size());
    const double grid = std::ldexp(kvx::BlurOps<Inst>::weightFactor, TypeParam::fracBits);
    for (int y = 0; y < in.rows; ++y)
        for (int x = 0; x < in.cols; ++x) {
            const double s = valueOf(in.at<typename Inst::sReal>(y, x));
            const double want = kTruncates<Inst> ? std::trunc(s * grid) / grid : s;
            ASSERT_EQ(got.at<Out>(y, x), static_cast<Out>(want)) << y << "," << x;
        }
}

// Arbitrary floats leave the exact range of the floating codes: the sums round, but stay
// within a few units of the last place of the running sums.
TEST(BlurRounding, FloatingCodesStayCloseOffTheExactRange) {
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    cv::Mat f(12, 15, CV_32F), d;
    for (int y = 0; y < f.rows; ++y)
        for (int x = 0; x < f.cols; ++x) f.at<float>(y, x) = u(rng);
    f.convertTo(d, CV_64F);
    ScratchVector buf;
    auto exact = [&](auto kernelTag, float radius) {
        using K = decltype(kernelTag);
        cv::Mat r = myBlurFastTemplate4<BlurInstDDD<1>, K, 5>(d, radius, buf, true, 1.0);
        return cv::Mat(r.clone());
    };
    // Multiples of 1/8, so fraction bits 3 and 5 blend the same two polygons alike.
    for (float radius : {1.625f, 4.0f}) {
        auto check = [&](auto kernelTag) {
            using K = decltype(kernelTag);
            const cv::Mat ref = exact(K{}, radius);
            cv::Mat ref32;
            ref.convertTo(ref32, CV_32F);
            EXPECT_TRUE(samePlanes<float>(myBlurFastTemplate4<BlurInstFFD<1>, K, 3>(f, radius, buf, true, 1.0), ref32,
                                          1e-5));
            EXPECT_TRUE(samePlanes<float>(myBlurFastTemplate4<BlurInstFDD<1>, K, 3>(f, radius, buf, true, 1.0), ref32,
                                          1e-6));
        };
        check(Kernel6gonNeo{});
        check(Kernel8gonNeo{});
        check(Kernel12gonNeo{});
        check(Kernel16gonNeo{});
    }
}

TEST(BlurLayoutTest, WorkedScratchSizes) {
    ScratchVector buf;
    const cv::Mat p8(10, 20, CV_8U, cv::Scalar(3)), p16(10, 20, CV_16U, cv::Scalar(0x3c00));
    cv::Mat r = myBlurFastTemplate4<BlurInstCFF<1>, Kernel6gonNeo, 2>(p8, 2.0f, buf, false, 1.0);
    EXPECT_EQ(buf.size(), 2496u);
    EXPECT_EQ(r.size(), cv::Size(20, 10));
    EXPECT_EQ(r.step[0], 128u);
    EXPECT_EQ(r.data, buf.data());
    EXPECT_EQ(r.type(), CV_32FC1);

    ScratchVector buf2;
    r = myBlurFastTemplate4<BlurInstHLL<1>, Kernel16gonNeo, 5>(p16, 2.0f, buf2, true, 1.0);
    EXPECT_EQ(buf2.size(), 6752u);
    EXPECT_EQ(r.size(), cv::Size(24, 14));
    EXPECT_EQ(r.step[0], 128u);
    EXPECT_EQ(r.data, buf2.data());
    // Where the plus lies inside the plane, a constant half plane of 1.0 blurs to 1.0.
    EXPECT_FLOAT_EQ(r.at<float>(7, 12), 1.0f);

    const cv::Mat d(3, 4, CV_64F, cv::Scalar(2.0));
    r = myBlurFastTemplate4<BlurInstDDD<1>, Kernel8gonNeo, 5>(d, 1.0f, buf, true, 1.0);
    EXPECT_EQ(r.type(), CV_64FC1);
    EXPECT_EQ(r.size(), cv::Size(6, 5));
}

// Leftovers of an earlier call must not leak into the result, and the padding after each
// output row is never written.
TEST(BlurLayoutTest, ReusedScratchGivesTheSameResultAndKeepsRowPadding) {
    std::mt19937 rng(5);
    const cv::Mat in = makePlane<BlurInstSLL<1>>(9, 21, Fill::Random, rng);
    ScratchVector fresh;
    const cv::Mat want = myBlurFastTemplate4<BlurInstSLL<1>, Kernel16gonNeo, 3>(in, 3.5f, fresh, false, 1.0).clone();
    for (std::size_t size : {std::size_t(100), std::size_t(1 << 16)}) {
        ScratchVector used(size, 0xAB);
        const cv::Mat got = myBlurFastTemplate4<BlurInstSLL<1>, Kernel16gonNeo, 3>(in, 3.5f, used, false, 1.0);
        EXPECT_TRUE(samePlanes<float>(got, want, 0.0));
        if (size > got.rows * got.step[0]) {
            for (int y = 0; y < got.rows; ++y)
                for (std::size_t b = got.cols * sizeof(float); b < got.step[0]; ++b)
                    ASSERT_EQ(got.ptr<unsigned char>(y)[b], 0xAB) << "row " << y << " byte " << b;
        }
    }
}

TEST(BlurOutputScale, ShiftExamples) {
    using FLL = kvx::BlurOps<BlurInstFLL<1>>;
    using CIL = kvx::BlurOps<BlurInstCIL<1>>;
    using HLL = kvx::BlurOps<BlurInstHLL<1>>;
    const auto fll = kvx::makeOutputScale<FLL>(0.75, 1000000.0, 1);
    EXPECT_EQ(fll.shift, 5);
    EXPECT_EQ(fll.scale, static_cast<float>(0.75 * 32 / 1000000.0));
    const auto cil = kvx::makeOutputScale<CIL>(0.75, 1000000.0, 1);
    EXPECT_EQ(cil.shift, 0);
    EXPECT_EQ(cil.scale, static_cast<float>(0.75 / 1000000.0));
    const auto hll = kvx::makeOutputScale<HLL>(1.0, 1000.0, 2);  // bound 1000 * 4192256, 32 bits
    EXPECT_EQ(hll.shift, 1);
    EXPECT_EQ(hll.scale, static_cast<float>(2.0 / (32.0 * 2 * 1000)));
    EXPECT_EQ(kvx::columnShift((uint64_t(1) << 31) - 1), 0);
    EXPECT_EQ(kvx::columnShift(uint64_t(1) << 31), 1);
    EXPECT_EQ(kvx::columnShift(0), 0);
    const auto sfi = kvx::makeOutputScale<kvx::BlurOps<BlurInstSFI<1>>>(3.0, 1e9, 2);
    EXPECT_EQ(sfi.shift, 0);
    EXPECT_EQ(sfi.scale, static_cast<float>(3.0 / 2e9));
}

// The hexagon adds its half-row sums before shifting: 3 + 1 shifted by 2 is 1, not 0 + 0.
TEST(BlurOutputScale, HexagonSumsBeforeShifting) {
    using Ops = kvx::BlurOps<BlurInstFLL<1>>;
    const kvx::OutputScale<Ops> os{1.0f, 2};
    const int64_t A[2] = {3, -1}, B[2] = {1, 1};  // -1 + 1 wraps to 0
    float out[2];
    kvx::outputRowPair<Ops>(out, A, B, os, 2, false);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 0.0f);
    // A column word with the top bit set reads as a large unsigned number.
    const kvx::OutputScale<Ops> flat{1.0f, 0};
    const int64_t v[1] = {-1};
    kvx::outputRow<Ops>(out, v, flat, 1, false);
    EXPECT_EQ(out[0], 18446744073709551616.0f);
    // SFI reads its 32-bit column as signed.
    using Sfi = kvx::BlurOps<BlurInstSFI<1>>;
    const int32_t s[1] = {-5};
    kvx::outputRow<Sfi>(out, s, kvx::OutputScale<Sfi>{0.5f, 0}, 1, false);
    EXPECT_EQ(out[0], -2.5f);
}

TEST(BlurArithmetic, TruncationTowardZero) {
    struct Case {
        float sample, weight;
        int64_t added;
    };
    const Case cases[] = {{0.75f, 1, 0}, {0.75f, 2, 1}, {0.75f, -2, -1}, {2.99f, 1, 2}, {-1.5f, 1, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(kvx::accumulate<kvx::BlurOps<BlurInstFLL<1>>>(int64_t(10), c.sample, c.weight), 10 + c.added) << c.sample;
        EXPECT_EQ(kvx::accumulate<kvx::BlurOps<BlurInstFIL<1>>>(int32_t(10), c.sample, c.weight), 10 + c.added) << c.sample;
    }
    // The half nearest 0.03 with weights carrying the factor 32.
    const float16 h(0.03f);
    ASSERT_EQ(static_cast<float>(h), 0.029998779296875f);
    EXPECT_EQ(kvx::BlurOps<BlurInstHLL<1>>::prod(h, 32.0f), 0);
    EXPECT_EQ(kvx::BlurOps<BlurInstHLL<1>>::prod(h, 64.0f), 1);
    // 32-bit lines wrap instead of overflowing.
    EXPECT_EQ(kvx::accumulate<kvx::BlurOps<BlurInstCIL<1>>>(INT32_MAX, static_cast<unsigned char>(255), static_cast<short>(32)), INT32_MIN + 255 * 32 - 1);
    EXPECT_EQ(kvx::BlurOps<BlurInstFIL<1>>::colAdd(0, -7), -7);  // sign-extended into the column
}

TEST(BlurArithmetic, RadiusZeroTruncatesToTheRadiusGrid) {
    ScratchVector buf;
    const cv::Mat in(1, 1, CV_32F, cv::Scalar(1.3f));
    const cv::Mat got = myBlurFastTemplate4<BlurInstFIL<1>, Kernel8gonNeo, 3>(in, 0.0f, buf, false, 2.0);
    EXPECT_EQ(got.at<float>(0, 0), 2.5f);  // trunc(8 * 1.3) / 8 * 2
    const cv::Mat px(1, 1, CV_8U, cv::Scalar(201));
    EXPECT_EQ((myBlurFastTemplate4<BlurInstCIL<1>, Kernel6gonNeo, 5>(px, 0.0f, buf, false, 1.0).at<float>(0, 0)),
              201.0f);
}

// The half samples' conversion (branch-free, so it vectorises) against the value of each pattern:
// (-1)^s 2^(e-15) (1 + m/1024), subnormals m 2^-24; infinities and NaN keep sign and payload.
TEST(BlurArithmetic, HalfConversionIsExactForEveryPattern) {
    for (uint32_t b = 0; b < 0x10000; ++b) {
        const uint32_t sign = (b & 0x8000u) << 16, e = (b >> 10) & 0x1fu, m = b & 0x3ffu;
        uint32_t want;
        if (e == 31) {
            want = sign | 0x7f800000u | (m << 13);
        } else {
            const float v = static_cast<float>(std::ldexp(e ? 1024.0 + m : static_cast<double>(m), (e ? e : 1) - 25));
            std::memcpy(&want, &v, 4);
            want |= sign;
        }
        const float got = HalfFloat::halfBitsToFloat(static_cast<uint16_t>(b));
        uint32_t gb;
        std::memcpy(&gb, &got, 4);
        ASSERT_EQ(gb, want) << std::hex << b;
    }
}

TEST(BlurDeathTest, WrongPlaneDepthStops) {
    ScratchVector buf;
    const cv::Mat f(4, 4, CV_32F, cv::Scalar(0));
    EXPECT_DEATH((myBlurFastTemplate4<BlurInstCIL<1>, Kernel8gonNeo, 3>(f, 1.0f, buf, false, 1.0)),
                 "input.depth\\(\\) == getDepthFromType<sReal>\\(\\)");
    const cv::Mat h(4, 4, CV_16U, cv::Scalar(0));
    EXPECT_DEATH((myBlurFastTemplate4<BlurInstDDD<1>, Kernel6gonNeo, 5>(h, 1.0f, buf, false, 1.0)),
                 "input.depth\\(\\) == getDepthFromType<sReal>\\(\\)");
}

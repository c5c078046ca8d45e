// √3/2 squeeze and 2/√3 stretch of the regular hexagon path.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include <opencv2/core.hpp>

#include "Korvex/pixel/BlurUtlHexagon.h"

namespace {

// Rows of the 10-row squeeze as (source row, weight) pairs.
struct Term {
    int row;
    double weight;
};
const std::vector<std::vector<Term>> kSqueeze10 = {
    {{0, 0.8671875}, {1, 0.1328125}},
    {{1, 0.73046875}, {2, 0.26953125}},
    {{2, 0.59765625}, {3, 0.40234375}},
    {{3, 0.46484375}, {4, 0.53515625}},
    {{4, 0.33203125}, {5, 0.66796875}},
    {{5, 0.1953125}, {6, 0.8046875}},
    {{6, 0.0625}, {7, 0.8671875}, {8, 0.0703125}},
    {{8, 0.79296875}, {9, 0.20703125}},
    {{9, 0.66015625}},
    {},
};

template <class V>
void checkWeightedSqueeze(int depth, int bits) {
    using Real = typename V::Real;
    // Column x holds 1 in row x and 0 elsewhere, so each output cell is the weight of one
    // source row; two slack columns must be left alone.
    cv::Mat plane(10, 12, CV_MAKETYPE(depth, 1), cv::Scalar(0));
    for (int r = 0; r < 10; ++r) plane.at<Real>(r, r) = 1;
    plane.col(10).setTo(cv::Scalar(5));
    plane.col(11).setTo(cv::Scalar(5));
    // The squeeze works in place and takes its stride in bytes. The stride spans 12 columns while
    // the width is 10, so a loop that ran over the stride would spoil the fives.
    shrink_sqrt3_2<V>(plane.ptr<Real>(), static_cast<int>(plane.step[0]), bits, 10, 10);
    for (int i = 0; i < 10; ++i) {
        std::vector<double> want(10, 0.0);
        // Rows not named in the table stay at weight 0. For the empty last entry this demands that
        // row 9 is cleared, since it held a 1 in column 9 before the call.
        for (const Term& t : kSqueeze10[static_cast<size_t>(i)]) want[static_cast<size_t>(t.row)] = t.weight;
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(static_cast<double>(plane.at<Real>(i, x)), want[static_cast<size_t>(x)]) << "row " << i << " src " << x;
        EXPECT_EQ(plane.at<Real>(i, 10), 5);
        EXPECT_EQ(plane.at<Real>(i, 11), 5);
    }
}

template <class T>
T sampleOf(int v) {
    // Half floats are built from a float, and valueOf goes back the same way. The values used here
    // stop at 100, so they fit unsigned char and are exact in half precision.
    if constexpr (std::is_same_v<T, HalfFloat::float16>) return T(static_cast<float>(v));
    else return static_cast<T>(v);
}
template <class T>
int valueOf(T s) {
    return static_cast<int>(static_cast<float>(s));
}

// Nearest squeeze of a plane whose row r holds r + 1; returns the value of each output row
// and checks that the row is uniform.
template <class V, class T>
std::vector<int> nearestRows(int height) {
    const int width = 3;
    // One extra column per row keeps the marker 99 and shows any write past the width.
    std::vector<T> plane(static_cast<size_t>(height * (width + 1)), sampleOf<T>(99));
    for (int r = 0; r < height; ++r)
        for (int x = 0; x < width; ++x) plane[static_cast<size_t>(r * (width + 1) + x)] = sampleOf<T>(r + 1);
    shrink_sqrt3_2__near<V, T>(plane.data(), static_cast<int>((width + 1) * sizeof(T)), height, width);
    std::vector<int> rows;
    for (int r = 0; r < height; ++r) {
        const T* row = &plane[static_cast<size_t>(r * (width + 1))];
        for (int x = 1; x < width; ++x) EXPECT_EQ(valueOf(row[x]), valueOf(row[0]));
        EXPECT_EQ(valueOf(row[width]), 99) << "slack";
        rows.push_back(valueOf(row[0]));
    }
    return rows;
}

template <class V, class T>
void checkNearest() {
    // Values are source row + 1, so 0 can only mean a cleared row. Output row i matches the source
    // row under its centre, (i + 0.5) * 1.1547: row 2 gives 2.89 and takes source row 2, row 3
    // gives 4.04 and takes source row 4, so value 4 is skipped. The extra parentheses keep the
    // template and brace commas from splitting the macro arguments.
    EXPECT_EQ((nearestRows<V, T>(10)), (std::vector<int>{1, 2, 3, 5, 6, 7, 8, 9, 10, 0}));
    EXPECT_EQ((nearestRows<V, T>(1)), (std::vector<int>{1}));
    const std::vector<int> rows = nearestRows<V, T>(100);
    // 100 rows shrink to 86.6, and the partly covered row 86 still counts as filled.
    for (int r = 0; r < 100; ++r) EXPECT_EQ(rows[static_cast<size_t>(r)] != 0, r < 87) << "row " << r;
}

}  // namespace

TEST(BlurUtlHexagon, WeightedSqueezeOfTenRows) {
    checkWeightedSqueeze<NoSIMD<float>>(CV_32F, 16);
    checkWeightedSqueeze<NoSIMD<double>>(CV_64F, 40);
}

TEST(BlurUtlHexagon, WeightedSqueezeRoundsToTheBitBudget) {
    // bits is the number of binary places kept, so the step is 2^-bits and a negative count rounds
    // to multiples above 1. The last case tells rounding from truncation: 0.49999... is just under
    // 4/8, and cutting it off would give 0.375.
    struct Case {
        int bits;
        double value, want;  // a one-row plane is scaled by 0.8671875, then rounded
    };
    const Case cases[] = {
        {8, 1.0, 0.8671875},
        {2, 1.0, 0.75},             // 0.8671875 -> nearest quarter
        {0, 3.0, 3.0},              // 2.6015625 -> 3
        {-2, 20.0, 16.0},           // 17.34375 -> nearest multiple of 4
        {3, 0.5765765765, 0.5},     // 0.49999... -> 0.5
    };
    for (const Case& c : cases) {
        float f[2] = {static_cast<float>(c.value), 7.0f};
        // A stride of 8 bytes holds two floats, so with width 1 the 7 is slack.
        shrink_sqrt3_2<NoSIMD<float>>(f, 8, c.bits, 1, 1);
        EXPECT_EQ(f[0], static_cast<float>(c.want)) << "bits " << c.bits;
        EXPECT_EQ(f[1], 7.0f);
        double d = c.value;
        shrink_sqrt3_2<NoSIMD<double>>(&d, 8, c.bits, 1, 1);
        EXPECT_EQ(d, c.want) << "bits " << c.bits;
    }
}

TEST(BlurUtlHexagon, WeightedSqueezeOfHundredRowsKeepsEightySeven) {
    for (int depth : {CV_32F, CV_64F}) {
        cv::Mat plane(100, 4, CV_MAKETYPE(depth, 1), cv::Scalar(1));
        if (depth == CV_32F) shrink_sqrt3_2<NoSIMD<float>>(plane.ptr<float>(), static_cast<int>(plane.step[0]), 16, 100, 4);
        else shrink_sqrt3_2<NoSIMD<double>>(plane.ptr<double>(), static_cast<int>(plane.step[0]), 40, 100, 4);
        // Row 86 receives only a fraction of a source row but must still be non-zero in all four
        // columns.
        for (int r = 0; r < 100; ++r) EXPECT_EQ(cv::countNonZero(plane.row(r)) == 4, r < 87) << "row " << r;
    }
}

TEST(BlurUtlHexagon, NearestSqueezePicksRows) {
    checkNearest<NoSIMD<unsigned char>, unsigned char>();
    checkNearest<NoSIMD<unsigned short>, unsigned short>();
    checkNearest<AVX_HalfDummy, HalfFloat::float16>();
}

TEST(BlurUtlHexagon, StretchTableEntries) {
    RegularCorrectionTable v;
    enlarge_2sqrt3_init(v, 10);
    // Entry k is (weight, source row j) for output row k, and source row j + 1 gets the remaining
    // 1 - weight. The weight is (j + 1) * 1.1547 - k, the distance from the top of the output row
    // to the stretched end of source row j: for k = 2, j = 1 it is 2.3094 - 2 = 0.3094. A weight
    // above 1, as in entries 0 and 7, means the output row lies wholly inside one source row.
    const std::pair<double, int> want[10] = {
        {1.1547005383792517, 0}, {0.15470053837925168, 0}, {0.30940107675850337, 1}, {0.46410161513775505, 2},
        {0.6188021535170067, 3}, {0.7735026918962584, 4},  {0.9282032302755101, 5},  {1.0829037686547618, 6},
        {0.08290376865476179, 6}, {0.23760430703401347, 7},
    };
    ASSERT_EQ(v.size(), 10u);
    for (int k = 0; k < 10; ++k) {
        EXPECT_DOUBLE_EQ(v[static_cast<size_t>(k)].first, want[k].first) << "entry " << k;
        EXPECT_EQ(v[static_cast<size_t>(k)].second, want[k].second) << "entry " << k;
    }
    const RegularCorrectionTable ten = v;
    // Asking for a shorter table, or an empty one, must keep the entries already there.
    enlarge_2sqrt3_init(v, 4);
    EXPECT_EQ(v, ten);
    enlarge_2sqrt3_init(v, 0);
    EXPECT_EQ(v, ten);
}

TEST(BlurUtlHexagon, StretchTableGrownInStepsEqualsGrownAtOnce) {
    RegularCorrectionTable once, steps;
    enlarge_2sqrt3_init(once, 5000);
    // Entries are compared bit for bit, so an entry may depend on its index but not on which call
    // added it. The steps include a growth by one row.
    for (int n : {1, 3, 10, 11, 700, 4999, 5000}) enlarge_2sqrt3_init(steps, n);
    EXPECT_EQ(steps, once);
}

TEST(BlurUtlHexagon, StretchFromTheTopEdge) {
    RegularCorrectionTable v;
    enlarge_2sqrt3_init(v, 12);
    cv::Mat orig(12, 6, CV_32F);  // column 5 is slack
    cv::RNG(7).fill(orig, cv::RNG::UNIFORM, -10.0, 10.0);
    cv::Mat plane = orig.clone();
    // The last argument is the row below the fixed line; 0 stretches the whole plane downwards.
    enlarge_2sqrt3<NoSIMD<float>, float>(plane.ptr<float>(), static_cast<int>(plane.step[0]), v, 12, 5, 0);
    EXPECT_EQ(cv::norm(plane.col(5), orig.col(5), cv::NORM_INF), 0);
    const double w1 = v[1].first;
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(plane.at<float>(0, x), orig.at<float>(0, x));
        // The comparison is exact, so 1 - w1 is taken in double and only then narrowed to float.
        // Computing it in float could differ in the last bit.
        EXPECT_EQ(plane.at<float>(1, x),
                  orig.at<float>(0, x) * static_cast<float>(w1) + orig.at<float>(1, x) * static_cast<float>(1.0 - w1));
        // Entry 7 has weight 1.08, so the row is a plain copy of source row 6 with no blending.
        EXPECT_EQ(plane.at<float>(7, x), orig.at<float>(6, x));
        // Row 9: entry (0.2376..., 7) blends source rows 7 and 8.
        EXPECT_EQ(plane.at<float>(9, x), orig.at<float>(7, x) * static_cast<float>(v[9].first) +
                                             orig.at<float>(8, x) * static_cast<float>(1.0 - v[9].first));
    }
    cv::Mat dorig(12, 5, CV_64F);
    cv::RNG(8).fill(dorig, cv::RNG::UNIFORM, -10.0, 10.0);
    cv::Mat d = dorig.clone();
    enlarge_2sqrt3<NoSIMD<double>, double>(d.ptr<double>(), static_cast<int>(d.step[0]), v, 12, 5, 0);
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(d.at<double>(1, x), dorig.at<double>(0, x) * w1 + dorig.at<double>(1, x) * (1.0 - w1));
}

TEST(BlurUtlHexagon, StretchAboutACentreLineIsSymmetric) {
    // A plane mirrored about the line above row c stays mirrored; the rows next to the line stay.
    const int c = 9, height = 2 * c, width = 4;
    RegularCorrectionTable v;
    // Each half reaches only 9 rows from the line, yet the table must be as long as the full
    // height of 18.
    enlarge_2sqrt3_init(v, height);
    cv::Mat plane(height, width, CV_64F);
    cv::RNG rng(9);
    for (int i = 0; i < c; ++i)
        for (int x = 0; x < width; ++x) plane.at<double>(c + i, x) = plane.at<double>(c - 1 - i, x) = rng.uniform(0.0, 1.0);
    const cv::Mat orig = plane.clone();
    enlarge_2sqrt3<NoSIMD<double>, double>(plane.ptr<double>(), static_cast<int>(plane.step[0]), v, height, width, c);
    for (int i = 0; i < c; ++i)
        for (int x = 0; x < width; ++x) EXPECT_EQ(plane.at<double>(c - 1 - i, x), plane.at<double>(c + i, x)) << i;
    for (int x = 0; x < width; ++x) {
        EXPECT_EQ(plane.at<double>(c, x), orig.at<double>(c, x));
        EXPECT_EQ(plane.at<double>(c - 1, x), orig.at<double>(c - 1, x));
        // The table index counts from the centre line, so entry 7 again points to source row 6,
        // here row c + 6.
        EXPECT_EQ(plane.at<double>(c + 7, x), orig.at<double>(c + 6, x));
    }
}

TEST(BlurUtlHexagon, ZeroSizeWritesNothing) {
    RegularCorrectionTable v;
    float f = 3.0f;
    enlarge_2sqrt3<NoSIMD<float>, float>(&f, 4, v, 0, 1, 0);
    shrink_sqrt3_2<NoSIMD<float>>(&f, 4, 8, 0, 1);
    // Here the width is zero instead of the height; the bytes of f serve as the plane, so any byte
    // written would change its value.
    shrink_sqrt3_2__near<NoSIMD<unsigned char>, unsigned char>(reinterpret_cast<unsigned char*>(&f), 4, 1, 0);
    EXPECT_EQ(f, 3.0f);
}

TEST(BlurUtlHexagonDeathTest, StretchNeedsATableAsLongAsThePlane) {
    RegularCorrectionTable v;
    enlarge_2sqrt3_init(v, 5);
    std::vector<float> plane(6 * 2, 1.0f);
    // Naming the instantiation first keeps its template comma out of the EXPECT_DEATH arguments.
    auto stretch = enlarge_2sqrt3<NoSIMD<float>, float>;
    EXPECT_DEATH(stretch(plane.data(), 8, v, 6, 2, 0), "v.size\\(\\) >= height");
}

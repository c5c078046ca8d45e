// Polygon kernels: lattice counts, the exact deltas, and that the deltas integrate to the
// polygon's 0/1 indicator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <string>
#include <tuple>
#include <vector>

#include "Korvex/plane/PolygonKernels.h"
#include "PolygonKernelsIndicator.h"

using ktest::Field;
using ktest::Maps;

namespace {

// Seven maps for one weight type, indexed by ktest::LineId: 0 is the box, 1 and 2 are L11 and R11,
// 3 and 4 L12 and R12, 5 and 6 L21 and R21.
template <class T>
using MapSet = std::array<DeltaMap<T>, 7>;

// The count is the return value of addParams at weight 1; the maps filled on the way are dropped.
template <class Kernel>
double countOf(int r) {
    Maps m;
    return ktest::fill<Kernel>(m, r, 1LL);
}

struct CountRow {
    int r;
    long long hex, oct, g12, g16;
};
// Radii 10 and 11, and 43 and 44, sit on either side of a switch between the 16-gon's fitted
// lines. At radius 1 the octagon is the full 3 x 3 square, while the 12-gon and the 16-gon are a
// plus of 5 cells.
const CountRow kCounts[] = {
    {0, 1, 1, 1, 1},          {1, 7, 9, 5, 5},          {2, 19, 21, 21, 21},      {3, 37, 37, 37, 37},
    {4, 61, 69, 61, 61},      {5, 91, 97, 89, 89},      {10, 331, 357, 357, 333}, {11, 397, 445, 421, 421},
    {20, 1261, 1369, 1341, 1345}, {43, 5677, 6269, 6029, 6101}, {44, 5941, 6517, 6289, 6349},
};

template <class Kernel, class T>
double countTimesWeight(int r, T w) {
    MapSet<T> m;
    return ktest::fill<Kernel, T>(m, r, w);
}

template <class T>
void expectCountsForWeight(T w) {
    for (const CountRow& c : kCounts) {
        SCOPED_TRACE("r = " + std::to_string(c.r));
        // The expected products stay below 2^24 (at most 6517 x 32 = 208544), so even the float
        // sums are exact and can be compared with EXPECT_EQ.
        const double wd = static_cast<double>(w);
        EXPECT_EQ(countTimesWeight<Kernel6gonNeo>(c.r, w), c.hex * wd);
        EXPECT_EQ(countTimesWeight<Kernel8gonNeo>(c.r, w), c.oct * wd);
        EXPECT_EQ(countTimesWeight<Kernel12gonNeo>(c.r, w), c.g12 * wd);
        EXPECT_EQ(countTimesWeight<Kernel16gonNeo>(c.r, w), c.g16 * wd);
    }
}

}  // namespace

TEST(PolygonKernels, LatticeCountsForEveryWeightType) {
    expectCountsForWeight<long long>(1);
    expectCountsForWeight<short>(1);
    // 6517 x 32 is far beyond a short, so this row fails if a kernel forms the product in its
    // weight type.
    expectCountsForWeight<short>(32);
    expectCountsForWeight<float>(1.0f);
    expectCountsForWeight<float>(7.0f);
    expectCountsForWeight<double>(1.0);
    expectCountsForWeight<double>(32.0);
}

// Float weights form count x weight in single precision (so 24 significant bits survive above
// 2^24), except the hexagon, which forms it in double; integer weights stay exact in 64 bits.
TEST(PolygonKernels, CountProductPrecisionPerWeightType) {
    auto check = [](auto kernelTag, int r, bool floatProduct) {
        using K = decltype(kernelTag);
        const double n = countOf<K>(r);
        // Beyond this count 7 n passes 2^24, where a float no longer holds every integer. Smaller
        // radii could not tell a float product from a double one.
        ASSERT_GT(n, 16777216.0 / 7);
        EXPECT_EQ(countTimesWeight<K>(r, static_cast<short>(7)), n * 7);
        EXPECT_EQ(countTimesWeight<K>(r, 7LL), n * 7);
        EXPECT_EQ(countTimesWeight<K>(r, 7.0), n * 7);
        // Two roundings happen here, as in the kernel: the count goes to float first, then the
        // product is rounded again.
        const double f = floatProduct ? static_cast<double>(static_cast<float>(n) * 7.0f) : n * 7;
        EXPECT_EQ(countTimesWeight<K>(r, 7.0f), f);
        if (floatProduct) {
            EXPECT_NE(f, n * 7) << "radius too small to show the single-precision product";
        }
    };
    // The hexagon has 3 r (r + 1) + 1 cells, here 48036007. That is odd and above 2^25, where
    // floats are 4 apart, so a single-precision product would already start from a rounded count.
    check(Kernel6gonNeo{}, 4001, false);
    check(Kernel8gonNeo{}, 3001, true);
    check(Kernel12gonNeo{}, 3001, true);
    check(Kernel16gonNeo{}, 3001, true);
}

namespace {
using Entry = std::tuple<int, int, long long>;  // row, col, value

// Drops the entries that cancelled to zero but keeps the map's iteration order. The expected
// tables must therefore be written in ascending (row, col) order.
std::vector<Entry> nonZero(const DeltaMap<long long>& m) {
    std::vector<Entry> out;
    for (const auto& e : m)
        if (e.second != 0) out.emplace_back(e.first.first, e.first.second, e.second);
    return out;
}
// Turns the table of an L line into that of its R line. Negating the column reverses the order
// within a row, hence the sort: columns -5, -4 of row -11 become 5, 4 and must be listed as 4, 5.
std::vector<Entry> mirror(const std::vector<Entry>& v) {
    std::vector<Entry> out;
    for (const auto& [r, c, w] : v) out.emplace_back(r, -c, w);
    std::sort(out.begin(), out.end());
    return out;
}
}  // namespace

TEST(PolygonKernels, WorkedDeltaTables) {
    {
        Maps m;
        ktest::fill<Kernel6gonNeo>(m, 3, 1LL);
        // Traced by the line rules: {-5, -1, 1} starts column -1 at row -5 and column -3 at row
        // -3. In column -4 it would start at row -2, which is where {-2, -4, -1} cancels it, so
        // the edge ends at column -3 = -r. The pair with rows 5 and 9 closes the lower right edge
        // in the same way, for columns 3 down to 0.
        EXPECT_EQ(nonZero(m[1]), (std::vector<Entry>{{-5, -1, 1}, {-2, -4, -1}, {5, 3, -1}, {9, -1, 1}}));
        EXPECT_EQ(nonZero(m[2]), (std::vector<Entry>{{-6, 0, 1}, {-2, 4, -1}, {5, -3, -1}, {8, 0, 1}}));
        for (int k : {0, 3, 4, 5, 6}) EXPECT_TRUE(m[k].empty());
    }
    {
        Maps m;
        ktest::fill<Kernel8gonNeo>(m, 5, 1LL);
        // The first two deltas open columns -1 .. 1 at row -5, and the two at row 6 close them,
        // which leaves a strip over rows -5 .. 5. The diagonals start right beside it, at columns
        // -2 and 2.
        EXPECT_EQ(nonZero(m[0]), (std::vector<Entry>{{-5, -1, 1}, {-5, 2, -1}, {6, -1, -1}, {6, 2, 1}}));
        EXPECT_EQ(nonZero(m[1]), (std::vector<Entry>{{-5, -2, 1}, {-1, -6, -1}, {3, 5, -1}, {7, 1, 1}}));
        EXPECT_EQ(nonZero(m[2]), (std::vector<Entry>{{-5, 2, 1}, {-1, 6, -1}, {3, -5, -1}, {7, -1, 1}}));
        for (int k : {3, 4, 5, 6}) EXPECT_TRUE(m[k].empty());
    }
    {
        Maps m;
        ktest::fill<Kernel12gonNeo>(m, 12, 1LL);
        EXPECT_EQ(nonZero(m[0]), (std::vector<Entry>{{-12, -3, 1}, {-12, 4, -1}, {13, -3, -1}, {13, 4, 1}}));
        // Half-slope deltas come in pairs of neighbouring columns because an L12 delta reaches
        // only every second column. From row -11 the pair -5, -4 starts both columns, then -7 and
        // -6 start one row lower.
        const std::vector<Entry> l12{{-11, -5, 1}, {-11, -4, 1}, {-8, -11, -1}, {-8, -10, -1},
                                     {10, 8, -1},  {10, 9, -1},  {13, 2, 1},    {13, 3, 1}};
        const std::vector<Entry> l21{{-7, -10, 1}, {-1, -13, -1}, {4, 12, -1}, {10, 9, 1}};
        EXPECT_EQ(nonZero(m[3]), l12);
        EXPECT_EQ(nonZero(m[4]), mirror(l12));
        EXPECT_EQ(nonZero(m[5]), l21);
        EXPECT_EQ(nonZero(m[6]), mirror(l21));
        EXPECT_TRUE(m[1].empty() && m[2].empty());
    }
    {
        Maps m;
        ktest::fill<Kernel16gonNeo>(m, 20, 1LL);
        EXPECT_EQ(nonZero(m[0]), (std::vector<Entry>{{-20, -6, 1}, {-20, 7, -1}, {21, -6, -1}, {21, 7, 1}}));
        // Each edge hands over to the next where it is cancelled. L12 ends at row -17, columns -12
        // and -11, and L11 starts at (-17, -11); L11 ends at (-10, -18), and L21 starts at that
        // same point.
        const std::vector<Entry> l11{{-17, -11, 1}, {-10, -18, -1}, {11, 18, -1}, {19, 10, 1}};
        const std::vector<Entry> l12{{-19, -8, 1}, {-19, -7, 1}, {-17, -12, -1}, {-17, -11, -1},
                                     {19, 9, -1},  {19, 10, -1}, {21, 5, 1},     {21, 6, 1}};
        const std::vector<Entry> l21{{-10, -18, 1}, {-4, -21, -1}, {7, 20, -1}, {11, 18, 1}};
        EXPECT_EQ(nonZero(m[1]), l11);
        EXPECT_EQ(nonZero(m[2]), mirror(l11));
        EXPECT_EQ(nonZero(m[3]), l12);
        EXPECT_EQ(nonZero(m[4]), mirror(l12));
        EXPECT_EQ(nonZero(m[5]), l21);
        EXPECT_EQ(nonZero(m[6]), mirror(l21));
    }
}

TEST(PolygonKernels, SmallRadiiAndCancelledEntries) {
    // r = 0: the hexagon's and the octagon's cancelled deltas stay as zero entries.
    Maps hex, oct, plus12, plus16;
    ktest::fill<Kernel6gonNeo>(hex, 0, 1LL);
    // What is left is one pixel as two half rows: the R11 pair leaves +1 in column 0 from row 0
    // on, and this L11 pair leaves -1 there from row 2 on, so only rows 0 and 1 stay set.
    EXPECT_EQ(nonZero(hex[1]), (std::vector<Entry>{{2, 0, -1}, {3, -1, 1}}));
    EXPECT_EQ(nonZero(hex[2]), (std::vector<Entry>{{0, 0, 1}, {1, 1, -1}}));
    // The two maps hold four nonzero entries together, so a larger size proves that cancelled keys
    // are kept. Code that walks a map has to expect zero values.
    EXPECT_GT(hex[1].size() + hex[2].size(), 4u);
    ktest::fill<Kernel8gonNeo>(oct, 0, 1LL);
    EXPECT_TRUE(nonZero(oct[1]).empty() && nonZero(oct[2]).empty());
    EXPECT_FALSE(oct[1].empty());
    // r = 1: the 12-gon's two-columns-per-row deltas cancel; both 12-gon and 16-gon are the plus.
    ktest::fill<Kernel12gonNeo>(plus12, 1, 1LL);
    for (int k = 3; k < 5; ++k) EXPECT_TRUE(nonZero(plus12[k]).empty()) << k;
    ktest::fill<Kernel16gonNeo>(plus16, 1, 1LL);
    // Unlike the 12-gon's cancelled entries, these maps must have no keys at all: the 16-gon of
    // radius 1 is built from box deltas alone.
    for (int k = 1; k < 7; ++k) EXPECT_TRUE(plus16[k].empty()) << k;
    const Field a = ktest::expand(plus12, -3, 7, -3, 7), b = ktest::expand(plus16, -3, 7, -3, 7);
    for (int y = -3; y <= 3; ++y)
        for (int x = -3; x <= 3; ++x) {
            const long long want = (std::abs(x) + std::abs(y) <= 1) ? 1 : 0;
            EXPECT_EQ(a.at(y, x), want) << y << "," << x;
            EXPECT_EQ(b.at(y, x), want) << y << "," << x;
        }
}

namespace {

// The indicator must be 0/1, cover the stated count, be symmetric, convex along rows and
// columns, and (square kernels) span rows and columns -r .. r.
template <class Kernel>
void checkIndicator(int r, bool halfRows) {
    SCOPED_TRACE("r = " + std::to_string(r));
    const Field f = ktest::indicator<Kernel>(r);
    long long cells = 0;
    int yMin = 1 << 30, yMax = -(1 << 30), xMin = 1 << 30, xMax = -(1 << 30);
    for (int y = f.y0; y < f.y0 + f.h; ++y) {
        int runs = 0;
        for (int x = f.x0; x < f.x0 + f.w; ++x) {
            const long long v = f.at(y, x);
            // A 2 would mean that edges overlap and a negative value that one is closed twice; the
            // count alone could miss both if they balanced out.
            ASSERT_TRUE(v == 0 || v == 1) << "cell " << y << "," << x << " = " << v;
            // Left-right symmetry; up-down about row 0 (half row 1/2 for the hexagon).
            ASSERT_EQ(v, f.at(y, -x));
            // Half rows run from -2r to 2r + 1, so y pairs with 1 - y: for r = 1, row -2 with row
            // 3. Cells outside the field read as 0, so the mirrored row needs no bounds check.
            ASSERT_EQ(v, f.at(halfRows ? 1 - y : -y, x));
            // Counts the left ends of runs. A second one in the same row means a gap.
            if (v && !f.at(y, x - 1)) ++runs;
            if (v) {
                ++cells;
                yMin = std::min(yMin, y), yMax = std::max(yMax, y);
                xMin = std::min(xMin, x), xMax = std::max(xMax, x);
            }
        }
        ASSERT_LE(runs, 1) << "row " << y << " not one interval";
    }
    for (int x = f.x0; x < f.x0 + f.w; ++x) {
        int runs = 0;
        for (int y = f.y0; y < f.y0 + f.h; ++y)
            if (f.at(y, x) && !f.at(y - 1, x)) ++runs;
        ASSERT_LE(runs, 1) << "column " << x << " not one interval";
    }
    const double count = countOf<Kernel>(r);
    // One hexagon pixel covers two half rows, so r = 0 gives 2 cells for a count of 1. The total
    // is even because no row is its own mirror under 1 - y.
    EXPECT_EQ(static_cast<double>(halfRows ? cells / 2 : cells), count);
    EXPECT_EQ(xMin, -r);
    EXPECT_EQ(xMax, r);
    EXPECT_EQ(yMin, halfRows ? -2 * r : -r);
    EXPECT_EQ(yMax, halfRows ? 2 * r + 1 : r);
}

// 0 .. 50 takes in the 16-gon's switches after radii 10 and 43, and 200 and 201 straddle the last
// one.
std::vector<int> indicatorRadii() {
    std::vector<int> v;
    for (int r = 0; r <= 50; ++r) v.push_back(r);
    for (int r : {63, 64, 97, 128, 199, 200, 201, 202}) v.push_back(r);
    return v;
}

}  // namespace

TEST(PolygonKernels, DeltasIntegrateToTheIndicator) {
    for (int r : indicatorRadii()) {
        checkIndicator<Kernel6gonNeo>(r, true);
        checkIndicator<Kernel8gonNeo>(r, false);
        checkIndicator<Kernel12gonNeo>(r, false);
        checkIndicator<Kernel16gonNeo>(r, false);
    }
}

// The hexagon and the octagon have closed forms to hold the shapes to.
TEST(PolygonKernels, HexagonAndOctagonShapes) {
    for (int r : {0, 1, 2, 5, 17, 40}) {
        const Field hex = ktest::indicator<Kernel6gonNeo>(r);
        const Field oct = ktest::indicator<Kernel8gonNeo>(r);
        // The cast truncates toward zero, which matters at r = 0: 0.207 - 0.5 gives 0 and not -1.
        // For r = 5, 11 x 0.2071 - 0.5 = 1.78 gives o = 1, so the corners are cut where |x| + |y|
        // exceeds 7.
        const int o = static_cast<int>((2 * r + 1) * 0.207106781 - 0.5);
        for (int y = hex.y0; y < hex.y0 + hex.h; ++y)
            for (int x = hex.x0; x < hex.x0 + hex.w; ++x) {
                const int ax = std::abs(x);
                // Column x holds 4r + 2 - 2|x| half rows. For r = 1 that is 6 in the middle and 4
                // on each side, 14 half rows or 7 pixels.
                ASSERT_EQ(hex.at(y, x), (ax <= r && y >= -2 * r + ax && y <= 2 * r + 1 - ax) ? 1 : 0);
                ASSERT_EQ(oct.at(y, x), (ax <= r && std::abs(y) <= r && ax + std::abs(y) <= r + o + 1) ? 1 : 0)
                    << "r " << r << " cell " << y << "," << x;
            }
    }
}

// The 16-gon's edge length comes from a fitted line per radius range; its top edge has 2q - 1
// cells, with q = 50 on both sides of the last boundary.
TEST(PolygonKernels, SixteenGonRangeBoundaries) {
    auto topEdge = [](int r) {
        const Field f = ktest::indicator<Kernel16gonNeo>(r);
        long long n = 0;
        for (int x = f.x0; x < f.x0 + f.w; ++x) n += f.at(-r, x);
        return n;
    };
    EXPECT_EQ(topEdge(200), 99);
    EXPECT_EQ(topEdge(201), 99);
    // The sum is truncated, not rounded: 3.968 gives q = 3, while the next radius reaches 4.3389
    // and q = 4.
    EXPECT_EQ(topEdge(10), 2 * 3 - 1);   // q = (int)(0.5 + 2.34 + 1.128)
    EXPECT_EQ(topEdge(11), 2 * 4 - 1);   // q = (int)(0.5 + 3.2736 + 0.5653)
    // The two lines give 13.8621 and 13.7026 here, so both truncate to 13 and the edge keeps its
    // length across the switch.
    EXPECT_EQ(topEdge(43), 2 * 13 - 1);  // q = (int)(0.5 + 12.7968 + 0.5653)
    EXPECT_EQ(topEdge(44), 2 * 13 - 1);  // q = (int)(0.5 + 10.252 + 2.9506)
}

// Within one call a key may collect a plus and a minus, which cancel, but never two of the same
// sign: that would show as 10 or -10.
TEST(PolygonKernels, EntriesOfOneCallArePlusMinusWeight) {
    for (int r = 0; r <= 30; ++r) {
        MapSet<float> m6, m8, m12, m16;
        ktest::fill<Kernel6gonNeo, float>(m6, r, 5.0f);
        ktest::fill<Kernel8gonNeo, float>(m8, r, 5.0f);
        ktest::fill<Kernel12gonNeo, float>(m12, r, 5.0f);
        ktest::fill<Kernel16gonNeo, float>(m16, r, 5.0f);
        for (const MapSet<float>* ms : {&m6, &m8, &m12, &m16})
            for (const auto& m : *ms)
                for (const auto& e : m) ASSERT_TRUE(e.second == 5.0f || e.second == -5.0f || e.second == 0.0f);
    }
}

namespace {
// Fills one set of maps with radius c at weight full - Y and radius c - 1 at weight Y, and
// compares it with the two radii filled apart. Radius c starts at 1 so that c - 1 is never
// negative.
template <class Kernel>
void checkBlendOfTwoRadii(int fracBits) {
    const int full = 1 << fracBits;
    for (int c = 1; c <= 25; ++c) {
        for (int Y = 1; Y < full; ++Y) {
            Maps a, b, both;
            ktest::fill<Kernel>(a, c, static_cast<long long>(full - Y));
            ktest::fill<Kernel>(b, c - 1, static_cast<long long>(Y));
            ktest::fill<Kernel>(both, c, static_cast<long long>(full - Y));
            ktest::fill<Kernel>(both, c - 1, static_cast<long long>(Y));
            for (int k = 0; k < 7; ++k) {
                for (const auto& e : b[k]) {
                    // Tests for the key and not its value, so an entry that cancelled to zero in
                    // radius c also counts as shared.
                    const bool shared = a[k].count(e.first) != 0;
                    const bool plus16c1 = std::is_same_v<Kernel, Kernel16gonNeo> && c == 1 && k == 0;
                    if (!shared) {
                        EXPECT_EQ(both[k].at(e.first), e.second);
                        continue;
                    }
                    ASSERT_TRUE(plus16c1) << "radii " << c << " and " << c - 1 << " share a key in map " << k;
                    // The shared deltas have opposite signs, so the weights subtract: with full =
                    // 8 and Y = 3 the entry is 3 - 5 or 5 - 3. Equal signs would give 8 for every
                    // Y.
                    EXPECT_EQ(std::abs(both[k].at(e.first)), std::abs(Y - (full - Y)));
                }
            }
        }
    }
}
}  // namespace

TEST(PolygonKernels, TwoRadiiShareNoKeyExceptTheSixteenGonPlus) {
    checkBlendOfTwoRadii<Kernel6gonNeo>(3);
    checkBlendOfTwoRadii<Kernel8gonNeo>(3);
    checkBlendOfTwoRadii<Kernel12gonNeo>(3);
    checkBlendOfTwoRadii<Kernel16gonNeo>(3);
}

// The call with radius -1 may add keys, but only with value 0, and must leave the entries of
// radius 2 as they were.
TEST(PolygonKernels, NegativeRadiusWithZeroWeightContributesNothing) {
    auto check = [](auto kernelTag) {
        using K = decltype(kernelTag);
        MapSet<float> m, before;
        ktest::fill<K, float>(m, 2, 3.0f);
        before = m;
        // EXPECT_EQ takes -0.0 as equal to 0.0, so a negative count times zero passes too.
        EXPECT_EQ((ktest::fill<K, float>(m, -1, 0.0f)), 0.0);
        for (int k = 0; k < 7; ++k)
            for (const auto& e : m[k]) EXPECT_EQ(e.second, before[k].count(e.first) ? before[k].at(e.first) : 0.0f);
    };
    check(Kernel6gonNeo{});
    check(Kernel8gonNeo{});
    check(Kernel12gonNeo{});
    check(Kernel16gonNeo{});
}

// All seven parameters refer to the same map, so its entries mix lines and mean nothing. The count
// has to come from the radius and the weight, never from what the maps hold.
TEST(PolygonKernels, DryRunWithOneSharedMapCounts) {
    auto check = [](auto kernelTag, int r) {
        using K = decltype(kernelTag);
        DeltaMap<long long> one;
        EXPECT_EQ(K::template addParams<long long>(one, one, one, one, one, one, one, r, 1LL), countOf<K>(r));
    };
    for (int r : {4, 9, 44, 300}) {
        check(Kernel6gonNeo{}, r);
        check(Kernel8gonNeo{}, r);
        check(Kernel12gonNeo{}, r);
        check(Kernel16gonNeo{}, r);
    }
}

// The first map gets the negated column and the second the column as given. The repeated call must
// add to the same key, 2 + 5 = 7, and not replace it.
TEST(PolygonKernels, Symmetry2PlacesTheMirrorPair) {
    DeltaMap<short> a, b;
    Kernel12gonNeo::addParam12Symmetry2<short>(a, b, -4, 3, 2);
    Kernel12gonNeo::addParam12Symmetry2<short>(a, b, -4, 3, 5);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(a.at({-4, -3}), 7);
    EXPECT_EQ(b.at({-4, 3}), 7);
}

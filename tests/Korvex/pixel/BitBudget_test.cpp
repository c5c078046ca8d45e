// Bit budgets from the dry-run radius and the lattice count, for every channel set, and the stop
// when an integer alpha plane would lose bits.
#include <gtest/gtest.h>

#include "Korvex/pixel/BitBudget.h"

namespace {

struct Case {
    const char* set;
    bool hexagon;
    int n;
    double count;
    int colour;
    int alpha;
};

template <template <int> class Set>
BitBudgets budgets(bool hexagon, int n, double count) {
    return hexagon ? bitBudgetsFromCount<Set<1>, true>(n, count) : bitBudgetsFromCount<Set<1>, false>(n, count);
}

BitBudgets budgetsOf(const Case& c) {
    const std::string s = c.set;
    if (s == "Low8") return budgets<ChannelInstSetLow8>(c.hexagon, c.n, c.count);
    if (s == "Mid8") return budgets<ChannelInstSetMid8>(c.hexagon, c.n, c.count);
    if (s == "Hig8") return budgets<ChannelInstSetHig8>(c.hexagon, c.n, c.count);
    if (s == "Low16") return budgets<ChannelInstSetLow16>(c.hexagon, c.n, c.count);
    if (s == "Mid16") return budgets<ChannelInstSetMid16>(c.hexagon, c.n, c.count);
    if (s == "Hig16") return budgets<ChannelInstSetHig16>(c.hexagon, c.n, c.count);
    if (s == "Low32") return budgets<ChannelInstSetLow32>(c.hexagon, c.n, c.count);
    if (s == "Mid32") return budgets<ChannelInstSetMid32>(c.hexagon, c.n, c.count);
    return budgets<ChannelInstSetHig32>(c.hexagon, c.n, c.count);
}

}  // namespace

TEST(BitBudget, BitLength) {
    const std::pair<uint64_t, int> cases[] = {{0, 0},     {1, 1},      {4, 3},        {63, 6},
                                              {64, 7},    {12097, 14}, {1ull << 40, 41}, {~0ull, 64}};
    for (const auto& c : cases) EXPECT_EQ(kvx::bitLength(c.first), c.second) << c.first;
}

// Hexagon counts at n = 4, 10, 12, 13, 63, 100: 61, 331, 469, 547, 12097, 30301.
TEST(BitBudget, WorkedCounts) {
    const Case cases[] = {
        {"Low8", true, 4, 61, 16, 8},
        {"Low8", true, 63, 12097, 15, 8},     // alpha exactly 8: passes
        {"Low16", true, 63, 12097, 23, 16},   // alpha exactly 16
        {"Mid16", true, 10, 331, 21, 16},     // cK = 662 binds nothing, 21 does
        {"Low32", true, 4, 61, 24, 18},       // 21 - L(n)
        {"Mid32", true, 4, 61, 24, 18},       // same as Low32
        {"Low32", true, 10, 331, 24, 17},
        {"Hig32", true, 12, 469, 28, 24},     // the fifth colour candidate
        {"Hig32", true, 13, 547, 27, 24},     // 48 - L(547 * 2048) = 48 - 21
        {"Hig32", true, 100, 30301, 22, 24},  // L(c2048) = 26
        {"Low32", true, 100, 30301, 24, 14},  // float sets never stop
        {"Mid8", true, 10, 331, 21, 8},
        {"Hig8", true, 10, 331, 21, 8},
        {"Hig16", true, 10, 331, 19, 16},
        // cK doubles the count only for the hexagon kernel: 60 - L(2^40) vs 60 - L(2^41)
        {"Mid16", false, 4, 1099511627776.0, 19, 16},
        {"Mid16", true, 4, 1099511627776.0, 18, 16},
        {"Mid8", false, 4, 1099511627776.0, 19, 8},
        {"Mid8", true, 4, 1099511627776.0, 18, 8},
    };
    for (const Case& c : cases) {
        const BitBudgets b = budgetsOf(c);
        EXPECT_EQ(b.CDataBits, c.colour) << c.set << " n=" << c.n << " count=" << c.count;
        EXPECT_EQ(b.ADataBits, c.alpha) << c.set << " n=" << c.n << " count=" << c.count;
    }
}

namespace {

// Stands in for a polygon kernel: records the dry run and reports a count that grows with r.
struct DryRunKernel {
    static inline int lastR = -1;
    static inline long long lastW = -1;
    static inline bool oneMap = false;
    template <class T>
    static double addParams(std::map<std::pair<int, int>, T>& box, std::map<std::pair<int, int>, T>& L11,
                            std::map<std::pair<int, int>, T>& R11, std::map<std::pair<int, int>, T>& L12,
                            std::map<std::pair<int, int>, T>& R12, std::map<std::pair<int, int>, T>& L21,
                            std::map<std::pair<int, int>, T>& R21, int r, T w) {
        lastR = r;
        lastW = w;
        oneMap = box.empty() && &box == &L11 && &box == &R11 && &box == &L12 && &box == &R12 && &box == &L21 &&
                 &box == &R21;
        box[{0, 0}] = w;  // the budget step must not care what the kernel leaves in the map
        return 3.0 * r * r + 3.0 * r + 1.0;
    }
};

}  // namespace

// The dry run uses the rounded-up radius, at least 4, weight 1 and one empty map for all seven
// lines; the budgets are those of that radius and count.
TEST(BitBudget, ComputeFromRadius) {
    const std::pair<float, int> cases[] = {{0.0f, 4},   {3.9f, 4},   {4.0f, 4},      {10.0f, 10},
                                           {10.00390625f, 11}, {62.5f, 63}, {63.0f, 63}, {100.0f, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        const BitBudgets b = computeBitBudgets<ChannelInstSetMid16<1>, DryRunKernel>(c.first);
        EXPECT_EQ(DryRunKernel::lastR, c.second);
        EXPECT_EQ(DryRunKernel::lastW, 1);
        EXPECT_TRUE(DryRunKernel::oneMap);
        const int n = c.second;
        const BitBudgets want = bitBudgetsFromCount<ChannelInstSetMid16<1>, false>(n, 3.0 * n * n + 3.0 * n + 1.0);
        EXPECT_EQ(b.CDataBits, want.CDataBits);
        EXPECT_EQ(b.ADataBits, want.ADataBits);
    }
    // Low8 at radius 63 passes with alpha exactly 8.
    EXPECT_EQ((computeBitBudgets<ChannelInstSetLow8<1>, DryRunKernel>(63.0f).ADataBits), 8);
}

// An integer alpha plane whose budget falls below its sample bits: the budget and the first four
// alpha candidates, one per line, then the assertion.
TEST(BitBudgetDeathTest, AlphaBudgetTooSmallStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH((bitBudgetsFromCount<ChannelInstSetLow8<1>, true>(100, 30301.0)),
                 "^ADataBits : 7\n8\n22\n15\n7\nAssertion failed: \\(assertF\\)");
    EXPECT_DEATH((bitBudgetsFromCount<ChannelInstSetLow16<1>, true>(100, 30301.0)),
                 "^ADataBits : 15\n16\n23\n16\n15\nAssertion failed: \\(assertF\\)");
    // The same stop, reached from the radius.
    EXPECT_DEATH((computeBitBudgets<ChannelInstSetLow8<1>, DryRunKernel>(99.5f)),
                 "^ADataBits : 7\n8\n22\n15\n7\nAssertion failed: \\(assertF\\)");
}

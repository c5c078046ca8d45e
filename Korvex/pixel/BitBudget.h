#pragma once
// Bit budgets of a frame: how many fraction bits the colour and alpha working samples keep so
// that the blur's running sums cannot overflow their types. Each budget is the minimum of five
// candidates fixed per channel set, some lowered by the bit lengths of the dry-run radius and of
// the kernel's lattice-point count at that radius.
#include <algorithm>
#include <array>
#include <cstdint>
#include <iostream>
#include <map>
#include <type_traits>
#include <utility>

#include "Korvex/base/BitLength.h"
#include "Korvex/pixel/ChannelInstSet.h"
#include "Korvex/base/IsaNamespace.h"
#include "Korvex/base/KvAssert.h"
#include "Korvex/plane/PolygonKernels.h"
#include "Korvex/base/SizeRules.h"


KVX_ISA_BEGIN

struct BitBudgets {
    int CDataBits;
    int ADataBits;
};

KVX_ISA_END

namespace kvx {
KVX_ISA_BEGIN

// Bit lengths the candidates are lowered by.
struct BudgetLengths {
    int n;      // dry-run radius
    int c;      // lattice count
    int cK;     // count as the 64-bit column sums see it (doubled for the hexagon kernel)
    int c256;   // count x 256
    int c2048;  // count x 2048
};

// Per channel set: the five colour and five alpha candidates, and the least alpha budget that
// still holds an integer alpha sample (0: float alpha, no check).
template <class Set>
struct BudgetRule;

#define KVX_UNPAREN(...) __VA_ARGS__
#define KVX_BUDGET_RULE(SET, ALPHA_MIN, COLOUR, ALPHA)                                                        \
    template <int w>                                                                                          \
    struct BudgetRule<SET<w>> {                                                                               \
        static constexpr int alphaMin = ALPHA_MIN;                                                            \
        static std::array<int, 5> colour(const BudgetLengths& L) { return {KVX_UNPAREN COLOUR}; }             \
        static std::array<int, 5> alpha(const BudgetLengths& L) { return {KVX_UNPAREN ALPHA}; }               \
    };

// clang-format off
KVX_BUDGET_RULE(ChannelInstSetLow8,  8,  (16, 22, 22 - L.n, 29 - L.c, 99),     (8, 22, 22 - L.n, 22 - L.c, 99))
KVX_BUDGET_RULE(ChannelInstSetMid8,  8,  (24, 21, 28 - L.n, 60 - L.cK, 99),    (8, 28, 28 - L.n, 60 - L.cK, 99))
KVX_BUDGET_RULE(ChannelInstSetHig8,  8,  (21, 58, 58 - L.n, 58 - L.cK, 99),    (8, 26, 26 - L.n, 58 - L.cK, 99))
KVX_BUDGET_RULE(ChannelInstSetLow16, 16, (24, 23, 30 - L.n, 62 - L.cK, 99),    (16, 23, 23 - L.n, 30 - L.c, 99))
KVX_BUDGET_RULE(ChannelInstSetMid16, 16, (24, 21, 60 - L.n, 60 - L.cK, 99),    (16, 60, 60 - L.n, 60 - L.cK, 99))
KVX_BUDGET_RULE(ChannelInstSetHig16, 16, (24, 19, 58 - L.n, 58 - L.cK, 99),    (16, 58, 58 - L.n, 58 - L.cK, 99))
KVX_BUDGET_RULE(ChannelInstSetLow32, 0,  (24, 50, 50 - L.n, 50 - L.c256, 99),  (24, 21, 21 - L.n, 50 - L.c, 99))
KVX_BUDGET_RULE(ChannelInstSetMid32, 0,  (24, 50, 50 - L.n, 50 - L.c256, 99),  (24, 21, 21 - L.n, 50 - L.c, 99))
KVX_BUDGET_RULE(ChannelInstSetHig32, 0,  (53, 48, 48 - L.n, 48 - L.c2048, 28), (24, 48, 48 - L.n, 48 - L.c, 99))
// clang-format on

#undef KVX_BUDGET_RULE
#undef KVX_UNPAREN

inline int minOf(const std::array<int, 5>& v) {
    int m = v[0];
    for (int x : v) m = x < m ? x : m;
    return m;
}

KVX_ISA_END
}  // namespace kvx

KVX_ISA_BEGIN

// The budgets for dry-run radius n and the kernel's lattice count at n. An integer alpha plane
// whose budget falls below its sample's bits cannot be blurred exactly: say why and stop.
template <class ChannelInstSet, bool hexagonKernel>
BitBudgets bitBudgetsFromCount(int n, double latticeCount) {
    using Rule = kvx::BudgetRule<ChannelInstSet>;
    const long long c = static_cast<long long>(latticeCount);
    const long long cK = hexagonKernel ? static_cast<long long>(latticeCount + latticeCount) : c;
    const long long c256 = static_cast<long long>(latticeCount * 256.0);
    const long long c2048 = static_cast<long long>(latticeCount * 2048.0);
    const kvx::BudgetLengths L{kvx::bitLength(static_cast<uint64_t>(n)), kvx::bitLength(static_cast<uint64_t>(c)),
                               kvx::bitLength(static_cast<uint64_t>(cK)), kvx::bitLength(static_cast<uint64_t>(c256)),
                               kvx::bitLength(static_cast<uint64_t>(c2048))};
    const std::array<int, 5> alpha = Rule::alpha(L);
    const BitBudgets b{kvx::minOf(Rule::colour(L)), kvx::minOf(alpha)};
    if (Rule::alphaMin > 0 && b.ADataBits < Rule::alphaMin) {
        std::cerr << "ADataBits : " << b.ADataBits << std::endl;
        for (int i = 0; i < 4; ++i) std::cerr << alpha[i] << std::endl;
        constexpr bool assertF = false;
        KVX_ASSERT(assertF);
    }
    return b;
}

// The budgets of a frame blurred with `radius`: the dry run counts the kernel's lattice points
// at the rounded-up radius, but at least 4.
template <class ChannelInstSet, class Kernel>
BitBudgets computeBitBudgets(float radius) {
    const int n = std::max(4, kvx::frameIntRadius(radius));
    double latticeCount;
    {
        std::map<std::pair<int, int>, long long> m;
        latticeCount = Kernel::template addParams<long long>(m, m, m, m, m, m, m, n, 1LL);
    }
    return bitBudgetsFromCount<ChannelInstSet, std::is_same<Kernel, Kernel6gonNeo>::value>(n, latticeCount);
}

KVX_ISA_END

#pragma once
// Plane blur row work: the weighted source rows that the deltas add into their lines.
#include <opencv2/core.hpp>

#include <algorithm>
#include <vector>

#include "Korvex/plane/BlurInstOps.h"
#include "Korvex/base/IsaNamespace.h"
#include "Korvex/plane/myBlurFastTemplateV4_layout.h"
#include "Korvex/plane/myBlurFastTemplateV4_wide.h"

namespace kvx {
KVX_ISA_BEGIN

// Weighted sample through the code's product, or its narrow form when the row allows it (both
// give the same value there).
template <class Ops, bool narrow, class sReal, class T>
inline auto weighted(sReal s, T w) {
    if constexpr (narrow) {
        return Ops::prodNarrow(s, w);
    } else {
        return Ops::prod(s, w);
    }
}

// Source row of a delta at iteration `it`: (it - rowBase - row) / rowDiv, or -1 when that is not
// a whole row inside the plane (the hexagon feeds image rows into even half rows only).
inline int sourceRow(int it, int rowBase, int rowDiv, int row, int rows) {
    const int h = it - rowBase - row;
    if (h < 0 || h % rowDiv != 0) return -1;
    const int s = h / rowDiv;
    return s < rows ? s : -1;
}

// One segment of a line where the same N deltas (N <= 8) reach every element: each element is
// loaded once, receives the weighted samples of the deltas in list order, and is stored once.
// The sums are those of one pass per delta, in the same order per element.
constexpr int kSegMax = 8;
static_assert(kSegMax <= kNarrowPassTerms, "a narrow pass must fit 32 bits");

template <class Ops, bool narrow, int N, class Line, class sReal, class T>
inline void segmentAs(Line* __restrict dst, const sReal* const (&src)[kSegMax], const T (&w)[kSegMax], int n) {
    int x0 = 0;  // the elements the vector pass did
    if constexpr (wide::kSegments<Ops, narrow>) x0 = wide::segment<Ops, N, Line>(dst, src, w, n);
    const sReal* __restrict s0 = src[0];
    const sReal* __restrict s1 = src[N > 1 ? 1 : 0];
    const sReal* __restrict s2 = src[N > 2 ? 2 : 0];
    const sReal* __restrict s3 = src[N > 3 ? 3 : 0];
    const sReal* __restrict s4 = src[N > 4 ? 4 : 0];
    const sReal* __restrict s5 = src[N > 5 ? 5 : 0];
    const sReal* __restrict s6 = src[N > 6 ? 6 : 0];
    const sReal* __restrict s7 = src[N > 7 ? 7 : 0];
#pragma omp simd
    for (int x = x0; x < n; ++x) {
        Line a = Ops::lineAdd(dst[x], weighted<Ops, narrow>(s0[x], w[0]));
        if constexpr (N > 1) a = Ops::lineAdd(a, weighted<Ops, narrow>(s1[x], w[1]));
        if constexpr (N > 2) a = Ops::lineAdd(a, weighted<Ops, narrow>(s2[x], w[2]));
        if constexpr (N > 3) a = Ops::lineAdd(a, weighted<Ops, narrow>(s3[x], w[3]));
        if constexpr (N > 4) a = Ops::lineAdd(a, weighted<Ops, narrow>(s4[x], w[4]));
        if constexpr (N > 5) a = Ops::lineAdd(a, weighted<Ops, narrow>(s5[x], w[5]));
        if constexpr (N > 6) a = Ops::lineAdd(a, weighted<Ops, narrow>(s6[x], w[6]));
        if constexpr (N > 7) a = Ops::lineAdd(a, weighted<Ops, narrow>(s7[x], w[7]));
        dst[x] = a;
    }
}

template <class Ops, bool narrow, class Line, class sReal, class T>
inline void segmentN(int N, Line* dst, const sReal* const (&src)[kSegMax], const T (&w)[kSegMax], int n) {
    switch (N) {
        case 1: return segmentAs<Ops, narrow, 1>(dst, src, w, n);
        case 2: return segmentAs<Ops, narrow, 2>(dst, src, w, n);
        case 3: return segmentAs<Ops, narrow, 3>(dst, src, w, n);
        case 4: return segmentAs<Ops, narrow, 4>(dst, src, w, n);
        case 5: return segmentAs<Ops, narrow, 5>(dst, src, w, n);
        case 6: return segmentAs<Ops, narrow, 6>(dst, src, w, n);
        case 7: return segmentAs<Ops, narrow, 7>(dst, src, w, n);
        default: return segmentAs<Ops, narrow, 8>(dst, src, w, n);
    }
}

// The box line's running sum over its elements [0, n), n >= 1.
template <class Ops, class Line>
inline void runningSum(Line* line, int n) {
    int e = 0;  // the elements the vector pass summed; line[e - 1] holds their total
    if constexpr (wide::kRunningSum<Line>) e = wide::runningSum<Line>(line, n);
    if (e == 0) e = 1;
    Line run = line[e - 1];
    for (; e < n; ++e) line[e] = run = Ops::lineAdd(line[e], run);
}

// A delta that reaches the line at this iteration: its source row, and the line elements
// [off, off + cols) it adds that row to.
template <class sReal, class T>
struct ActiveDelta {
    const sReal* src;
    int off;
    T weight;
    bool narrow;
};

// Per-call work space of the line passes, sized once so the row loop does not allocate.
template <class sReal, class T>
struct LinePassSpace {
    std::vector<ActiveDelta<sReal, T>> active;
    std::vector<int> cuts;
    explicit LinePassSpace(std::size_t maxDeltas) {
        active.reserve(maxDeltas);
        cuts.reserve(2 * maxDeltas);
    }
};

// Adds one delta list into a line (window) at iteration `it`. The line is cut where a delta's
// reach starts or ends; in each piece the deltas that reach it are applied together, in list
// order, so every element gets exactly the additions of one pass per delta, in the same order.
template <class Ops, class Line, class sReal, class T>
inline void addParamList(Line* window, const std::vector<BlurParam<T>>& list, const cv::Mat& input, int it,
                         int rowBase, int rowDiv, int c, const unsigned char* narrowRows,
                         LinePassSpace<sReal, T>& space) {
    const int cols = input.cols;
    auto& act = space.active;
    auto& cuts = space.cuts;
    act.clear();
    cuts.clear();
    for (const BlurParam<T>& p : list) {
        const int s = sourceRow(it, rowBase, rowDiv, p.row, input.rows);
        if (s < 0) continue;
        const int off = c + 1 + p.col;
        act.push_back(ActiveDelta<sReal, T>{input.ptr<sReal>(s), off, p.weight, narrowRows[s] != 0});
        cuts.push_back(off);
        cuts.push_back(off + cols);
    }
    if (act.empty() || cols <= 0) return;
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    const sReal* src[kSegMax] = {};
    T w[kSegMax] = {};
    auto apply = [&](int n, bool narrow, int e0, int e1) {
        if constexpr (Ops::hasNarrow) {
            if (narrow) return segmentN<Ops, true>(n, window + e0, src, w, e1 - e0);
        }
        segmentN<Ops, false>(n, window + e0, src, w, e1 - e0);
    };
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
        const int e0 = cuts[k], e1 = cuts[k + 1];
        int n = 0;
        bool narrow = true;
        for (const auto& d : act) {
            if (d.off > e0 || e0 >= d.off + cols) continue;
            src[n] = d.src + (e0 - d.off);
            w[n] = d.weight;
            narrow = narrow && d.narrow;
            if (++n == kSegMax) {  // more deltas than one pass takes: the rest follow in order
                apply(n, narrow, e0, e1);
                n = 0;
                narrow = true;
            }
        }
        if (n > 0) apply(n, narrow, e0, e1);
    }
}

KVX_ISA_END
}  // namespace kvx

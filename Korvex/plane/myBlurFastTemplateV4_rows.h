#pragma once
// Plane blur row work: the column update from the lines and the conversion of column values
// into output rows.
#include <cstdint>

#include "Korvex/plane/BlurInstOps.h"
#include "Korvex/base/IsaNamespace.h"
#include "Korvex/plane/myBlurFastTemplateV4_wide.h"

namespace kvx {
KVX_ISA_BEGIN

// dst[j] = prev[j] plus lines[0][j], lines[1][j], ... added left to right through the column
// conversion; dst may be prev (the single column line is updated in place). For 64-bit columns
// it also returns the OR of every new value shifted right by highShift, so the row output can
// tell whether all of them fit the 32-bit conversion.
template <class Ops, int N, class Column, class Line>
inline uint64_t combineLines(Column* dst, const Column* prev, Line* const (&lines)[N], int n, int highShift) {
    static_assert(N >= 2 && N <= 7, "kernels use 2 to 7 lines");
    const Line* __restrict l0 = lines[0];
    const Line* __restrict l1 = lines[1];
    const Line* __restrict l2 = lines[N > 2 ? 2 : 0];
    const Line* __restrict l3 = lines[N > 3 ? 3 : 0];
    const Line* __restrict l4 = lines[N > 4 ? 4 : 0];
    const Line* __restrict l5 = lines[N > 5 ? 5 : 0];
    const Line* __restrict l6 = lines[N > 6 ? 6 : 0];
    uint64_t high = 0;
#pragma omp simd reduction(| : high)
    for (int j = 0; j < n; ++j) {
        Column v = Ops::colAdd(Ops::colAdd(prev[j], l0[j]), l1[j]);
        if constexpr (N > 2) v = Ops::colAdd(v, l2[j]);
        if constexpr (N > 3) v = Ops::colAdd(v, l3[j]);
        if constexpr (N > 4) v = Ops::colAdd(v, l4[j]);
        if constexpr (N > 5) v = Ops::colAdd(v, l5[j]);
        if constexpr (N > 6) v = Ops::colAdd(v, l6[j]);
        dst[j] = v;
        if constexpr (Ops::kind == ColumnKind::Int64) high |= static_cast<uint64_t>(v) >> highShift;
    }
    return high;
}

// One output row from one column line. `fits`: every value shifted right by the shift is below
// 2^31, so the signed 32-bit conversion, which vectorises, equals the unsigned one.
template <class Ops, class Out, class Column>
inline void outputRow(Out* __restrict dst, const Column* __restrict v, const OutputScale<Ops>& os, int n,
                      bool fits) {
    const auto scale = os.scale;
    if constexpr (Ops::kind == ColumnKind::Int64) {
        const int sh = os.shift;
        if (fits) {
#pragma omp simd
            for (int j = 0; j < n; ++j)
                dst[j] = static_cast<float>(static_cast<int32_t>(static_cast<uint64_t>(v[j]) >> sh)) * scale;
            return;
        }
        if (sh > 0) {
#pragma omp simd
            for (int j = 0; j < n; ++j)
                dst[j] = static_cast<float>(static_cast<uint32_t>(static_cast<uint64_t>(v[j]) >> sh)) * scale;
            return;
        }
    }
#pragma omp simd
    for (int j = 0; j < n; ++j) dst[j] = Ops::toOut(v[j]) * scale;
}

// One hexagon output row from its two half-row column lines A and B. With a shift the sum is
// formed before shifting, so the dropped low bits of A and B can still carry. `fits`: A and B
// are below 2^(30 + shift), so each (shift 0) or their shifted sum fits the signed conversion.
template <class Ops, class Out, class Column>
inline void outputRowPair(Out* __restrict dst, const Column* __restrict A, const Column* __restrict B,
                          const OutputScale<Ops>& os, int n, bool fits) {
    const auto scale = os.scale;
    if constexpr (Ops::kind == ColumnKind::Int64) {
        const int sh = os.shift;
        if (sh > 0) {
            if (fits) {
#pragma omp simd
                for (int j = 0; j < n; ++j) {
                    const uint64_t sum = static_cast<uint64_t>(A[j]) + static_cast<uint64_t>(B[j]);
                    dst[j] = static_cast<float>(static_cast<int32_t>(sum >> sh)) * scale;
                }
                return;
            }
#pragma omp simd
            for (int j = 0; j < n; ++j) {
                const uint64_t sum = static_cast<uint64_t>(A[j]) + static_cast<uint64_t>(B[j]);
                dst[j] = static_cast<float>(static_cast<uint32_t>(sum >> sh)) * scale;
            }
            return;
        }
        if (fits) {
#pragma omp simd
            for (int j = 0; j < n; ++j) {
                const float a = static_cast<float>(static_cast<int32_t>(A[j]));
                const float b = static_cast<float>(static_cast<int32_t>(B[j]));
                dst[j] = (a + b) * scale;
            }
            return;
        }
    }
#pragma omp simd
    for (int j = 0; j < n; ++j) {
        const Out a = Ops::toOut(A[j]);
        const Out b = Ops::toOut(B[j]);
        dst[j] = (a + b) * scale;
    }
}

// The fused vector pass over the row's whole vectors, then combineLines over the rest; `j` the
// elements the vector pass did. Returns the fit test of the whole row (as combineLines).
template <class Ops, int N, class Out, class Column, class Line>
inline uint64_t combineFused(Out* dst, Column* cur, const Column* prev, Line* const (&lines)[N],
                             const OutputScale<Ops>& os, int n, int highShift, bool pair, int& j) {
    uint64_t high = 0;
    j = wide::combineAndOutput<Ops>(dst, cur, prev, lines, os, n, highShift, pair, high);
    Line* rest[N];
    for (int k = 0; k < N; ++k) rest[k] = lines[k] + j;
    return high | combineLines<Ops>(cur + j, prev + j, rest, n - j, highShift);
}

// The column line updated from the lines, and the output row it gives (all kernels but the
// hexagon).
template <class Ops, int N, class Out, class Column, class Line>
inline void combineAndOutput(Out* dst, Column* col, Line* const (&lines)[N], const OutputScale<Ops>& os, int n) {
    const int highShift = 31 + os.shift;
    if constexpr (wide::kFusedRows<Ops>) {
        int j;
        if (combineFused<Ops>(dst, col, col, lines, os, n, highShift, false, j) == 0)
            outputRow<Ops>(dst + j, col + j, os, n - j, true);
        else
            outputRow<Ops>(dst, col, os, n, false);
        return;
    }
    outputRow<Ops>(dst, col, os, n, combineLines<Ops>(col, col, lines, n, highShift) == 0);
}

// The hexagon's half-row column line `cur` formed from `prev` and the lines, and the output row
// of the pair; `prevHigh` is what this returned for `prev` (the fit test of combineLines).
template <class Ops, int N, class Out, class Column, class Line>
inline uint64_t combineAndOutputPair(Out* dst, Column* cur, const Column* prev, Line* const (&lines)[N],
                                     const OutputScale<Ops>& os, int n, uint64_t prevHigh) {
    const int highShift = 30 + os.shift;
    if constexpr (wide::kFusedRows<Ops>) {
        int j;
        const uint64_t curHigh = combineFused<Ops>(dst, cur, prev, lines, os, n, highShift, true, j);
        if ((prevHigh | curHigh) == 0)
            outputRowPair<Ops>(dst + j, prev + j, cur + j, os, n - j, true);
        else
            outputRowPair<Ops>(dst, prev, cur, os, n, false);
        return curHigh;
    }
    const uint64_t curHigh = combineLines<Ops>(cur, prev, lines, n, highShift);
    outputRowPair<Ops>(dst, prev, cur, os, n, (prevHigh | curHigh) == 0);
    return curHigh;
}

KVX_ISA_END
}  // namespace kvx

#pragma once
// Constant-cost polygon blur of one plane. The kernel's point deltas are written, row by row,
// into running line sums: a box line summed rightwards, and slanted lines that are windows
// sliding through regions of their own, so that a value written once drifts along the kernel
// edge's slope without any copying. A column line accumulates all lines and so integrates the
// polygon's indicator. The cost per pixel depends only on the number of deltas, not the radius.
#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "Korvex/BlurInst.h"
#include "Korvex/BlurInstOps.h"
#include "Korvex/DepthOf.h"
#include "Korvex/KvAssert.h"
#include "Korvex/PolygonKernels.h"
#include "Korvex/ScratchVector.h"

namespace kvx {

// Which lines a kernel uses. The hexagon iterates over half rows and has two column lines.
template <class Kernel>
struct KernelLines;
template <>
struct KernelLines<Kernel6gonNeo> {
    static constexpr bool hex = true, box = false, l11 = true, l12 = false, l21 = false;
};
template <>
struct KernelLines<Kernel8gonNeo> {
    static constexpr bool hex = false, box = true, l11 = true, l12 = false, l21 = false;
};
template <>
struct KernelLines<Kernel12gonNeo> {
    static constexpr bool hex = false, box = true, l11 = false, l12 = true, l21 = true;
};
template <>
struct KernelLines<Kernel16gonNeo> {
    static constexpr bool hex = false, box = true, l11 = true, l12 = true, l21 = true;
};

template <class T>
struct BlurParam {
    int col;
    int row;
    T weight;
};

inline std::size_t roundUp128(std::size_t n) { return (n + 127) / 128 * 128; }

// Integer radius c (the ceiling) and the truncated fraction Y = (c - radius) * 2^fracBits.
// The difference is formed in float; for double weights the product is formed in double.
template <class T, int fracBits>
inline int64_t radiusFraction(int c, float radius) {
    const float diff = static_cast<float>(c) - radius;
    if constexpr (std::is_same_v<T, double>) {
        return static_cast<int64_t>(static_cast<double>(diff) * static_cast<double>(1 << fracBits));
    } else {
        return static_cast<int64_t>(diff * static_cast<float>(1 << fracBits));
    }
}

// Map entries whose contributions cancelled are dropped (weights are whole numbers).
template <class T>
inline bool weightKept(T w) {
    if constexpr (std::is_same_v<T, float>) {
        return std::fabs(w) > 7.62939453125e-06f;
    } else if constexpr (std::is_same_v<T, double>) {
        return std::fabs(w) > 7.62939453125e-06;
    } else {
        return std::abs(static_cast<int>(w)) > 0;
    }
}

// Sizes and byte offsets of one call's scratch layout; regions of unused lines are empty.
struct BlurLayout {
    int c = 0, g = 0, outRows = 0, outCols = 0, S = 0, s0 = 0, L = 0;
    std::size_t outStride = 0, colBytes = 0, lineLen = 0;
    std::size_t outBytes = 0, colOff = 0, boxOff = 0, l11Off = 0, r11Off = 0, l21Off = 0, r21Off = 0,
                l12Off = 0, r12Off = 0, total = 0;
};

template <class BlurInst, class Kernel>
inline BlurLayout makeBlurLayout(int rows, int cols, int c, bool expand) {
    using KL = KernelLines<Kernel>;
    using Line = typename BlurInst::Line;
    using Column = typename BlurInst::Column;
    using Out = typename BlurInst::Out;
    BlurLayout b;
    b.c = c;
    b.g = expand ? c : 0;
    b.outRows = rows + 2 * b.g;
    b.outCols = cols + 2 * b.g;
    b.S = KL::hex ? 2 * (rows + b.g + c) : rows + b.g + c;
    b.s0 = expand ? 0 : (KL::hex ? 2 * c : c);
    b.L = expand ? 1 : c + 1;
    b.outStride = roundUp128(static_cast<std::size_t>(b.outCols) * sizeof(Out));
    b.colBytes = roundUp128(static_cast<std::size_t>(cols + 2 * c + 13) * sizeof(Column));
    b.lineLen = b.colBytes / sizeof(Column);
    const std::size_t S = static_cast<std::size_t>(b.S), len = b.lineLen, el = sizeof(Line);
    std::size_t at = static_cast<std::size_t>(b.outRows) * b.outStride;
    b.outBytes = at;
    b.colOff = at;
    at += KL::hex ? 2 * b.colBytes : b.colBytes;
    b.boxOff = at;
    if (KL::box) at += len * el;
    b.l11Off = at;
    if (KL::l11) at += (S + len) * el;
    b.r11Off = at;
    if (KL::l11) at += (S + len) * el;
    b.l21Off = at;
    if (KL::l21) at += 2 * (S + len) * el;
    b.r21Off = at;
    if (KL::l21) at += 2 * (S + len) * el;
    b.l12Off = at;
    if (KL::l12) at += (2 * S + len) * el;
    b.r12Off = at;
    if (KL::l12) at += (2 * S + len) * el;
    b.total = at;
    return b;
}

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

template <class Ops, bool narrow, int N, class Line, class sReal, class T>
inline void segmentAs(Line* __restrict dst, const sReal* const (&src)[kSegMax], const T (&w)[kSegMax], int n) {
    const sReal* __restrict s0 = src[0];
    const sReal* __restrict s1 = src[N > 1 ? 1 : 0];
    const sReal* __restrict s2 = src[N > 2 ? 2 : 0];
    const sReal* __restrict s3 = src[N > 3 ? 3 : 0];
    const sReal* __restrict s4 = src[N > 4 ? 4 : 0];
    const sReal* __restrict s5 = src[N > 5 ? 5 : 0];
    const sReal* __restrict s6 = src[N > 6 ? 6 : 0];
    const sReal* __restrict s7 = src[N > 7 ? 7 : 0];
#pragma omp simd
    for (int x = 0; x < n; ++x) {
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
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
        const int e0 = cuts[k], e1 = cuts[k + 1];
        int n = 0;
        bool narrow = true;
        for (const auto& d : act) {
            if (d.off > e0 || e0 >= d.off + cols) continue;
            src[n] = d.src + (e0 - d.off);
            w[n] = d.weight;
            narrow = narrow && d.narrow;
            if (++n == kSegMax) {
                if constexpr (Ops::hasNarrow) {
                    if (narrow) {
                        segmentN<Ops, true>(n, window + e0, src, w, e1 - e0);
                    } else {
                        segmentN<Ops, false>(n, window + e0, src, w, e1 - e0);
                    }
                } else {
                    segmentN<Ops, false>(n, window + e0, src, w, e1 - e0);
                }
                n = 0;
                narrow = true;
            }
        }
        if (n == 0) continue;
        if constexpr (Ops::hasNarrow) {
            if (narrow) {
                segmentN<Ops, true>(n, window + e0, src, w, e1 - e0);
                continue;
            }
        }
        segmentN<Ops, false>(n, window + e0, src, w, e1 - e0);
    }
}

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

}  // namespace kvx

template <class BlurInst, class Kernel, int fracBits>
cv::Mat myBlurFastTemplate4(const cv::Mat& input, float radius, ScratchVector& buffer, bool expand, double gain) {
    using namespace kvx;
    using sReal = typename BlurInst::sReal;
    using T = typename BlurInst::Weight;
    using Line = typename BlurInst::Line;
    using Column = typename BlurInst::Column;
    using Out = typename BlurInst::Out;
    using Ops = BlurOps<BlurInst>;
    using KL = KernelLines<Kernel>;
    using Params = std::vector<BlurParam<T>>;

    KVX_ASSERT(input.depth() == getDepthFromType<sReal>());

    // Radius split: the fractional radius blends the polygons of radii c and c - 1.
    const int c = static_cast<int>(static_cast<double>(std::ceil(radius)) + 0.125);
    const int64_t Y = radiusFraction<T, fracBits>(c, radius);
    T w1, w2;
    if constexpr (std::is_integral_v<T>) {
        w1 = static_cast<T>((int64_t(1) << fracBits) - Y);
        w2 = static_cast<T>(Y);
    } else {
        w1 = static_cast<T>(static_cast<T>(1 << fracBits) - static_cast<T>(Y));
        w2 = static_cast<T>(Y);
    }

    Params lists[7];  // box, L11, R11, L12, R12, L21, R21
    double total;
    {
        DeltaMap<T> maps[7];
        total = Kernel::template addParams<T>(maps[0], maps[1], maps[2], maps[3], maps[4], maps[5], maps[6], c, w1);
        total += Kernel::template addParams<T>(maps[0], maps[1], maps[2], maps[3], maps[4], maps[5], maps[6], c - 1,
                                               w2);
        for (int m = 0; m < 7; ++m) {
            for (const auto& e : maps[m]) {
                if (!weightKept(e.second)) continue;
                const T w = static_cast<T>(e.second * static_cast<T>(Ops::weightFactor));
                lists[m].push_back(BlurParam<T>{e.first.second, e.first.first, w});
            }
        }
    }

    const int rows = input.rows, cols = input.cols;
    std::vector<unsigned char> narrow(static_cast<std::size_t>(rows), 0);
    if constexpr (Ops::hasNarrow) {
        for (int y = 0; y < rows; ++y) narrow[y] = Ops::rowNarrowSafe(input.ptr<sReal>(y), cols, fracBits);
    }
    const BlurLayout lay = makeBlurLayout<BlurInst, Kernel>(rows, cols, c, expand);
    resizeScratch(buffer, lay.total);
    unsigned char* base = buffer.data();
    std::memset(base + lay.outBytes, 0, lay.total - lay.outBytes);

    cv::Mat result(lay.outRows, lay.outCols, std::is_same_v<Out, double> ? CV_64FC1 : CV_32FC1, base,
                   lay.outStride);
    const OutputScale<Ops> os = makeOutputScale<Ops>(gain, total, KL::hex ? 2 : 1);

    const int S = lay.S, L = lay.L, outCols = lay.outCols;
    const std::size_t len = lay.lineLen;
    auto lineAt = [&](std::size_t off) { return reinterpret_cast<Line*>(base + off); };
    auto outRow = [&](int r) { return reinterpret_cast<Out*>(base + static_cast<std::size_t>(r) * lay.outStride); };

    // Window starts and the region bounds the assertions check against.
    Line* const R11mat = lineAt(lay.r11Off);
    Line* const R12mat = lineAt(lay.r12Off);
    Line* const R21mat = lineAt(lay.r21Off);
    Line* L11it = lineAt(lay.l11Off);
    Line* R11it = R11mat + S;
    Line* L12it = lineAt(lay.l12Off);
    Line* R12it = R12mat + 2 * static_cast<std::ptrdiff_t>(S);
    // Index 0 (second half) serves even iterations, index 1 (first half) odd ones.
    Line* L21its[2] = {lineAt(lay.l21Off) + (S + len), lineAt(lay.l21Off)};
    Line* R21its[2] = {R21mat + (S + len) + S, R21mat + S};

    std::size_t maxDeltas = 0;
    for (const Params& l : lists) maxDeltas = std::max(maxDeltas, l.size());
    LinePassSpace<sReal, T> space(maxDeltas);

    Column* const col0 = reinterpret_cast<Column*>(base + lay.colOff);
    Line* const box = lineAt(lay.boxOff);
    const int rowBase = KL::hex ? 2 * c : c, rowDiv = KL::hex ? 2 : 1;
    const int sumEnd = cols + 2 * c + 10;
    uint64_t prevHigh = 0;  // hexagon: the fit test of the previous half-row column line
    for (int i = 0; i < S; ++i) {
        if constexpr (KL::box) std::memset(static_cast<void*>(box), 0, len * sizeof(Line));
        // Slide every window the kernel uses to its place for this iteration.
        if constexpr (KL::l11) {
            ++L11it;
            KVX_ASSERT(L11it < R11mat);
            --R11it;
            KVX_ASSERT(R11it >= R11mat);
        }
        if constexpr (KL::l12) {
            L12it += 2;
            KVX_ASSERT(L12it < R12mat);
            R12it -= 2;
            KVX_ASSERT(R12it >= R12mat);
        }
        Line*& L21it = L21its[i & 1];
        Line*& R21it = R21its[i & 1];
        if constexpr (KL::l21) {
            ++L21it;
            KVX_ASSERT(L21it < R21mat);
            --R21it;
            KVX_ASSERT(R21it >= R21mat);
        }
        Line* const windows[7] = {box, L11it, R11it, L12it, R12it, L21it, R21it};

        for (int k = 0; k < 7; ++k)
            if (!lists[k].empty())
                addParamList<Ops, Line, sReal>(windows[k], lists[k], input, i, rowBase, rowDiv, c, narrow.data(),
                                               space);
        if constexpr (KL::box) {
            Line run = box[0];
            for (int e = 1; e <= sumEnd; ++e) box[e] = run = Ops::lineAdd(box[e], run);
        }

        if constexpr (KL::hex) {
            // Two half-row column lines swap roles every iteration.
            Column* prev = (i & 1) ? col0 : col0 + len;
            Column* cur = (i & 1) ? col0 + len : col0;
            Line* const used[2] = {L11it + L, R11it + L};
            const uint64_t curHigh = combineLines<Ops>(cur, prev, used, outCols, 30 + os.shift);
            if (i >= lay.s0 && (i & 1))
                outputRowPair<Ops>(outRow((i - lay.s0 - 1) / 2), prev, cur, os, outCols, (prevHigh | curHigh) == 0);
            prevHigh = curHigh;
        } else {
            uint64_t high;
            if constexpr (std::is_same_v<Kernel, Kernel8gonNeo>) {
                Line* const used[3] = {box + L, L11it + L, R11it + L};
                high = combineLines<Ops>(col0, col0, used, outCols, 31 + os.shift);
            } else if constexpr (std::is_same_v<Kernel, Kernel12gonNeo>) {
                Line* const used[5] = {box + L, L12it + L, R12it + L, L21it + L, R21it + L};
                high = combineLines<Ops>(col0, col0, used, outCols, 31 + os.shift);
            } else {
                Line* const used[7] = {box + L, L11it + L, R11it + L, L12it + L, R12it + L, L21it + L, R21it + L};
                high = combineLines<Ops>(col0, col0, used, outCols, 31 + os.shift);
            }
            if (i >= lay.s0) outputRow<Ops>(outRow(i - lay.s0), col0, os, outCols, high == 0);
        }
    }
    return result;
}

// Every (code, fraction bits) the channel sets use, with each kernel; compiled once in the
// myBlurFastTemplateV4_*.cpp units.
#define KVX_BLUR_DECL(INST, KERNEL, FB) \
    template cv::Mat myBlurFastTemplate4<INST<1>, KERNEL, FB>(const cv::Mat&, float, ScratchVector&, bool, double);
#define KVX_BLUR_EXTERN(INST, KERNEL, FB) extern KVX_BLUR_DECL(INST, KERNEL, FB)
#define KVX_BLUR_EACH_KERNEL(X, INST, FB) \
    X(INST, Kernel6gonNeo, FB) X(INST, Kernel8gonNeo, FB) X(INST, Kernel12gonNeo, FB) X(INST, Kernel16gonNeo, FB)
#define KVX_BLUR_ALL_CODES(X, Y)                                                                        \
    X(Y, BlurInstCIL, 3) X(Y, BlurInstCIL, 5) X(Y, BlurInstFIL, 1) X(Y, BlurInstFIL, 3) X(Y, BlurInstFLL, 3) \
    X(Y, BlurInstFLL, 5) X(Y, BlurInstHLL, 5) X(Y, BlurInstSFI, 1) X(Y, BlurInstSFI, 2) X(Y, BlurInstSLL, 3) \
    X(Y, BlurInstSLL, 5) X(Y, BlurInstCFF, 2) X(Y, BlurInstFFD, 3) X(Y, BlurInstFDD, 3) X(Y, BlurInstFDD, 5) \
    X(Y, BlurInstDDD, 5)

KVX_BLUR_ALL_CODES(KVX_BLUR_EACH_KERNEL, KVX_BLUR_EXTERN)

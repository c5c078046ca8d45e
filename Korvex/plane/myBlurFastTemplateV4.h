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

#include "Korvex/plane/BlurInst.h"
#include "Korvex/plane/BlurInstOps.h"
#include "Korvex/base/DepthOf.h"
#include "Korvex/base/IsaNamespace.h"
#include "Korvex/base/KvAssert.h"
#include "Korvex/plane/PolygonKernels.h"
#include "Korvex/base/ScratchVector.h"
#include "Korvex/plane/myBlurFastTemplateV4_layout.h"
#include "Korvex/plane/myBlurFastTemplateV4_lines.h"
#include "Korvex/plane/myBlurFastTemplateV4_rows.h"

KVX_ISA_BEGIN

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
    const int c = frameIntRadius(radius);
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

    // Window starts and the region bounds the assertions check against; lines the kernel does
    // not use have no region and no window.
    Line* const R11mat = lineAt(lay.r11Off);
    Line* const R12mat = lineAt(lay.r12Off);
    Line* const R21mat = lineAt(lay.r21Off);
    Line *L11it = nullptr, *R11it = nullptr, *L12it = nullptr, *R12it = nullptr;
    Line *L21its[2] = {nullptr, nullptr}, *R21its[2] = {nullptr, nullptr};
    if constexpr (KL::l11) {
        L11it = lineAt(lay.l11Off);
        R11it = R11mat + S;
    }
    if constexpr (KL::l12) {
        L12it = lineAt(lay.l12Off);
        R12it = R12mat + 2 * static_cast<std::ptrdiff_t>(S);
    }
    if constexpr (KL::l21) {
        // Index 0 (second half) serves even iterations, index 1 (first half) odd ones.
        L21its[0] = lineAt(lay.l21Off) + (S + len);
        L21its[1] = lineAt(lay.l21Off);
        R21its[0] = R21mat + (S + len) + S;
        R21its[1] = R21mat + S;
    }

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
        // The lines the kernel uses, in the order above, read at the column offset L.
        constexpr bool uses[7] = {KL::box, KL::l11, KL::l11, KL::l12, KL::l12, KL::l21, KL::l21};
        constexpr int nUsed = KL::box + 2 * (KL::l11 + KL::l12 + KL::l21);
        Line* used[nUsed];
        for (int k = 0, u = 0; k < 7; ++k)
            if (uses[k]) used[u++] = windows[k] + L;

        for (int k = 0; k < 7; ++k)
            if (!lists[k].empty())
                addParamList<Ops, Line, sReal>(windows[k], lists[k], input, i, rowBase, rowDiv, c, narrow.data(),
                                               space);
        if constexpr (KL::box) runningSum<Ops>(box, sumEnd + 1);

        if constexpr (KL::hex) {
            // Two half-row column lines swap roles every iteration.
            Column* prev = (i & 1) ? col0 : col0 + len;
            Column* cur = (i & 1) ? col0 + len : col0;
            if (i >= lay.s0 && (i & 1))
                prevHigh = combineAndOutputPair<Ops>(outRow((i - lay.s0 - 1) / 2), cur, prev, used, os, outCols,
                                                     prevHigh);
            else
                prevHigh = combineLines<Ops>(cur, prev, used, outCols, 30 + os.shift);
        } else if (i >= lay.s0) {
            combineAndOutput<Ops>(outRow(i - lay.s0), col0, used, os, outCols);
        } else {
            combineLines<Ops>(col0, col0, used, outCols, 31 + os.shift);
        }
    }
    wide::storesDone();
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

KVX_ISA_END

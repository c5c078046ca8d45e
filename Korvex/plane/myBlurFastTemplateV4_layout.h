#pragma once
// Plane blur set-up: which lines each kernel uses, the radius split, the weight filter and the
// scratch layout of one call.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include "Korvex/base/BlurEnums.h"
#include "Korvex/base/IsaNamespace.h"
#include "Korvex/plane/PolygonKernels.h"
#include "Korvex/base/SizeRules.h"

namespace kvx {
KVX_ISA_BEGIN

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

// Map entries whose contributions cancelled are dropped (weights are whole numbers, so any
// threshold below 1 tells them apart; the gain threshold serves).
template <class T>
inline bool weightKept(T w) {
    if constexpr (std::is_floating_point_v<T>) {
        return std::fabs(w) > static_cast<T>(gainEps);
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
    b.outStride = align128(static_cast<std::size_t>(b.outCols) * sizeof(Out));
    b.colBytes = align128(static_cast<std::size_t>(cols + 2 * c + 13) * sizeof(Column));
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

KVX_ISA_END
}  // namespace kvx

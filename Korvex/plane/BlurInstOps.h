#pragma once
// Per-code arithmetic of the polygon blur: how a weighted sample enters a line, how lines add,
// how a line value enters the column sum, and how a column value becomes an output sample.
// Integer sums wrap (adds go through unsigned types, so wrapping is defined); products that
// enter an integer line are truncated toward zero, which is symmetric in sign, so a delta of
// weight -w removes exactly what +w added and no residue stays in the running sums.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Korvex/base/BitLength.h"
#include "Korvex/plane/BlurInst.h"
#include "Korvex/base/HalfFloat.h"
#include "Korvex/base/IsaNamespace.h"

namespace kvx {
KVX_ISA_BEGIN

inline int32_t wrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int64_t wrapAdd(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

// How the column sums become output: 64-bit columns are shifted into 31 bits first; a 32-bit
// column (SFI) and floating columns convert directly.
enum class ColumnKind { Int64, Int32, Floating };

template <class BI>
struct BlurOps;

// Shared parts of the codes whose column is a 64-bit integer. M bounds a sample magnitude
// (times the weight factor) for the shift.
template <class BI, long long Mval, int WeightFactor>
struct Int64ColumnOps {
    using Line = typename BI::Line;
    using Column = typename BI::Column;
    using Out = typename BI::Out;
    using Scale = float;
    static constexpr ColumnKind kind = ColumnKind::Int64;
    static constexpr bool hasNarrow = false;
    static constexpr long long M = Mval;
    static constexpr int weightFactor = WeightFactor;
    static Line lineAdd(Line a, Line b) { return wrapAdd(a, b); }
    // A 32-bit line value is sign-extended; additions are modulo 2^64.
    static Column colAdd(Column c, Line v) { return wrapAdd(c, static_cast<int64_t>(v)); }
    static Out toOut(Column v) { return static_cast<float>(static_cast<uint64_t>(v)); }
};

template <int W>
struct BlurOps<BlurInstCIL<W>> : Int64ColumnOps<BlurInstCIL<W>, 255, 1> {
    static int32_t prod(unsigned char s, short w) { return static_cast<int32_t>(s) * static_cast<int32_t>(w); }
};
template <int W>
struct BlurOps<BlurInstFIL<W>> : Int64ColumnOps<BlurInstFIL<W>, 65535, 1> {
    static int32_t prod(float s, float w) { return static_cast<int32_t>(s * w); }
};

// Each code's weighted sample in its line type is `prod`. The codes that truncate float
// products into 64-bit lines have a narrow form as well: while a product's magnitude stays
// within 32 bits, truncating it to 32 bits and widening gives the same value, and that form
// vectorises. `rowNarrowSafe` tells, per source row, whether every product of that row with any
// weight of the call (magnitude at most 2^fracBits, half weights 32 times that) stays at or below
// 2^kNarrowProductBits; one pass adds at most kNarrowPassTerms products into an element, so
// their sum fits 32 bits as well (8 x 2^27 = 2^30) and the vector passes sum them in 32 bits.
constexpr int kNarrowProductBits = 27;
constexpr int kNarrowPassTerms = 8;
template <int W>
struct BlurOps<BlurInstFLL<W>> : Int64ColumnOps<BlurInstFLL<W>, 65535, 1> {
    static constexpr bool hasNarrow = true;
    static int64_t prod(float s, float w) { return static_cast<int64_t>(s * w); }
    static int64_t prodNarrow(float s, float w) { return static_cast<int64_t>(static_cast<int32_t>(s * w)); }
    // The largest magnitude is taken of the bit patterns: those of non-negative floats order like
    // the values, NaN's lie above infinity's, so one compare rejects both, and an integer maximum
    // vectorises with every compiler (a float one only under fast-math rules).
    static bool rowNarrowSafe(const float* row, int n, int fracBits) {
        int32_t m = 0;
#pragma omp simd reduction(max : m)
        for (int x = 0; x < n; ++x) {
            int32_t b;
            std::memcpy(&b, &row[x], 4);
            b &= 0x7fffffff;
            m = b > m ? b : m;
        }
        const float limit = std::ldexp(1.0f, kNarrowProductBits - fracBits);
        int32_t limitBits;
        std::memcpy(&limitBits, &limit, 4);
        return m < limitBits;
    }
};
// Half samples: the weights carry a factor 32 so that small half values still leave whole
// products; the bound is the largest finite half times that factor.
template <int W>
struct BlurOps<BlurInstHLL<W>> : Int64ColumnOps<BlurInstHLL<W>, 65504LL * 32, 32> {
    static constexpr bool hasNarrow = true;
    static int64_t prod(HalfFloat::float16 s, float w) {
        return static_cast<int64_t>(HalfFloat::halfBitsToFloat(s.bits) * w);
    }
    static int64_t prodNarrow(HalfFloat::float16 s, float w) {
        return static_cast<int64_t>(static_cast<int32_t>(HalfFloat::halfBitsToFloat(s.bits) * w));
    }
    // Finite halves stay below 65504 x 1024 < 2^26 through any weight.
    static bool rowNarrowSafe(const HalfFloat::float16* row, int n, int) {
        int bad = 0;
#pragma omp simd reduction(| : bad)
        for (int x = 0; x < n; ++x) bad |= (row[x].bits & 0x7c00) == 0x7c00;
        return !bad;
    }
};
// 16-bit samples through weights of at most 32 stay below 2^21: always narrow.
template <int W>
struct BlurOps<BlurInstSLL<W>> : Int64ColumnOps<BlurInstSLL<W>, 65535, 1> {
    static constexpr bool hasNarrow = true;
    static int64_t prod(unsigned short s, float w) { return static_cast<int64_t>(static_cast<float>(s) * w); }
    static int64_t prodNarrow(unsigned short s, float w) {
        return static_cast<int64_t>(static_cast<int32_t>(static_cast<float>(s) * w));
    }
    static bool rowNarrowSafe(const unsigned short*, int, int) { return true; }
};

template <int W>
struct BlurOps<BlurInstSFI<W>> {
    using Scale = float;
    static constexpr ColumnKind kind = ColumnKind::Int32;
    static constexpr bool hasNarrow = false;
    static constexpr int weightFactor = 1;
    static float prod(unsigned short s, float w) { return static_cast<float>(s) * w; }
    static float lineAdd(float a, float b) { return a + b; }
    static int32_t colAdd(int32_t c, float v) { return wrapAdd(c, static_cast<int32_t>(v)); }
    static float toOut(int32_t v) { return static_cast<float>(v); }
};

// Floating sums: each product is rounded to the line type before it is added; a column value
// is rounded to the output type before the scale multiplies it.
template <class BI>
struct FloatingOps {
    using Line = typename BI::Line;
    using Column = typename BI::Column;
    using Out = typename BI::Out;
    using Scale = Out;
    static constexpr ColumnKind kind = ColumnKind::Floating;
    static constexpr bool hasNarrow = false;
    static constexpr int weightFactor = 1;
    static Line prod(typename BI::sReal s, typename BI::Weight w) {
        return static_cast<Line>(static_cast<Line>(s) * static_cast<Line>(w));
    }
    static Line lineAdd(Line a, Line b) { return a + b; }
    static Column colAdd(Column c, Line v) { return c + static_cast<Column>(v); }
    static Out toOut(Column v) { return static_cast<Out>(v); }
};
template <int W>
struct BlurOps<BlurInstCFF<W>> : FloatingOps<BlurInstCFF<W>> {};
template <int W>
struct BlurOps<BlurInstFFD<W>> : FloatingOps<BlurInstFFD<W>> {};
template <int W>
struct BlurOps<BlurInstFDD<W>> : FloatingOps<BlurInstFDD<W>> {};
template <int W>
struct BlurOps<BlurInstDDD<W>> : FloatingOps<BlurInstDDD<W>> {};

// Sample accumulation: a line element plus the weighted sample, in the line type.
template <class Ops, class Line, class S, class T>
inline Line accumulate(Line e, S s, T w) {
    return Ops::lineAdd(e, Ops::prod(s, w));
}

// Right shift that brings every column value from 0 to `bound` below 2^31.
inline int columnShift(uint64_t bound) {
    const int len = bitLength(bound);
    return len > 31 ? len - 31 : 0;
}

// Output scale and shift of one call; k = 2 for the hexagon, whose output adds two half-row sums.
template <class Ops>
struct OutputScale {
    typename Ops::Scale scale;
    int shift;
};

template <class Ops>
inline OutputScale<Ops> makeOutputScale(double gain, double total, int k) {
    OutputScale<Ops> os{};
    os.shift = 0;
    if constexpr (Ops::kind == ColumnKind::Int64) {
        const uint64_t bound = static_cast<uint64_t>(static_cast<int64_t>(total) * (Ops::M * k));
        os.shift = columnShift(bound);
        const double pow2 = static_cast<double>(uint64_t(1) << os.shift);
        os.scale = static_cast<float>(gain * pow2 / (static_cast<double>(Ops::weightFactor) * k * total));
    } else {
        os.scale = static_cast<typename Ops::Scale>(gain / (k * total));
    }
    return os;
}

KVX_ISA_END
}  // namespace kvx

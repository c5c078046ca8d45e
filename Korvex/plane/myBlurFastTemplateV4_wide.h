#pragma once
// Plane blur line passes written with 256-bit integer vectors, for the units compiled with AVX2
// (x86-64-v3 and v4): the sample accumulation of the codes whose lines are integers, the box
// line's running sum, and the column update of the 64-bit column codes fused with the output row
// it gives. The compiler's own vectorisation of these loops widens every 8-bit product through
// 16-bit multiplies and shuffles, widens every narrow product to 64 bits on its own, converts
// half samples without F16C, and cannot vectorise the running sum at all. Integer sums are exact
// (or wrap modulo 2^32 and 2^64), so the order in which the vectors add gives the same bits as
// the scalar passes, which remain the form of every other unit. Floating lines keep the scalar
// forms: their sums round, and only the order of the scalar passes gives the bits of every level.
#include <cstdint>
#include <type_traits>

#include "Korvex/plane/BlurInst.h"
#include "Korvex/plane/BlurInstOps.h"
#include "Korvex/base/IsaNamespace.h"

#if defined(__AVX2__) && defined(__F16C__)
#include <immintrin.h>
#define KVX_WIDE_LINES 1
#else
#define KVX_WIDE_LINES 0
#endif

namespace kvx {
KVX_ISA_BEGIN
namespace wide {

// What this unit has written with vectors: the 8-bit code's products into 32-bit lines, the
// narrow products of the codes with 64-bit lines, and running sums of 32- and 64-bit lines.
template <class Ops, bool narrow>
constexpr bool kSegments = false;
template <class Line>
constexpr bool kRunningSum = false;
// The column update of the 64-bit column codes fused with the output row that reads it.
template <class Ops>
constexpr bool kFusedRows = false;
// Defined only where the unit has AVX2; called only where the flags above say so. Each works on
// the whole vectors of its row and returns how many elements it did; the caller's scalar form
// does the rest.
template <class Ops, int N, class Line, class sReal, class T>
int segment(Line* dst, const sReal* const (&src)[8], const T (&w)[8], int n);
template <class Line>
int runningSum(Line* line, int n);
template <class Ops, int N, class Line>
int combineAndOutput(float* dst, int64_t* cur, const int64_t* prev, Line* const (&lines)[N],
                     const OutputScale<Ops>& os, int n, int highShift, bool pair, uint64_t& high);
// After the last output row: the streamed stores complete before the plane is handed on.
inline void storesDone();

#if KVX_WIDE_LINES
template <int W>
constexpr bool kSegments<BlurOps<BlurInstCIL<W>>, false> = true;
template <int W>
constexpr bool kSegments<BlurOps<BlurInstFLL<W>>, true> = true;
template <int W>
constexpr bool kSegments<BlurOps<BlurInstHLL<W>>, true> = true;
template <int W>
constexpr bool kSegments<BlurOps<BlurInstSLL<W>>, true> = true;
template <int W>
constexpr bool kFusedRows<BlurOps<BlurInstCIL<W>>> = true;
template <int W>
constexpr bool kFusedRows<BlurOps<BlurInstFIL<W>>> = true;
template <int W>
constexpr bool kFusedRows<BlurOps<BlurInstFLL<W>>> = true;
template <int W>
constexpr bool kFusedRows<BlurOps<BlurInstHLL<W>>> = true;
template <int W>
constexpr bool kFusedRows<BlurOps<BlurInstSLL<W>>> = true;
template <>
inline constexpr bool kRunningSum<int32_t> = true;
template <>
inline constexpr bool kRunningSum<int64_t> = true;

// Eight samples as floats (exact for every finite half and every 16-bit value).
inline __m256 loadFloats(const float* p) { return _mm256_loadu_ps(p); }
inline __m256 loadFloats(const HalfFloat::float16* p) {
    return _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
inline __m256 loadFloats(const unsigned short* p) {
    return _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
}

// 8-bit samples times 16-bit weights into 32-bit lines: a sample zero-extended to 32 bits is the
// pair (s, 0) of 16-bit halves, the weight the pair (w, 0), so the pair multiply-add gives s * w.
template <int N>
inline int segmentCIL(int32_t* __restrict dst, const unsigned char* const (&src)[8], const short (&w)[8], int n) {
    __m256i wv[N];
    for (int k = 0; k < N; ++k) wv[k] = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint16_t>(w[k])));
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + x));
#pragma GCC unroll 8
        for (int k = 0; k < N; ++k) {
            const __m256i s = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src[k] + x)));
            a = _mm256_add_epi32(a, _mm256_madd_epi16(s, wv[k]));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), a);
    }
    return x;
}

// Narrow products (truncated to 32 bits) into 64-bit lines. A narrow row keeps the sum of one
// pass's products within 32 bits (rowNarrowSafe), so they are summed in 32 bits and widened once.
template <int N, class sReal>
inline int segmentNarrow64(int64_t* __restrict dst, const sReal* const (&src)[8], const float (&w)[8], int n) {
    __m256 wv[N];
    for (int k = 0; k < N; ++k) wv[k] = _mm256_set1_ps(w[k]);
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        __m256i p = _mm256_cvttps_epi32(_mm256_mul_ps(loadFloats(src[0] + x), wv[0]));
#pragma GCC unroll 8
        for (int k = 1; k < N; ++k)
            p = _mm256_add_epi32(p, _mm256_cvttps_epi32(_mm256_mul_ps(loadFloats(src[k] + x), wv[k])));
        __m256i* d = reinterpret_cast<__m256i*>(dst + x);
        const __m256i lo = _mm256_cvtepi32_epi64(_mm256_castsi256_si128(p));
        const __m256i hi = _mm256_cvtepi32_epi64(_mm256_extracti128_si256(p, 1));
        _mm256_storeu_si256(d, _mm256_add_epi64(_mm256_loadu_si256(d), lo));
        _mm256_storeu_si256(d + 1, _mm256_add_epi64(_mm256_loadu_si256(d + 1), hi));
    }
    return x;
}

template <class Ops, int N, class Line, class sReal, class T>
int segment(Line* dst, const sReal* const (&src)[8], const T (&w)[8], int n) {
    if constexpr (std::is_same_v<sReal, unsigned char>) {
        return segmentCIL<N>(dst, src, w, n);
    } else {
        return segmentNarrow64<N>(dst, src, w, n);
    }
}

// In-place inclusive running sum of line[0 .. n): eight 32-bit or four 64-bit elements at a time,
// the prefix within each 128-bit half by byte shifts, then the low half's total into the high
// half, then the total of everything before.
inline int runningSum32(int32_t* line, int n) {
    __m256i carry = _mm256_setzero_si256();
    const __m256i last = _mm256_set1_epi32(7);
    int e = 0;
    for (; e + 8 <= n; e += 8) {
        __m256i* p = reinterpret_cast<__m256i*>(line + e);
        __m256i v = _mm256_loadu_si256(p);
        v = _mm256_add_epi32(v, _mm256_slli_si256(v, 4));
        v = _mm256_add_epi32(v, _mm256_slli_si256(v, 8));
        const __m256i lowTotal = _mm256_shuffle_epi32(v, 0xff);
        v = _mm256_add_epi32(v, _mm256_permute2x128_si256(lowTotal, lowTotal, 0x08));
        // Only the carry's add depends on the vector before; the total is broadcast beside it.
        _mm256_storeu_si256(p, _mm256_add_epi32(v, carry));
        carry = _mm256_add_epi32(carry, _mm256_permutevar8x32_epi32(v, last));
    }
    return e;
}

inline int runningSum64(int64_t* line, int n) {
    __m256i carry = _mm256_setzero_si256();
    int e = 0;
    for (; e + 4 <= n; e += 4) {
        __m256i* p = reinterpret_cast<__m256i*>(line + e);
        __m256i v = _mm256_loadu_si256(p);
        v = _mm256_add_epi64(v, _mm256_slli_si256(v, 8));
        const __m256i lowTotal = _mm256_permute4x64_epi64(v, 0x50);  // element 1 into elements 2 and 3
        v = _mm256_add_epi64(v, _mm256_blend_epi32(_mm256_setzero_si256(), lowTotal, 0xf0));
        _mm256_storeu_si256(p, _mm256_add_epi64(v, carry));
        carry = _mm256_add_epi64(carry, _mm256_permute4x64_epi64(v, 0xff));
    }
    return e;
}

// Four line values widened to 64 bits.
inline __m256i load4(const int32_t* p) {
    return _mm256_cvtepi32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
inline __m256i load4(const int64_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// The low 32 bits of eight 64-bit values, in order.
inline __m256i low32(__m256i a, __m256i b) {
    const __m256 m = _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), 0x88);
    return _mm256_permute4x64_epi64(_mm256_castps_si256(m), 0xd8);
}

// v plus the lines' values at j (4 elements from j).
template <int N, class Line>
inline __m256i combine4(__m256i v, const Line* const (&l)[N], int j) {
#pragma GCC unroll 7
    for (int k = 0; k < N; ++k) v = _mm256_add_epi64(v, load4(l[k] + j));
    return v;
}

// The output forms: one column line, the hexagon's pair summed before a shift, the pair
// converted one by one (no shift).
enum class RowForm { Single, PairShifted, Pair };

template <RowForm form, int N, class Line>
int combineAndOutputAs(float* dst, int64_t* cur, const int64_t* prev, Line* const (&lines)[N], int sh, float scale,
                       int n, int highShift, uint64_t& highBits) {
    const Line* l[N];
    for (int k = 0; k < N; ++k) l[k] = lines[k];
    const __m128i shv = _mm_cvtsi32_si128(sh), highv = _mm_cvtsi32_si128(highShift);
    const __m256 scalev = _mm256_set1_ps(scale);
    // Output rows are written once and read only after the whole plane: past the caches, so the
    // plane does not evict the lines and columns (storesDone orders them for other threads).
    const bool streamed = (reinterpret_cast<std::uintptr_t>(dst) & 31) == 0;
    __m256i high = _mm256_setzero_si256();
    int j = 0;
    for (; j + 8 <= n; j += 8) {
        const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(prev + j));
        const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(prev + j + 4));
        const __m256i v0 = combine4<N>(a0, l, j), v1 = combine4<N>(a1, l, j + 4);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(cur + j), v0);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(cur + j + 4), v1);
        high = _mm256_or_si256(high, _mm256_or_si256(_mm256_srl_epi64(v0, highv), _mm256_srl_epi64(v1, highv)));
        __m256 f;
        if constexpr (form == RowForm::Single) {
            f = _mm256_cvtepi32_ps(low32(_mm256_srl_epi64(v0, shv), _mm256_srl_epi64(v1, shv)));
        } else if constexpr (form == RowForm::PairShifted) {
            f = _mm256_cvtepi32_ps(low32(_mm256_srl_epi64(_mm256_add_epi64(a0, v0), shv),
                                         _mm256_srl_epi64(_mm256_add_epi64(a1, v1), shv)));
        } else {
            f = _mm256_add_ps(_mm256_cvtepi32_ps(low32(a0, a1)), _mm256_cvtepi32_ps(low32(v0, v1)));
        }
        if (streamed) {
            _mm256_stream_ps(dst + j, _mm256_mul_ps(f, scalev));
        } else {
            _mm256_storeu_ps(dst + j, _mm256_mul_ps(f, scalev));
        }
    }
    const __m128i h2 = _mm_or_si128(_mm256_castsi256_si128(high), _mm256_extracti128_si256(high, 1));
    highBits = static_cast<uint64_t>(_mm_cvtsi128_si64(h2)) |
               static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(h2, h2)));
    return j;
}

// cur[j] = prev[j] + the lines' values (as combineLines), and in the same pass the output row
// as the row output forms it when every value fits the signed 32-bit conversion: one column line
// (pair = false, cur may be prev), or the hexagon's two half-row lines prev and cur (pair = true).
// `high`: the OR of the new values shifted right by highShift; where it is not 0 the caller
// forms the row again through the general conversion.
template <class Ops, int N, class Line>
int combineAndOutput(float* dst, int64_t* cur, const int64_t* prev, Line* const (&lines)[N],
                     const OutputScale<Ops>& os, int n, int highShift, bool pair, uint64_t& high) {
    const int sh = os.shift;
    if (!pair) return combineAndOutputAs<RowForm::Single>(dst, cur, prev, lines, sh, os.scale, n, highShift, high);
    if (sh > 0)
        return combineAndOutputAs<RowForm::PairShifted>(dst, cur, prev, lines, sh, os.scale, n, highShift, high);
    return combineAndOutputAs<RowForm::Pair>(dst, cur, prev, lines, sh, os.scale, n, highShift, high);
}

inline void storesDone() { _mm_sfence(); }

template <class Line>
int runningSum(Line* line, int n) {
    if constexpr (sizeof(Line) == 4) {
        return runningSum32(line, n);
    } else {
        return runningSum64(line, n);
    }
}
#else
inline void storesDone() {}
#endif

}  // namespace wide
KVX_ISA_END
}  // namespace kvx

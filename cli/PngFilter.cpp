// PNG's row filters in SSE2, the baseline of x86-64 (no wider level is worth a dispatch here:
// decoding is bound by the pixel-to-pixel dependency of sub, average and Paeth, encoding by
// deflate). Where pixels depend on their left neighbour, a pixel (3 to 8 bytes) goes through the
// vector registers at a time; elsewhere 16 bytes do.
#include "cli/PngFilter.h"

#include <emmintrin.h>

#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

namespace ocli::codec::png {

namespace {

inline uint8_t paethOf(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// One pixel of B bytes (3 to 8) in the low bytes of a register, read whole (3 bytes as 4, 6 as 8:
// a narrower read would stall on the wider one after it).
template <int B>
inline __m128i loadPixel(const uint8_t* p) {
    if constexpr (B <= 4) {
        int32_t v;
        std::memcpy(&v, p, 4);
        return _mm_cvtsi32_si128(v);
    } else {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    }
}
// Stores the pixel, and as loadPixel, the bytes after it up to 4 or 8 (`exact`: the pixel alone).
template <int B, bool exact>
inline void storePixel(uint8_t* p, __m128i v) {
    if constexpr (!exact && B <= 4) {
        const int32_t u = _mm_cvtsi128_si32(v);
        std::memcpy(p, &u, 4);
    } else if constexpr (!exact || B == 8) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
    } else {
        const uint64_t u = static_cast<uint64_t>(_mm_cvtsi128_si64(v));
        std::memcpy(p, &u, B);
    }
}

// A pixel-at-a-time loop over a row of n bytes: step(i) returns pixel i's result, stored whole
// but for the last pixel, whose bytes after it are the next row's.
template <int B, class Step>
inline void eachPixel(uint8_t* to, std::size_t n, Step step) {
    std::size_t i = 0;
    for (; i + B < n; i += B) storePixel<B, false>(to + i, step(i));
    storePixel<B, true>(to + i, step(i));
}

// Calls f with the pixel size as a constant, for the sizes a pixel-at-a-time loop takes.
template <class F>
void withPixelSize(int bpp, F f) {
    switch (bpp) {
        case 3: f(std::integral_constant<int, 3>()); break;
        case 4: f(std::integral_constant<int, 4>()); break;
        case 6: f(std::integral_constant<int, 6>()); break;
        default: f(std::integral_constant<int, 8>()); break;
    }
}

inline __m128i abs16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }
inline __m128i select(__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}
// Paeth's predictor of 16-bit lanes holding bytes. Written so that few steps wait on `a`: a
// decoded pixel is the next one's `a`, and that chain is what decoding takes.
inline __m128i paeth16(__m128i a, __m128i b, __m128i c) {
    const __m128i bc = _mm_sub_epi16(b, c), k = _mm_sub_epi16(bc, c);  // a + k = a + b - 2c
    const __m128i pa = abs16(bc);
    const __m128i pb = _mm_max_epi16(_mm_sub_epi16(a, c), _mm_sub_epi16(c, a));
    const __m128i pc = _mm_max_epi16(_mm_add_epi16(a, k), _mm_sub_epi16(_mm_sub_epi16(_mm_setzero_si128(), k), a));
    const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
    return select(notA, select(_mm_cmpgt_epi16(pb, pc), c, b), a);
}
// The average of PNG's filter, rounded down (_mm_avg_epu8 rounds up).
inline __m128i floorAverage(__m128i a, __m128i b) {
    return _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
}

void unSub(uint8_t* to, const uint8_t* row, std::size_t n, int bpp) {
    const std::size_t s = static_cast<std::size_t>(bpp);
    std::memmove(to, row, s < n ? s : n);
    for (std::size_t i = s; i < n; ++i) to[i] = static_cast<uint8_t>(row[i] + to[i - s]);
}

void unUp(uint8_t* to, const uint8_t* row, const uint8_t* prev, std::size_t n) {
    std::size_t i = 0;
    // Each block is loaded before it is stored: `to` never runs ahead of `row`.
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_add_epi8(x, b));
    }
    for (; i < n; ++i) to[i] = static_cast<uint8_t>(row[i] + prev[i]);
}

void unAverage(uint8_t* to, const uint8_t* row, const uint8_t* prev, std::size_t n, int bpp) {
    const std::size_t s = static_cast<std::size_t>(bpp);
    if (!prev) {
        std::memmove(to, row, s < n ? s : n);
        for (std::size_t i = s; i < n; ++i) to[i] = static_cast<uint8_t>(row[i] + (to[i - s] >> 1));
        return;
    }
    if (bpp < 3) {
        for (std::size_t i = 0; i < n; ++i) to[i] = static_cast<uint8_t>(row[i] + (((i >= s ? to[i - s] : 0) + prev[i]) >> 1));
        return;
    }
    withPixelSize(bpp, [&](auto size) {
        constexpr int B = decltype(size)::value;
        __m128i a = _mm_setzero_si128();
        eachPixel<B>(to, n, [&](std::size_t i) {
            return a = _mm_add_epi8(loadPixel<B>(row + i), floorAverage(a, loadPixel<B>(prev + i)));
        });
    });
}

void unPaeth(uint8_t* to, const uint8_t* row, const uint8_t* prev, std::size_t n, int bpp) {
    if (!prev) return unSub(to, row, n, bpp);  // above the first row is zero: Paeth picks the left
    const std::size_t s = static_cast<std::size_t>(bpp);
    if (bpp < 3) {
        for (std::size_t i = 0; i < n; ++i)
            to[i] = static_cast<uint8_t>(row[i] + paethOf(i >= s ? to[i - s] : 0, prev[i], i >= s ? prev[i - s] : 0));
        return;
    }
    withPixelSize(bpp, [&](auto size) {
        constexpr int B = decltype(size)::value;
        const __m128i zero = _mm_setzero_si128();
        __m128i a = zero, c = zero;
        const __m128i low = _mm_set1_epi16(0xFF);
        eachPixel<B>(to, n, [&](std::size_t i) {
            const __m128i b = _mm_unpacklo_epi8(loadPixel<B>(prev + i), zero);
            const __m128i x = _mm_unpacklo_epi8(loadPixel<B>(row + i), zero);
            a = _mm_and_si128(_mm_add_epi16(paeth16(a, b, c), x), low);
            c = b;
            return _mm_packus_epi16(a, a);
        });
    });
}

// --- Encoding: every byte's predictor comes from the unfiltered rows, 16 bytes at a time. ---

inline __m128i load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

template <class Vector, class Scalar>
void filterWith(uint8_t* out, const uint8_t* cur, const uint8_t* prev, std::size_t n, int bpp, Vector vec, Scalar one) {
    const std::size_t s = static_cast<std::size_t>(bpp);
    std::size_t i = 0;
    for (; i < s && i < n; ++i) out[i] = static_cast<uint8_t>(cur[i] - one(0, prev[i], 0));
    for (; i + 16 <= n; i += 16) {
        const __m128i a = load16(cur + i - s), b = load16(prev + i), c = load16(prev + i - s);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_sub_epi8(load16(cur + i), vec(a, b, c)));
    }
    for (; i < n; ++i) out[i] = static_cast<uint8_t>(cur[i] - one(cur[i - s], prev[i], prev[i - s]));
}

}  // namespace

bool unfilterRow(uint8_t type, uint8_t* to, const uint8_t* row, const uint8_t* prev, std::size_t n, int bpp) {
    switch (type) {
        case kNone: std::memmove(to, row, n); return true;
        case kSub: unSub(to, row, n, bpp); return true;
        case kUp:
            if (prev) unUp(to, row, prev, n);
            else std::memmove(to, row, n);
            return true;
        case kAverage: unAverage(to, row, prev, n, bpp); return true;
        case kPaeth: unPaeth(to, row, prev, n, bpp); return true;
        default: return false;
    }
}

void filterRow(uint8_t type, uint8_t* out, const uint8_t* cur, const uint8_t* prev, std::size_t n, int bpp) {
    switch (type) {
        case kSub:
            filterWith(out, cur, prev, n, bpp, [](__m128i a, __m128i, __m128i) { return a; },
                       [](int a, int, int) { return a; });
            break;
        case kUp:
            filterWith(out, cur, prev, n, bpp, [](__m128i, __m128i b, __m128i) { return b; },
                       [](int, int b, int) { return b; });
            break;
        case kAverage:
            filterWith(out, cur, prev, n, bpp, [](__m128i a, __m128i b, __m128i) { return floorAverage(a, b); },
                       [](int a, int b, int) { return (a + b) >> 1; });
            break;
        case kPaeth:
            filterWith(
                out, cur, prev, n, bpp,
                [](__m128i a, __m128i b, __m128i c) {
                    const __m128i z = _mm_setzero_si128();
                    const __m128i lo = paeth16(_mm_unpacklo_epi8(a, z), _mm_unpacklo_epi8(b, z), _mm_unpacklo_epi8(c, z));
                    const __m128i hi = paeth16(_mm_unpackhi_epi8(a, z), _mm_unpackhi_epi8(b, z), _mm_unpackhi_epi8(c, z));
                    return _mm_packus_epi16(lo, hi);
                },
                paethOf);
            break;
        default: std::memcpy(out, cur, n); break;
    }
}

namespace {

// The sum of the bytes' magnitudes, read as signed.
uint64_t magnitude(const uint8_t* p, std::size_t n) {
    const __m128i zero = _mm_setzero_si128();
    __m128i sum = zero;
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i v = load16(p + i);
        sum = _mm_add_epi64(sum, _mm_sad_epu8(_mm_min_epu8(v, _mm_sub_epi8(zero, v)), zero));
    }
    uint64_t s = static_cast<uint64_t>(_mm_cvtsi128_si64(sum)) + static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sum, sum)));
    for (; i < n; ++i) s += p[i] < 128 ? p[i] : 256 - p[i];
    return s;
}

}  // namespace

uint8_t filterRowAdaptive(uint8_t* out, uint8_t* scratch, const uint8_t* cur, const uint8_t* prev, std::size_t n,
                          int bpp) {
    uint8_t* best = out;
    uint8_t* trial = scratch;
    uint8_t bestType = kNone;
    uint64_t bestSum = ~uint64_t{0};
    for (uint8_t t = kNone; t <= kPaeth; ++t) {
        filterRow(t, trial, cur, prev, n, bpp);
        const uint64_t s = magnitude(trial, n);
        if (s < bestSum) bestSum = s, bestType = t, std::swap(best, trial);
    }
    if (best != out) std::memcpy(out, best, n);
    return bestType;
}

void swapBytes16(uint8_t* p, std::size_t bytes) {
    std::size_t i = 0;
    for (; i + 16 <= bytes; i += 16) {
        const __m128i v = load16(p + i);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)));
    }
    for (; i + 2 <= bytes; i += 2) std::swap(p[i], p[i + 1]);
}

}  // namespace ocli::codec::png

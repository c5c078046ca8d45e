// Type conversions and palette lookups of single-channel regions.
//
// Float to 8/16-bit: round to nearest with ties to even (the rounding mode of the working
// samples), then saturate. NaN stores 0: transparent pixels reach the back conversion as 0/0,
// and they must come out black, not as an arbitrary integer. +inf saturates to the maximum,
// -inf to 0. ippRndZero truncates toward zero instead of rounding.
#include <cstddef>

#include "imgprim/ImagePrimitives.h"
#include "imgprim/IsaNamespace.h"
#include "imgprim/RowAddress.h"

KVX_ISA_BEGIN

namespace {

using imgprim::rowAt;

template <class S, class D>
IppStatus widen(const S* src, int srcStep, D* dst, int dstStep, IppiSize roi) {
    for (int y = 0; y < roi.height; ++y) {
        const S* s = rowAt(src, srcStep, y);
        D* d = rowAt(dst, dstStep, y);
        for (int x = 0; x < roi.width; ++x) d[x] = static_cast<D>(s[x]);
    }
    return ippStsNoErr;
}

// One sample, saturated to [0, maxVal]. The comparisons are written so that NaN fails both and
// lands on 0. Inside the range, (v + 2^23) - 2^23 rounds to an integer with ties to even.
template <class D>
inline D saturateRound(float v, float maxVal, bool nearest) {
    if (!(v > 0.0f)) return 0;
    if (v >= maxVal) return static_cast<D>(maxVal);
    if (nearest) {
        const float t = v + 8388608.0f;
        v = t - 8388608.0f;
    }
    return static_cast<D>(static_cast<int>(v));
}

template <class D>
IppStatus narrow(const float* src, int srcStep, D* dst, int dstStep, IppiSize roi, IppRoundMode round, float maxVal) {
    const bool nearest = round != ippRndZero;
    for (int y = 0; y < roi.height; ++y) {
        const float* s = rowAt(src, srcStep, y);
        D* d = rowAt(dst, dstStep, y);
        for (int x = 0; x < roi.width; ++x) d[x] = saturateRound<D>(s[x], maxVal, nearest);
    }
    return ippStsNoErr;
}

// Each sample is read before its destination is written, so source and destination may be the
// same buffer when their elements have the same size.
template <class S, class D>
IppStatus palette(const S* src, int srcStep, D* dst, int dstStep, IppiSize roi, const D* table, int nBitSize) {
    const unsigned mask = (1u << nBitSize) - 1u;
    for (int y = 0; y < roi.height; ++y) {
        const S* s = rowAt(src, srcStep, y);
        D* d = rowAt(dst, dstStep, y);
        for (int x = 0; x < roi.width; ++x) d[x] = table[static_cast<unsigned>(s[x]) & mask];
    }
    return ippStsNoErr;
}

}  // namespace

IppStatus ippiConvert_8u32f_C1R(const uint8_t* pSrc, int srcStep, float* pDst, int dstStep, IppiSize roi) {
    return widen(pSrc, srcStep, pDst, dstStep, roi);
}
IppStatus ippiConvert_8u16u_C1R(const uint8_t* pSrc, int srcStep, uint16_t* pDst, int dstStep, IppiSize roi) {
    return widen(pSrc, srcStep, pDst, dstStep, roi);
}
IppStatus ippiConvert_16u32f_C1R(const uint16_t* pSrc, int srcStep, float* pDst, int dstStep, IppiSize roi) {
    return widen(pSrc, srcStep, pDst, dstStep, roi);
}

IppStatus ippiConvert_32f8u_C1R(const float* pSrc, int srcStep, uint8_t* pDst, int dstStep, IppiSize roi,
                                IppRoundMode round) {
    return narrow(pSrc, srcStep, pDst, dstStep, roi, round, 255.0f);
}
IppStatus ippiConvert_32f16u_C1R(const float* pSrc, int srcStep, uint16_t* pDst, int dstStep, IppiSize roi,
                                 IppRoundMode round) {
    return narrow(pSrc, srcStep, pDst, dstStep, roi, round, 65535.0f);
}

IppStatus ippsConvert_64f32f(const double* pSrc, float* pDst, int len) {
    for (int i = 0; i < len; ++i) pDst[i] = static_cast<float>(pSrc[i]);
    return ippStsNoErr;
}

IppStatus ippiLUTPalette_8u32u_C1R(const uint8_t* pSrc, int srcStep, uint32_t* pDst, int dstStep, IppiSize roi,
                                   const uint32_t* pTable, int nBitSize) {
    return palette(pSrc, srcStep, pDst, dstStep, roi, pTable, nBitSize);
}
IppStatus ippiLUTPalette_16u32u_C1R(const uint16_t* pSrc, int srcStep, uint32_t* pDst, int dstStep, IppiSize roi,
                                    const uint32_t* pTable, int nBitSize) {
    return palette(pSrc, srcStep, pDst, dstStep, roi, pTable, nBitSize);
}
IppStatus ippiLUTPalette_16u_C1R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep, IppiSize roi,
                                 const uint16_t* pTable, int nBitSize) {
    return palette(pSrc, srcStep, pDst, dstStep, roi, pTable, nBitSize);
}

KVX_ISA_END

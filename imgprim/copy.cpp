// Channel split of interleaved four-channel rows into four planes, and the merge back.
#include <cstddef>

#include "imgprim/ImagePrimitives.h"

namespace {

template <class T>
const T* rowOf(const T* base, int step, int y) {
    return reinterpret_cast<const T*>(reinterpret_cast<const unsigned char*>(base) + static_cast<std::ptrdiff_t>(y) * step);
}
template <class T>
T* rowOf(T* base, int step, int y) {
    return reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(base) + static_cast<std::ptrdiff_t>(y) * step);
}

template <class T>
IppStatus split(const T* src, int srcStep, T* const dst[4], int dstStep, IppiSize roi) {
    for (int y = 0; y < roi.height; ++y) {
        const T* s = rowOf(src, srcStep, y);
        T* d0 = rowOf(dst[0], dstStep, y);
        T* d1 = rowOf(dst[1], dstStep, y);
        T* d2 = rowOf(dst[2], dstStep, y);
        T* d3 = rowOf(dst[3], dstStep, y);
        for (int x = 0; x < roi.width; ++x) {
            d0[x] = s[4 * x];
            d1[x] = s[4 * x + 1];
            d2[x] = s[4 * x + 2];
            d3[x] = s[4 * x + 3];
        }
    }
    return ippStsNoErr;
}

template <class T>
IppStatus merge(const T* const src[4], int srcStep, T* dst, int dstStep, IppiSize roi) {
    for (int y = 0; y < roi.height; ++y) {
        const T* s0 = rowOf(src[0], srcStep, y);
        const T* s1 = rowOf(src[1], srcStep, y);
        const T* s2 = rowOf(src[2], srcStep, y);
        const T* s3 = rowOf(src[3], srcStep, y);
        T* d = rowOf(dst, dstStep, y);
        for (int x = 0; x < roi.width; ++x) {
            d[4 * x] = s0[x];
            d[4 * x + 1] = s1[x];
            d[4 * x + 2] = s2[x];
            d[4 * x + 3] = s3[x];
        }
    }
    return ippStsNoErr;
}

}  // namespace

IppStatus ippiCopy_8u_C4P4R(const uint8_t* pSrc, int srcStep, uint8_t* const pDst[4], int dstStep, IppiSize roi) {
    return split(pSrc, srcStep, pDst, dstStep, roi);
}
IppStatus ippiCopy_16u_C4P4R(const uint16_t* pSrc, int srcStep, uint16_t* const pDst[4], int dstStep, IppiSize roi) {
    return split(pSrc, srcStep, pDst, dstStep, roi);
}
IppStatus ippiCopy_32f_C4P4R(const float* pSrc, int srcStep, float* const pDst[4], int dstStep, IppiSize roi) {
    return split(pSrc, srcStep, pDst, dstStep, roi);
}
IppStatus ippiCopy_8u_P4C4R(const uint8_t* const pSrc[4], int srcStep, uint8_t* pDst, int dstStep, IppiSize roi) {
    return merge(pSrc, srcStep, pDst, dstStep, roi);
}
IppStatus ippiCopy_16u_P4C4R(const uint16_t* const pSrc[4], int srcStep, uint16_t* pDst, int dstStep, IppiSize roi) {
    return merge(pSrc, srcStep, pDst, dstStep, roi);
}
IppStatus ippiCopy_32f_P4C4R(const float* const pSrc[4], int srcStep, float* pDst, int dstStep, IppiSize roi) {
    return merge(pSrc, srcStep, pDst, dstStep, roi);
}

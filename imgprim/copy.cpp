// Channel split of interleaved four-channel rows into four planes, and the merge back.
#include <cstddef>

#include "imgprim/ImagePrimitives.h"
#include "imgprim/IsaNamespace.h"
#include "imgprim/RowAddress.h"

// Converts between interleaved four-channel pixels and four separate planes, copying the samples
// unchanged. The exported functions differ only in sample type and direction, and each hands its
// arguments straight to one of two templates that walk the region row by row. No state is kept
// between calls, and the status is ippStsNoErr whatever the region.
KVX_ISA_BEGIN

namespace {

using imgprim::rowAt;

// One dstStep serves all four planes, so they must share a row pitch. The region counts pixels:
// for float at width 10, a source row holds 160 bytes and each plane row 40. A zero or negative
// width or height copies nothing.
template <class T>
IppStatus split(const T* src, int srcStep, T* const dst[4], int dstStep, IppiSize roi) {
    for (int y = 0; y < roi.height; ++y) {
        const T* s = rowAt(src, srcStep, y);
        T* d0 = rowAt(dst[0], dstStep, y);
        T* d1 = rowAt(dst[1], dstStep, y);
        T* d2 = rowAt(dst[2], dstStep, y);
        T* d3 = rowAt(dst[3], dstStep, y);
        for (int x = 0; x < roi.width; ++x) {
            // Loads and stores alternate, so a plane overlapping the source could overwrite
            // samples not yet read.
            d0[x] = s[4 * x];
            d1[x] = s[4 * x + 1];
            d2[x] = s[4 * x + 2];
            d3[x] = s[4 * x + 3];
        }
    }
    return ippStsNoErr;
}

// Inverse of split with the same channel order: pixel x = 2 fills d[8] to d[11] from element 2 of
// planes 0 to 3. Cells past 4 * width in a row are left alone.
template <class T>
IppStatus merge(const T* const src[4], int srcStep, T* dst, int dstStep, IppiSize roi) {
    for (int y = 0; y < roi.height; ++y) {
        const T* s0 = rowAt(src[0], srcStep, y);
        const T* s1 = rowAt(src[1], srcStep, y);
        const T* s2 = rowAt(src[2], srcStep, y);
        const T* s3 = rowAt(src[3], srcStep, y);
        T* d = rowAt(dst, dstStep, y);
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

KVX_ISA_END

// Constant fill of a single-channel region.
#include <cstddef>

#include "imgprim/ImagePrimitives.h"
#include "imgprim/IsaNamespace.h"
#include "imgprim/RowAddress.h"

// Writes one value to every cell of a strided region, with a single template behind the three
// sample types.
KVX_ISA_BEGIN

namespace {

template <class T>
IppStatus fill(T value, T* dst, int dstStep, IppiSize roi) {
    // Rows are filled one by one, so padding between the region's width and the step keeps its
    // contents. An empty region writes nothing.
    for (int y = 0; y < roi.height; ++y) {
        T* d = imgprim::rowAt(dst, dstStep, y);
        for (int x = 0; x < roi.width; ++x) d[x] = value;
    }
    return ippStsNoErr;
}

}  // namespace

IppStatus ippiSet_8u_C1R(uint8_t value, uint8_t* pDst, int dstStep, IppiSize roi) {
    return fill(value, pDst, dstStep, roi);
}
IppStatus ippiSet_16u_C1R(uint16_t value, uint16_t* pDst, int dstStep, IppiSize roi) {
    return fill(value, pDst, dstStep, roi);
}
IppStatus ippiSet_32f_C1R(float value, float* pDst, int dstStep, IppiSize roi) {
    return fill(value, pDst, dstStep, roi);
}

KVX_ISA_END

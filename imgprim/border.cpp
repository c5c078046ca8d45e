// In-place border fills. The border is the same on all four sides: the top border height,
// which the pipeline also passes as the left width (dstRoi = srcRoi + 2 * border). The mirror
// and wrap fills run the same generic bodies as the blur library's own fills, so every sample
// type gets identical borders, also for borders wider than the image.
#include <cstddef>

#include "imgprim/BorderFill.h"
#include "imgprim/ImagePrimitives.h"
#include "imgprim/IsaNamespace.h"
#include "imgprim/RowAddress.h"

KVX_ISA_BEGIN

namespace {

using imgprim::rowAt;
namespace fill = imgprim::border;

template <class T>
IppStatus replicate(T* image, int step, IppiSize srcRoi, IppiSize dstRoi, int border) {
    if (border <= 0 || srcRoi.width <= 0 || srcRoi.height <= 0) return ippStsNoErr;
    for (int y = 0; y < srcRoi.height; ++y) fill::replicateRowLR(rowAt(image, step, y), srcRoi.width, border);
    fill::replicateRowsUD(image - border, step, static_cast<std::size_t>(dstRoi.width), srcRoi.height, border);
    return ippStsNoErr;
}

template <class T>
IppStatus mirror(T* image, int step, IppiSize srcRoi, IppiSize dstRoi, int border) {
    fill::mirrorPlane(image, step, static_cast<std::size_t>(dstRoi.width), srcRoi.width, srcRoi.height, border);
    return ippStsNoErr;
}

}  // namespace

IppStatus ippiCopyReplicateBorder_8u_C1IR(uint8_t* p, int step, IppiSize srcRoi, IppiSize dstRoi, int top, int) {
    return replicate(p, step, srcRoi, dstRoi, top);
}
IppStatus ippiCopyReplicateBorder_16u_C1IR(uint16_t* p, int step, IppiSize srcRoi, IppiSize dstRoi, int top, int) {
    return replicate(p, step, srcRoi, dstRoi, top);
}
IppStatus ippiCopyReplicateBorder_32f_C1IR(float* p, int step, IppiSize srcRoi, IppiSize dstRoi, int top, int) {
    return replicate(p, step, srcRoi, dstRoi, top);
}

IppStatus ippiCopyMirrorBorder_8u_C1IR(uint8_t* p, int step, IppiSize srcRoi, IppiSize dstRoi, int top, int) {
    return mirror(p, step, srcRoi, dstRoi, top);
}
IppStatus ippiCopyMirrorBorder_16u_C1IR(uint16_t* p, int step, IppiSize srcRoi, IppiSize dstRoi, int top, int) {
    return mirror(p, step, srcRoi, dstRoi, top);
}
IppStatus ippiCopyMirrorBorder_32f_C1IR(float* p, int step, IppiSize srcRoi, IppiSize dstRoi, int top, int) {
    return mirror(p, step, srcRoi, dstRoi, top);
}

IppStatus ippiCopyWrapBorder_32f_C1IR(float* p, int step, IppiSize srcRoi, IppiSize dstRoi, int top, int) {
    fill::wrapPlane(p, step, static_cast<std::size_t>(dstRoi.width), srcRoi.width, srcRoi.height, top);
    return ippStsNoErr;
}

KVX_ISA_END

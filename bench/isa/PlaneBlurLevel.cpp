// The plane blur of one instruction-set level for the per-level benchmark (compiled once per
// level; only benchBlurPlane of the level's namespace is global in the level's object).
#include "Korvex/base/IsaNamespace.h"
#include "Korvex/plane/myBlurFastTemplateV4.h"

KVX_ISA_BEGIN

// Blurs the plane once with kernel k (0 hexagon, 1 octagon, 2 12-gon, 3 16-gon): BlurInstCIL on
// 8-bit planes, BlurInstFLL on float planes, 3 fraction bits of radius, no expand.
__attribute__((visibility("default"))) void benchBlurPlane(int k, const cv::Mat& plane, float radius,
                                                           ScratchVector& scratch) {
    const bool f = plane.depth() == CV_32F;
    cv::Mat r;
    switch (k) {
        case 0: r = f ? myBlurFastTemplate4<BlurInstFLL<1>, Kernel6gonNeo, 3>(plane, radius, scratch, false, 1.0)
                      : myBlurFastTemplate4<BlurInstCIL<1>, Kernel6gonNeo, 3>(plane, radius, scratch, false, 1.0);
                break;
        case 1: r = f ? myBlurFastTemplate4<BlurInstFLL<1>, Kernel8gonNeo, 3>(plane, radius, scratch, false, 1.0)
                      : myBlurFastTemplate4<BlurInstCIL<1>, Kernel8gonNeo, 3>(plane, radius, scratch, false, 1.0);
                break;
        case 2: r = f ? myBlurFastTemplate4<BlurInstFLL<1>, Kernel12gonNeo, 3>(plane, radius, scratch, false, 1.0)
                      : myBlurFastTemplate4<BlurInstCIL<1>, Kernel12gonNeo, 3>(plane, radius, scratch, false, 1.0);
                break;
        default: r = f ? myBlurFastTemplate4<BlurInstFLL<1>, Kernel16gonNeo, 3>(plane, radius, scratch, false, 1.0)
                       : myBlurFastTemplate4<BlurInstCIL<1>, Kernel16gonNeo, 3>(plane, radius, scratch, false, 1.0);
    }
}

KVX_ISA_END

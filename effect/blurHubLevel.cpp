// The hub of one instruction-set level (compiled once per level): the twelve selector
// instantiations, one per (MAX_VAL, MODE, outputSolid); together they reach all 144 pipeline
// instantiations of the level.
#include "effect/blurHub.h"

#include "Korvex/base/IsaNamespace.h"
#include "Korvex/base/KvAssert.h"
#include "Korvex/frame/blurMainSelect.h"

KVX_ISA_BEGIN

// The level's entry point: the one symbol of the level that the rest of the effect links to.
__attribute__((visibility("default"))) cv::Mat blurSoA_MAS(int MAX_VAL, int MODE, bool outputSolid, int simdWidth, const cv::Mat& in, float radius, Edge edge,
                    GainType gainType, float gain, KernelShape shape, Procision procision, ThreadBufferArray& buffers,
                    void* retPtr, int retPtrSrep, int useThreads, int slot) {
#define KVX_HUB_CASE(MAXV, MODEV, SOLID)                                                                          \
    if (MAX_VAL == MAXV && MODE == MODEV && outputSolid == SOLID)                                                  \
        return blurSoA_A<MAXV, MODEV, SOLID>(simdWidth, in, radius, edge, gainType, gain, shape, procision, buffers, \
                                             retPtr, retPtrSrep, useThreads, slot);
    KVX_HUB_CASE(255, 0, true)
    KVX_HUB_CASE(255, 0, false)
    KVX_HUB_CASE(255, 3, true)
    KVX_HUB_CASE(255, 3, false)
    KVX_HUB_CASE(32768, 0, true)
    KVX_HUB_CASE(32768, 0, false)
    KVX_HUB_CASE(32768, 3, true)
    KVX_HUB_CASE(32768, 3, false)
    KVX_HUB_CASE(1, 0, true)
    KVX_HUB_CASE(1, 0, false)
    KVX_HUB_CASE(1, 3, true)
    KVX_HUB_CASE(1, 3, false)
#undef KVX_HUB_CASE
    KVX_ASSERT(false);
}

KVX_ISA_END

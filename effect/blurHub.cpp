// The one dispatch point of a frame: the instruction-set level is chosen here, once per frame,
// from the processor feature word and the cap; nothing inside the frame branches on it.
#include "effect/blurHub.h"

#include <atomic>

#include "Korvex/base/KvAssert.h"

// Each level's hub (blurHubLevel.cpp, compiled once per level).
#define KVX_HUB_LEVEL(NS)                                                                                        \
    namespace NS {                                                                                               \
    cv::Mat blurSoA_MAS(int MAX_VAL, int MODE, bool outputSolid, int simdWidth, const cv::Mat& in, float radius, \
                        Edge edge, GainType gainType, float gain, KernelShape shape, Procision procision,         \
                        ThreadBufferArray& buffers, void* retPtr, int retPtrSrep, int useThreads, int slot);     \
    }
// The baseline hub is declared in both kinds of build because the dispatch's default branch calls
// it in both. The three higher ones are named only where ORVANE_ISA_VARIANTS is set.
KVX_HUB_LEVEL(kvx_isa_x86_64)
#if ORVANE_ISA_VARIANTS
KVX_HUB_LEVEL(kvx_isa_v2)
KVX_HUB_LEVEL(kvx_isa_v3)
KVX_HUB_LEVEL(kvx_isa_v4)
#endif
#undef KVX_HUB_LEVEL

namespace {
// Starts at the top level, so nothing is held back until blurSoA_capLevel stores a lower one. It
// is atomic because one thread may store a cap while another starts a frame.
std::atomic<int> levelCap{static_cast<int>(imgprim::IsaLevel::V4)};
}

void blurSoA_capLevel(imgprim::IsaLevel cap) { levelCap.store(static_cast<int>(cap)); }

imgprim::IsaLevel blurSoA_highestLevel() {
#if ORVANE_ISA_VARIANTS
    return imgprim::IsaLevel::V4;
#else
    return imgprim::IsaLevel::Baseline;
#endif
}

imgprim::IsaLevel blurSoA_level() {
#if ORVANE_ISA_VARIANTS
    const int cpu = static_cast<int>(imgprim::cpuIsaLevel());
    const int cap = levelCap.load();
    // The smaller of the two numbers wins, which relies on the enumerators rising with the level:
    // a V3 processor under a V4 cap runs V3, and under a V2 cap runs V2.
    return static_cast<imgprim::IsaLevel>(cpu < cap ? cpu : cap);
#else
    // The cap is ignored here, as there is no second level to choose.
    return imgprim::IsaLevel::Baseline;
#endif
}

cv::Mat blurSoA_MAS(int MAX_VAL, int MODE, bool outputSolid, int simdWidth, const cv::Mat& in, float radius, Edge edge,
                    GainType gainType, float gain, KernelShape shape, Procision procision, ThreadBufferArray& buffers,
                    void* retPtr, int retPtrSrep, int useThreads, int slot) {
#define KVX_HUB_CALL(NS)                                                                                         \
    return NS::blurSoA_MAS(MAX_VAL, MODE, outputSolid, simdWidth, in, radius, edge, gainType, gain, shape,       \
                           procision, buffers, retPtr, retPtrSrep, useThreads, slot)
    // The level is read once, so a cap stored during the call cannot split the frame between two
    // levels. Each macro expands to a return, so no case falls into the next.
    switch (blurSoA_level()) {
#if ORVANE_ISA_VARIANTS
        case imgprim::IsaLevel::V4: KVX_HUB_CALL(kvx_isa_v4);
        case imgprim::IsaLevel::V3: KVX_HUB_CALL(kvx_isa_v3);
        case imgprim::IsaLevel::V2: KVX_HUB_CALL(kvx_isa_v2);
#endif
        default: KVX_HUB_CALL(kvx_isa_x86_64);
    }
#undef KVX_HUB_CALL
}

// Gain table storage of the render slots.
#include <array>
#include <cstddef>

#include "Korvex/base/IsaNamespace.h"
#include "Korvex/base/ScratchVector.h"
#include "Korvex/frame/blurMain.h"

namespace kvx {
KVX_ISA_BEGIN

void* frameGainTable(int slot, std::size_t bytes) {
    // One table per render slot, reused frame after frame; the slot's lock guards it.
    static std::array<ScratchVector, kRenderSlots> tables;
    KVX_ASSERT(slot >= 0 && slot < kRenderSlots);
    ScratchVector& v = tables[static_cast<std::size_t>(slot)];
    resizeScratch(v, bytes);
    return v.data();
}

KVX_ISA_END
}  // namespace kvx

// Bit budgets of every frame pipeline variant.
#include "Korvex/blurMainBudget.h"

#include "Korvex/BitBudget.h"
#include "Korvex/ChannelInstSet.h"
#include "Korvex/PolygonKernels.h"

namespace kvx {

// Runs the full budget computation and passes on just the two data widths, so callers need only
// the plain FrameBudgets struct.
template <class ChannelInstSet, class Kernel>
FrameBudgets frameBitBudgets(float radius) {
    // The braces fill FrameBudgets by position, so colour must stay before alpha as in its
    // declaration.
    const BitBudgets b = computeBitBudgets<ChannelInstSet, Kernel>(radius);
    return {b.CDataBits, b.ADataBits};
}

// The template body is visible only in this unit, so a set and kernel pair not instantiated here
// fails at link time.
#define KVX_FRAME_BUDGETS(SET)                                            \
    template FrameBudgets frameBitBudgets<SET<1>, Kernel6gonNeo>(float);  \
    template FrameBudgets frameBitBudgets<SET<1>, Kernel8gonNeo>(float);  \
    template FrameBudgets frameBitBudgets<SET<1>, Kernel12gonNeo>(float); \
    template FrameBudgets frameBitBudgets<SET<1>, Kernel16gonNeo>(float);

KVX_FRAME_BUDGETS(ChannelInstSetLow8)
KVX_FRAME_BUDGETS(ChannelInstSetMid8)
KVX_FRAME_BUDGETS(ChannelInstSetHig8)
KVX_FRAME_BUDGETS(ChannelInstSetLow16)
KVX_FRAME_BUDGETS(ChannelInstSetMid16)
KVX_FRAME_BUDGETS(ChannelInstSetHig16)
KVX_FRAME_BUDGETS(ChannelInstSetLow32)
KVX_FRAME_BUDGETS(ChannelInstSetMid32)
KVX_FRAME_BUDGETS(ChannelInstSetHig32)

#undef KVX_FRAME_BUDGETS

}  // namespace kvx

#pragma once
// The frame's bit budgets, compiled apart from the blur: the bit-budget and plane-blur headers
// both define kvx::bitLength, so no unit may include both.
namespace kvx {

struct FrameBudgets {
    int CDataBits;
    int ADataBits;
};

// computeBitBudgets<ChannelInstSet, Kernel>(radius); instantiated for the nine channel sets at
// width 1 and the four kernels in Korvex/blurMainBudget.cpp.
template <class ChannelInstSet, class Kernel>
FrameBudgets frameBitBudgets(float radius);

}  // namespace kvx

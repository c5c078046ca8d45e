#pragma once
// Size rules that the plane blur, the frame pipeline and the effect share: the rounded-up radius
// that every margin and output growth is measured in, and the 128-byte row alignment of every
// plane.
#include <cmath>

#include "Korvex/base/IsaNamespace.h"

namespace kvx {
KVX_ISA_BEGIN

// Rounded-up radius as every stage of the frame uses it.
inline int frameIntRadius(float radius) { return static_cast<int>(static_cast<double>(std::ceil(radius)) + 0.125); }

// Smallest multiple of 128 that is at least x (x >= 0).
template <class I>
constexpr I align128(I x) {
    return (x + 127) / 128 * 128;
}

KVX_ISA_END
}  // namespace kvx

#pragma once
// Bit length of a non-negative 64-bit number: the position of its highest set bit plus one,
// 0 for 0. The budgets and the blur's column shift both size their sums with it.
#include <cstdint>

#include "Korvex/base/IsaNamespace.h"

namespace kvx {
KVX_ISA_BEGIN

inline int bitLength(uint64_t x) {
    x |= x >> 1;
    x |= x >> 2;
    x |= x >> 4;
    x |= x >> 8;
    x |= x >> 16;
    x |= x >> 32;
    return __builtin_popcountll(x);
}

KVX_ISA_END
}  // namespace kvx

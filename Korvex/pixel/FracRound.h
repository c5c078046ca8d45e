#pragma once
// Rounding of working samples to k fraction bits: r = (x + P) - P with P = 2^(23-k) (float) or
// 2^(52-k) (double). Both operations round to nearest even; the build never lets the compiler
// fold, reassociate or fuse them (no fast-math, -ffp-contract=off), so plain code keeps them.
#include <cstdint>
#include <cstring>
#include <algorithm>

#include "Korvex/base/IsaNamespace.h"

namespace kvx {
KVX_ISA_BEGIN

// 2^(23-k) as the float whose exponent field is 150 - k (mantissa zero).
inline float roundConstF(int k) {
    const uint32_t bits = static_cast<uint32_t>(150 - k) << 23;
    float p;
    std::memcpy(&p, &bits, 4);
    return p;
}

// 2^(52-k) as the double whose exponent field is 1075 - k.
inline double roundConstD(int k) {
    const uint64_t bits = static_cast<uint64_t>(1075 - k) << 52;
    double p;
    std::memcpy(&p, &bits, 8);
    return p;
}

inline float roundWith(float x, float P) {
    const float t = x + P;
    return t - P;
}
inline double roundWith(double x, double P) {
    const double t = x + P;
    return t - P;
}

inline float roundToBits(float x, int k) { return roundWith(x, roundConstF(k)); }
inline double roundToBits(double x, int k) { return roundWith(x, roundConstD(k)); }

// ceil(log2 M) from M's single-precision bit pattern; M = 0 gives -127.
inline int rangeExponent(float M) {
    int32_t b;
    std::memcpy(&b, &M, 4);
    return ((b - 1) >> 23) - 126;
}

// Fraction bits left when a budget of `bits` must also hold the integer part of values up to M.
inline int fracBitsForRange(int bits, float M) {
    return std::max(bits - std::max(rangeExponent(M), -10), -999);
}

KVX_ISA_END
}  // namespace kvx

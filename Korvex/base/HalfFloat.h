#pragma once
// IEEE 754 binary16 sample type. Conversion from float rounds to nearest, ties to even, and
// keeps infinities, NaN and subnormals; conversion to float is exact.
#include <cstdint>
#include <cstring>

#include "Korvex/base/IsaNamespace.h"

KVX_ISA_BEGIN

namespace HalfFloat {

inline uint16_t floatToHalfBits(float f) {
    uint32_t x;
    std::memcpy(&x, &f, 4);
    const uint32_t sign = (x >> 16) & 0x8000u;
    const uint32_t ax = x & 0x7fffffffu;
    if (ax >= 0x7f800000u) {  // inf, NaN (quiet bit kept so a NaN stays a NaN)
        return static_cast<uint16_t>(sign | 0x7c00u | (ax > 0x7f800000u ? (0x200u | ((ax >> 13) & 0x3ffu)) : 0u));
    }
    if (ax >= 0x477ff000u) return static_cast<uint16_t>(sign | 0x7c00u);  // rounds past 65504
    if (ax < 0x38800000u) {  // below 2^-14: half subnormal or zero
        const int e = static_cast<int>(ax >> 23);
        if (e == 0) return static_cast<uint16_t>(sign);
        const uint32_t m = (ax & 0x7fffffu) | 0x800000u;  // value = m * 2^(e-150)
        const int shift = 126 - e;                        // units of 2^-24
        if (shift > 24) return static_cast<uint16_t>(sign);
        uint32_t q = m >> shift;
        const uint32_t rem = m & ((1u << shift) - 1u);
        const uint32_t halfway = 1u << (shift - 1);
        if (rem > halfway || (rem == halfway && (q & 1u))) ++q;
        return static_cast<uint16_t>(sign | q);
    }
    const uint32_t r = ax - 0x38000000u;  // rebias the exponent from 127 to 15
    uint32_t q = r >> 13;
    const uint32_t rem = r & 0x1fffu;
    if (rem > 0x1000u || (rem == 0x1000u && (q & 1u))) ++q;  // a carry moves into the exponent
    return static_cast<uint16_t>(sign | q);
}

// Exact, and without branches, so a row of half samples vectorises; never forms a float
// subnormal, so flush-to-zero or denormals-are-zero modes cannot change it.
inline float halfBitsToFloat(uint16_t h) {
    const uint32_t mag = h & 0x7fffu;
    const uint32_t normalBits = (mag << 13) + (112u << 23);  // rebias 15 -> 127
    const uint32_t specialBits = 0x7f800000u | (mag << 13);  // inf and NaN keep their payload
    const float subnormal = static_cast<float>(static_cast<int32_t>(mag)) * 5.9604644775390625e-08f;  // m 2^-24
    uint32_t subBits;
    std::memcpy(&subBits, &subnormal, 4);
    const uint32_t e = mag >> 10;
    uint32_t bits = e == 0 ? subBits : (e == 31 ? specialBits : normalBits);
    bits |= static_cast<uint32_t>(h & 0x8000u) << 16;
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

struct float16 {
    uint16_t bits = 0;

    float16() = default;
    explicit float16(float f) : bits(floatToHalfBits(f)) {}
    static float16 fromBits(uint16_t b) {
        float16 h;
        h.bits = b;
        return h;
    }
    operator float() const { return halfBitsToFloat(bits); }
};
static_assert(sizeof(float16) == 2, "half samples live in 16-bit planes");

}  // namespace HalfFloat

KVX_ISA_END

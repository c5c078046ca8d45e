#pragma once
// Type maps of the polygon blur. The three letters name the plane's sample type, the line-sum
// type and the column-sum type: C u8, S u16, H half, F float, D double, I int32, L int64.
#include <cstdint>

#include "Korvex/base/HalfFloat.h"
#include "Korvex/base/IsaNamespace.h"

#define KVX_BLUR_INST(NAME, SREAL, WEIGHT, LINE, COLUMN, OUT) \
    template <int simdWidth>                                  \
    struct NAME {                                             \
        using sReal = SREAL;                                  \
        using Weight = WEIGHT;                                \
        using Line = LINE;                                    \
        using Column = COLUMN;                                \
        using Out = OUT;                                      \
    };

KVX_ISA_BEGIN

KVX_BLUR_INST(BlurInstCFF, unsigned char, float, float, float, float)
KVX_BLUR_INST(BlurInstCIL, unsigned char, short, int32_t, int64_t, float)
KVX_BLUR_INST(BlurInstDDD, double, double, double, double, double)
KVX_BLUR_INST(BlurInstFDD, float, double, double, double, float)
KVX_BLUR_INST(BlurInstFFD, float, float, float, double, float)
KVX_BLUR_INST(BlurInstFIL, float, float, int32_t, int64_t, float)
KVX_BLUR_INST(BlurInstFLL, float, float, int64_t, int64_t, float)
KVX_BLUR_INST(BlurInstHLL, HalfFloat::float16, float, int64_t, int64_t, float)
KVX_BLUR_INST(BlurInstSFI, unsigned short, float, float, int32_t, float)
KVX_BLUR_INST(BlurInstSLL, unsigned short, float, int64_t, int64_t, float)

KVX_ISA_END

#undef KVX_BLUR_INST

#pragma once
// Vector classes the pixel utilities are written over. Only the scalar width exists here:
// NoSIMD<Real> is one lane of Real; AVX_HalfDummy marks half-float planes, which are only copied.
#include "Korvex/base/HalfFloat.h"
#include "Korvex/base/IsaNamespace.h"

KVX_ISA_BEGIN

template <class R>
struct NoSIMD {
    using Real = R;
    static constexpr int width = 1;
};

struct AVX_HalfDummy {
    using Real = HalfFloat::float16;
    static constexpr int width = 1;
};

KVX_ISA_END

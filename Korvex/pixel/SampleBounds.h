#pragma once
// Bounds on the working samples of float frames. A float frame may carry NaN, infinities, or
// values that a curve turns into them (a negative colour under the power curve, a bright value
// raised to a large gain). The blur's running sums never cancel such a sample again, so one of
// them would spoil every later row of its plane. The forward conversion therefore makes each
// working sample finite and bounded; samples within the bounds pass unchanged, bit for bit.
//
// The bounds keep the sums exact, so a sample at the bound leaves them exactly as it came:
// - Colour: 2^16 times the range the rounding assumes (2^e with e = max(ceil(log2 M), -10), M = 1,
//   or e^gain - 1 under the exponential curve). The rounding step is 2^(e - CDataBits), so a
//   sample spans at most 2^(16 + CDataBits) <= 2^44 steps (CDataBits is at most 28), 2^49 with
//   the largest weight 2^5. The colour sums are doubles, exact up to 2^53 steps, and the budgets
//   keep the in-range part of a sum below 2^45 steps: several samples at the bound fit beside it.
//   2^16 lies above the largest half float and is 65536 times white, so no HDR colour is clamped
//   unless a curve drives it that high.
// - Alpha: magnitude 1, the host's opaque. The low and middle float sets sum alpha in float
//   lines, whose budgets count on exactly that and leave no room beyond it.
#include <algorithm>
#include <cmath>

#include "Korvex/pixel/FracRound.h"
#include "Korvex/base/IsaNamespace.h"

namespace kvx {
KVX_ISA_BEGIN

constexpr float kAlphaBound = 1.0f;

// Colour bound for the range M of the curve (as the rounding takes it: no less than 2^-10).
inline float colourBound(float M) { return std::ldexp(65536.0f, std::max(rangeExponent(M), -10)); }

// NaN becomes 0, everything else is clamped to [-bound, bound].
template <class R>
inline R boundSample(R x, R bound) {
    if (!(x == x)) return R(0);
    return x > bound ? bound : (x < -bound ? -bound : x);
}

// The power curve is taken of non-negative colours only: NaN and negative colours become 0
// (a negative zero stays as it is).
template <class R>
inline R powerCurveBase(R c) {
    return c < R(0) || !(c == c) ? R(0) : c;
}

KVX_ISA_END
}  // namespace kvx

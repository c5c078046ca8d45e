#pragma once
// Host error codes the effect returns, each failure kind named once.
#include "AE_Effect.h"

namespace orvane {
// A world whose size, row bytes or data pointer cannot hold what the blur reads or writes, or a
// pixel format that was not declared.
constexpr PF_Err kErrBadWorld = PF_Err_BAD_CALLBACK_PARAM;
// A parameter value outside its declared range or choices (a damaged record or a host fault).
constexpr PF_Err kErrBadParamValue = PF_Err_BAD_CALLBACK_PARAM;
// A downsample factor that is none (a zero denominator), or that puts the radius, the output's
// size or its origin outside what the blur and the host's records hold.
constexpr PF_Err kErrBadScale = PF_Err_BAD_CALLBACK_PARAM;
// Any exception other than an allocation failure or a thrown host error.
constexpr PF_Err kErrUnexpected = PF_Err_INTERNAL_STRUCT_DAMAGED;
}  // namespace orvane

#pragma once
// Raw parameter values to blur settings: the popup mappings, the pixel radius and its rounded-up
// value, and the corrected gain. Shared by frame setup, smart pre-render and the render, so the
// output the host prepares has exactly the size the blur writes.
#include <cstdint>
#include <optional>

#include "AE_Effect.h"
#include "Korvex/base/BlurEnums.h"
#include "Korvex/base/KvAssert.h"
#include "Korvex/frame/blurMainGeometry.h"
#include "effect/BlurInfo.h"
#include "effect/ParamRules.h"
#include "effect/OrvaneParams.h"
#include "effect/RenderResources.h"

namespace orvane {

using rules::hexagonFactor;

// Pixel radius at the current resolution (see rules::pixelRadius).
inline std::optional<float> pixelRadius(int32_t radiusEntry, int32_t shapeEntry, const PF_RationalScale& downsampleX) {
    return rules::pixelRadius(radiusEntry, shapeEntry, downsampleX.num, downsampleX.den);
}

// The rounded-up radius, the output's growth on every side when expanding.
inline int growOf(float radius) { return kvx::frameIntRadius(radius); }

// Edge popup (1-based) to the blur's border mode; "Auto" repeats on a solid layer, else expands.
inline Edge edgeFromPopup(int32_t popup, bool inputSolid) {
    switch (popup) {
        case 1: return inputSolid ? Edge::REPEAT : Edge::EXPAND;
        case 2: return Edge::EXPAND;
        case 3: return Edge::REPEAT;
        case 4: return Edge::MIRROR;
        case 5: return Edge::TILE;
        case 6: return Edge::NONE;
        default: break;
    }
    KVX_ASSERT(false);
}

// Gain Type popup (1-based): "Exp|Gamma|Glow(Shine Only)|Glow".
inline GainType gainTypeFromPopup(int32_t popup) {
    if (popup < 1 || popup > 4) KVX_ASSERT(false);
    constexpr GainType map[4] = {GainType::EXP, GainType::GAMMA, GainType::GLOW_SHINE_ONLY, GainType::GLOW};
    return map[popup - 1];
}

}  // namespace orvane

// The gain the blur uses: on a 1/256 grid; under "Legacy(deprecated)" ramped in with the
// layer-pixel radius. Single precision, products left to right.
template <class T>
T gainValCollection(T gain, T radius, GainType gainType, Procision procision) {
    const auto q = [](T v) { return orvane::rules::onGainGrid(v); };
    if (procision != Procision::LEGACY) return q(gain);
    switch (gainType) {
        case GainType::GAMMA:
            if (radius <= T(10)) return T(1);
            if (radius >= T(42)) return q(gain);
            return q((radius - T(10)) * (gain - T(1)) * T(0.03125) + T(1));
        case GainType::GLOW:
        case GainType::GLOW_SHINE_ONLY:
            if (radius <= T(3)) return T(0);
            if (radius >= T(67)) return q(gain);
            return q((radius - T(3)) * gain * T(0.015625));
        default:
            if (radius <= T(10)) return T(0);
            if (radius >= T(42)) return gain;  // not quantised, unlike the other branches
            return q((radius - T(10)) * gain * T(0.03125));
    }
}

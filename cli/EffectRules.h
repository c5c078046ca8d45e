#pragma once
// What the effect makes of the raw parameter values, for planning a render before the effect
// sees it: the pixel radius and the output's growth, the edge mode Auto becomes, whether the
// frame is only copied, and the accuracy level. The command line reaches the effect's code only
// through its entry point; the rules that size a frame are the effect's own pure ones
// (effect/ParamRules.h) and the library's rounded-up radius.
#include <cstdint>

#include "Korvex/base/SizeRules.h"
#include "effect/ParamRules.h"
#include "host/OrvaneHost.h"

namespace ocli {

// Popup values of the effect's parameters.
namespace popup {
constexpr int32_t kGlowShineOnly = 3, kGlow = 4;
constexpr int32_t kEdgeAuto = 1, kEdgeExpand = 2, kEdgeRepeat = 3, kEdgeMirror = 4, kEdgeTile = 5, kEdgeNone = 6;
constexpr int32_t kAccuracyNormal = 1;
}  // namespace popup

// The radius in pixels at the render's resolution, on a 1/256 grid. The options keep it within
// what the effect takes (0 to 10000 pixels, downsampling by 1 to 64).
inline float pixelRadius(const ohost::ParamValues& v, const ohost::RenderOptions& r) {
    return orvane::rules::pixelRadius(v.radius, v.shape, r.downsampleNum, r.downsampleDen)
        .value_or(0.0f);
}

// The rounded-up radius: how far the blur reaches, and how much an expanded output grows a side.
inline int reachOf(const ohost::ParamValues& v, const ohost::RenderOptions& r) {
    return kvx::frameIntRadius(pixelRadius(v, r));
}

inline bool isGlow(const ohost::ParamValues& v) {
    return v.gainType == popup::kGlow || v.gainType == popup::kGlowShineOnly;
}

// A zero reach without a glow: the effect copies the input.
inline bool copiesInput(const ohost::ParamValues& v, const ohost::RenderOptions& r) {
    return reachOf(v, r) == 0 && !isGlow(v);
}

// Premiere Pro, and After Effects for plain renders, use the plain path.
inline ohost::RenderPath pathOf(ohost::App app, const ohost::RenderOptions& r) {
    return app == ohost::App::Premiere ? ohost::RenderPath::Plain : r.path;
}

// The edge popup value the blur runs with: the plain path never grows, so there Auto repeats;
// the smart path repeats on a solid layer and expands otherwise.
inline int32_t effectiveEdge(const ohost::ParamValues& v, ohost::App app, const ohost::RenderOptions& r) {
    if (v.edge != popup::kEdgeAuto) return v.edge;
    if (pathOf(app, r) == ohost::RenderPath::Plain || r.solid) return popup::kEdgeRepeat;
    return popup::kEdgeExpand;
}

enum class Level { Low, Middle, High };

// Normal takes the low level below a reach of 64 and a gain of 5.5 (the gain on its 1/256 grid),
// else the middle one; High and Legacy take the high level.
inline Level accuracyLevel(const ohost::ParamValues& v, const ohost::RenderOptions& r) {
    if (v.accuracy != popup::kAccuracyNormal) return Level::High;
    const float gain = orvane::rules::onGainGrid(static_cast<float>(v.gain) * (1.0f / 65536.0f));
    return orvane::rules::normalPicksLow(reachOf(v, r), gain) ? Level::Low : Level::Middle;
}

}  // namespace ocli

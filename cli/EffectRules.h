#pragma once
// What the effect makes of the raw parameter values, for planning a render before the effect
// sees it: the pixel radius and the output's growth, the edge mode Auto becomes, whether the
// frame is only copied, and the accuracy level. The command line reaches the effect only through
// its entry point, so these follow the effect's render set-up; the rounded-up radius is the
// library's own rule.
#include <cstdint>

#include "Korvex/base/SizeRules.h"
#include "host/OrvaneHost.h"

namespace ocli {

// Popup values of the effect's parameters.
namespace popup {
constexpr int32_t kHexagon = 1;
constexpr int32_t kGlowShineOnly = 3, kGlow = 4;
constexpr int32_t kEdgeAuto = 1, kEdgeExpand = 2, kEdgeRepeat = 3, kEdgeMirror = 4, kEdgeTile = 5, kEdgeNone = 6;
constexpr int32_t kAccuracyNormal = 1;
}  // namespace popup

// The regular hexagon's radius factor sqrt(3)/2 in single precision, else 1.
inline float hexagonFactor(int32_t shape) { return shape == popup::kHexagon ? 0.8660254037844386f : 1.0f; }

// The radius in pixels at the render's resolution, on a 1/256 grid.
inline float pixelRadius(const ohost::ParamValues& v, const ohost::RenderOptions& r) {
    const float x = static_cast<float>(static_cast<int64_t>(v.radius) * r.downsampleNum) * hexagonFactor(v.shape) /
                    (static_cast<float>(r.downsampleDen) * 65536.0f);
    return static_cast<float>(static_cast<int>(x * 256.0f + 0.5f)) * 0.00390625f;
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
    const float g = static_cast<float>(v.gain) * (1.0f / 65536.0f);
    const float gain = static_cast<float>(static_cast<int>(g * 256.0f + 0.5f)) * 0.00390625f;
    return reachOf(v, r) < 64 && gain < 5.5f ? Level::Low : Level::Middle;
}

}  // namespace ocli

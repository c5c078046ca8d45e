#pragma once
// The effect's rules on raw parameter values that decide a frame's size and its working level:
// the pixel radius at a resolution, and the level that "Normal" accuracy picks. Pure arithmetic on
// the raw values, with no host record and no blur code, so that the command line plans a frame
// (its output size, its memory) by the same rules the effect renders it with.
#include <cstdint>
#include <optional>

namespace orvane::rules {

// sqrt(3)/2: the regular hexagon's radius factor and vertical squeeze.
constexpr double kSqrt3Over2 = 0.8660254037844386;
// The top of "Radius", in pixels.
constexpr int kMaxRadiusPixels = 10000;

// The radius factor of a Shape popup value: sqrt(3)/2 in single precision for the regular
// hexagon (1), else 1.
inline float hexagonFactor(int32_t shapePopup) { return shapePopup == 1 ? static_cast<float>(kSqrt3Over2) : 1.0f; }

// Pixel radius at the resolution num/den on a 1/256 grid; the horizontal factor serves both axes.
// None where the factor is none (a zero denominator) or the radius at this resolution lies outside
// 0 to "Radius"'s top: the blur is made for that range, and a downsample factor of at most 1,
// which is what hosts send, never leaves it.
inline std::optional<float> pixelRadius(int32_t radiusEntry, int32_t shapePopup, int32_t num, uint32_t den) {
    if (den == 0) return std::nullopt;
    // The product in 64 bits: a downsample numerator above 3 would overflow 32.
    const float x = static_cast<float>(static_cast<int64_t>(radiusEntry) * num) * hexagonFactor(shapePopup) /
                    (static_cast<float>(den) * 65536.0f);
    const float v = x * 256.0f + 0.5f;
    // On (-1, top * 256 + 1) the conversion is defined and gives 0 to the top.
    if (!(v > -1.0f && v < static_cast<float>(kMaxRadiusPixels * 256 + 1))) return std::nullopt;
    return static_cast<float>(static_cast<int>(v)) * 0.00390625f;
}

// A value on the 1/256 grid the gain is kept on.
template <class T>
T onGainGrid(T v) {
    return static_cast<T>(static_cast<int>(v * T(256) + T(0.5))) * T(0.00390625);
}

// "Normal" accuracy: the low channel sets below a rounded-up radius of 64 and a gain of 5.5 (the
// gain as the render corrects it), else the middle ones.
inline bool normalPicksLow(int roundedUpRadius, float gain) { return roundedUpRadius < 64 && gain < 5.5f; }

}  // namespace orvane::rules

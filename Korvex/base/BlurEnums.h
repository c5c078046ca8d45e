#pragma once
// Settings of one blur, as the render hands them to the pipeline. The numbers cross the
// host boundary and the border codes match OpenCV's, so they are fixed.
#include <cstdint>

enum class Edge : int32_t {
    NONE = 0,    // beyond the layer counts as zero
    REPEAT = 1,  // repeat the edge pixel
    TILE = 3,    // wrap around
    MIRROR = 4,  // mirror without repeating the edge pixel
    EXPAND = 99  // zero beyond the layer, output grows by the rounded-up radius
};

enum class GainType : int32_t {
    NONE = 0,  // chosen by the pipeline when the gain has no effect
    GAMMA = 1,
    EXP = 2,
    GLOW = 3,
    GLOW_SHINE_ONLY = 4
};

enum class KernelShape : int32_t {
    LATTICE_HEXAGON = 0,  // hexagon without the sqrt(3)/2 squeeze
    HEXAGON = 1,
    OCTAGON = 2,
    GON12 = 3,
    GON16 = 4
};

enum class Procision : int32_t { AUTO = 1, HIGH = 2, LEGACY = 3, LOW = 4, MID = 5 };

// Below this a gain is taken to have no effect (2^-17).
constexpr float gainEps = 7.62939453125e-06f;

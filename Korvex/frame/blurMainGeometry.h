#pragma once
// Set-up quantities of one frame blur: the effective gain, the frame geometry and scratch
// layout, the row bands of the team, and when the Mid8 colour planes need 64-bit line sums.
// Plain functions of a few numbers, so they can be checked without blurring anything.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "Korvex/base/BlurEnums.h"
#include "Korvex/base/IsaNamespace.h"
#include "Korvex/base/SizeRules.h"

namespace kvx {
KVX_ISA_BEGIN

// Band [first, second) of `rows` that thread t of a team of n converts: [t*rows/n, (t+1)*rows/n).
// Consecutive bands touch and cover all rows; a band may be empty. Formed in 64 bits so that no
// product can overflow.
inline std::pair<int, int> frameBand(int t, int n, int rows) {
    const int64_t r = rows;
    return {static_cast<int>(t * r / n), static_cast<int>((t + 1) * r / n)};
}

// The gain as the frame is blurred with it.
struct FrameGain {
    GainType type;      // effective curve: NONE where the requested gain has no effect
    float gain;         // gain after the lower limits of the curves
    bool returnsInput;  // a glow this weak leaves the frame as it is
};

// Pre-checks of the requested gain (lower limits, the glow that does nothing), then the
// effective type. Both comparisons against gainEps are strict.
inline FrameGain frameGain(GainType requested, float gain) {
    FrameGain g{requested, gain, false};
    switch (requested) {
        case GainType::GLOW:
            if (gain <= gainEps) g.returnsInput = true;
            break;
        case GainType::GAMMA:
            if (g.gain < 0.0625f) g.gain = 0.0625f;  // the inverse curve raises to 1 / gain
            break;
        case GainType::GLOW_SHINE_ONLY:
            if (g.gain < gainEps) g.gain = gainEps;
            break;
        default:
            break;
    }
    if (requested == GainType::EXP && g.gain < gainEps) g.type = GainType::NONE;
    if (requested == GainType::GAMMA && std::fabs(g.gain - 1.0f) < gainEps) g.type = GainType::NONE;
    return g;
}

inline bool isGlowType(GainType t) { return t == GainType::GLOW || t == GainType::GLOW_SHINE_ONLY; }

// Sizes of one frame and the layout of its working planes in vector 4 of the render slot.
// Strides and sizes are bytes, all multiples of 128; sizes are 64-bit.
struct FrameGeometry {
    int intRadius;
    int borderMargin;  // filled border around each working plane
    int expandMargin;  // growth of the output on every side
    int planePad;      // extra room of every working plane, rows and columns
    int planeRows, planeCols;
    int outRows, outCols;
    int64_t planeStride, planeBytes;
    int64_t pixStride, pixBytes;  // pixBytes 0 where the input is split into the working planes
    int64_t outStride;
    int64_t blockBytes() const { return planeBytes + pixBytes; }  // working plane + pixel plane
    int64_t outOffset() const { return 4 * blockBytes(); }        // scratch output, if any
    int64_t totalBytes(bool scratchOutput) const {
        return (scratchOutput ? static_cast<int64_t>(outRows) * outStride : 0) + outOffset();
    }
};

// elemBytes: room per working sample; pixSize: sizeof(PIX); hasPixPlanes: the set keeps planes
// of the pixel type; retPtrSrep: the caller's output stride, used when scratchOutput is false.
inline FrameGeometry frameGeometry(int rows, int cols, float radius, Edge edge, bool isGlow, int elemBytes,
                                   bool hasPixPlanes, int pixSize, bool scratchOutput, int retPtrSrep) {
    FrameGeometry g{};
    g.intRadius = frameIntRadius(radius);
    const bool filled = edge == Edge::REPEAT || edge == Edge::TILE || edge == Edge::MIRROR;
    g.borderMargin = filled ? g.intRadius : 0;
    g.expandMargin = edge == Edge::EXPAND ? g.intRadius : 0;
    g.planePad = (filled || edge == Edge::EXPAND || isGlow) ? 2 * g.intRadius : 0;
    g.planeRows = rows + 2 * g.borderMargin;
    g.planeCols = cols + 2 * g.borderMargin;
    g.outRows = rows + 2 * g.expandMargin;
    g.outCols = cols + 2 * g.expandMargin;
    g.planeStride = align128((static_cast<int64_t>(cols) + g.planePad) * elemBytes);
    g.planeBytes = (static_cast<int64_t>(rows) + g.planePad) * g.planeStride;
    g.pixStride = hasPixPlanes ? align128(static_cast<int64_t>(g.outCols) * pixSize) : g.planeStride;
    g.pixBytes = hasPixPlanes ? static_cast<int64_t>(g.outRows) * g.pixStride : 0;
    g.outStride = scratchOutput ? align128(static_cast<int64_t>(g.outCols) * 4 * pixSize) : retPtrSrep;
    return g;
}

// Largest colour sample of the ChannelInstSetMid8 working planes, with headroom: the gain table
// and the plain 8-bit scale top out at 65535 (entry 255 of the non-solid table times alpha 255
// is exactly 65535), and the hexagon squeeze, a 1/256-weighted mean of such samples, can pass it
// by a rounding at most.
constexpr int64_t mid8ColourSampleBound = 65536;

// The Mid8 colour planes blur with 32-bit line sums (fracBits 3). A line element holds at most
// 2^3 (the two radius weights together) x the largest sample x the longest run a line sums over
// (2c + 1 samples for the rounded-up radius c); once that can pass 2^31 - 1 the sums would wrap,
// so those planes take 64-bit line sums instead: the same truncated products and output scale,
// hence exactly the result that unbounded 32-bit sums would give. True from radius 2048 on.
constexpr bool mid8ColourNeedsWideLines(int intRadius) {
    return (int64_t(1) << 3) * mid8ColourSampleBound * (2 * static_cast<int64_t>(intRadius) + 1) > INT32_MAX;
}

KVX_ISA_END
}  // namespace kvx

#pragma once
// The parallel body of the frame blur: every thread of the team runs blurSoABody once. Banded
// phases (split and forward conversion; glow reload; unpremultiply, back conversion and merge)
// alternate with the plane phase, in which each of the four planes is bordered, squeezed,
// blurred and stretched by one thread. Three team barriers separate them.
#include <omp.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <type_traits>
#include <utility>

#include <opencv2/core.hpp>

#include "Korvex/base/BlurEnums.h"
#include "Korvex/plane/BlurInst.h"
#include "Korvex/pixel/BlurUtlAlpha.h"
#include "Korvex/pixel/BlurUtlConv.h"
#include "Korvex/pixel/BlurUtlGain.h"
#include "Korvex/pixel/BlurUtlHexagon.h"
#include "Korvex/pixel/ChannelInstSet.h"
#include "Korvex/base/DepthOf.h"
#include "Korvex/pixel/FracRound.h"
#include "Korvex/base/HalfFloat.h"
#include "Korvex/base/IsaNamespace.h"
#include "Korvex/base/KvAssert.h"
#include "Korvex/base/SimdTypes.h"
#include "Korvex/frame/blurMainFrame.h"
#include "Korvex/frame/blurMainGeometry.h"
#include "Korvex/frame/blurMainPlane.h"
#include "Korvex/plane/myBlurFastTemplateV4.h"
#include "imgprim/ImagePrimitives.h"
#include "imgprim/RowAddress.h"

namespace kvx {
KVX_ISA_BEGIN

using imgprim::rowAt;

// Set-specific facts the body branches on at compile time.
template <class CS>
struct SetKind {
    using PIX = typename CS::PIX;
    using ColT = typename CS::Col::Storage::Real;
    static constexpr bool is8 = std::is_same_v<PIX, unsigned char>;
    static constexpr bool is16 = std::is_same_v<PIX, unsigned short>;
    static constexpr bool isFloat = std::is_same_v<PIX, float>;
    static constexpr bool doubleColour = std::is_same_v<ColT, double>;                   // ChannelInstSetHig32
    static constexpr bool splitIntoWorking = !CS::hasPixPlanes;                          // Low32, Mid32
    static constexpr bool alwaysRoundOutput = std::is_same_v<ColT, HalfFloat::float16>;  // Hig8
    static constexpr bool mid8 = std::is_same_v<CS, ChannelInstSetMid8<1>>;
    using BlurredCol = std::conditional_t<doubleColour, double, float>;
};

// ---- split: rows [y0, y1) of the input into the pixel-type planes ----
template <class CS>
void splitBand(const cv::Mat& in, typename CS::PIX* const* dst, int dstStride, int y0, int y1) {
    using PIX = typename CS::PIX;
    if constexpr (SetKind<CS>::is8) {
        if (y1 <= y0) return;
        uint8_t* d[4];
        for (int p = 0; p < 4; ++p) d[p] = rowAt(dst[p], dstStride, y0);
        ippiCopy_8u_C4P4R(in.ptr<uint8_t>(y0), static_cast<int>(in.step[0]), d, dstStride, IppiSize{in.cols, y1 - y0});
    } else {
        PIX* d[4] = {dst[0], dst[1], dst[2], dst[3]};
        splitIPP(in, d, dstStride, y0, y1);
    }
}

// ---- forward conversion, outputSolid false: premultiply by alpha with the forward curve ----
template <class CS, int MAX_VAL, int MODE, bool roundOutput, GainType gt>
double mulAlphaBand(FrameBlur<CS>& f, int y0, int y1) {
    using PIX = typename CS::PIX;
    using LutT = typename CS::MulAlphaLut;
    PIX* srcCol[3];
    for (int k = 0; k < 3; ++k) srcCol[k] = f.pixPtrs[colourChannel<MODE>(k)];
    return convMulAlpha<1, CS, MAX_VAL, roundOutput, gt, PIX, LutT>(
        srcCol, f.pixPtrs[MODE], static_cast<int>(f.geo.pixStride), f.colourPtrs, f.alphaPtr,
        static_cast<int>(f.geo.planeStride), f.gain, static_cast<const LutT*>(f.gainTable), f.CDataBits, f.ADataBits,
        y0, y1, f.in.cols);
}

template <class CS, int MAX_VAL, int MODE, bool roundOutput>
double mulAlphaBandByGain(FrameBlur<CS>& f, int y0, int y1) {
    switch (f.gainType) {
        case GainType::NONE:
            return mulAlphaBand<CS, MAX_VAL, MODE, roundOutput, GainType::NONE>(f, y0, y1);
        case GainType::GAMMA:
            return mulAlphaBand<CS, MAX_VAL, MODE, roundOutput, GainType::GAMMA>(f, y0, y1);
        case GainType::EXP:
        case GainType::GLOW:
        case GainType::GLOW_SHINE_ONLY:
            return mulAlphaBand<CS, MAX_VAL, MODE, roundOutput, GainType::EXP>(f, y0, y1);
    }
    blurSoAFail();
}

// ---- forward conversion, outputSolid true: colour without alpha (and the float alpha) ----
template <class CS, int MAX_VAL, int MODE>
void solidConvertBand(FrameBlur<CS>& f, int y0, int y1) {
    using K = SetKind<CS>;
    using PIX = typename CS::PIX;
    using ColT = typename CS::Col::Storage::Real;
    PIX* src[3];
    for (int k = 0; k < 3; ++k) src[k] = f.pixPtrs[colourChannel<MODE>(k)];
    ColT** dst = f.colourPtrs;
    const int ss = static_cast<int>(f.geo.pixStride);
    const int ds = static_cast<int>(f.geo.planeStride);
    const int w = f.in.cols;
    if constexpr (K::is8 || K::is16) {
        // Every curve is a table lookup here. The alpha plane is not used, but it is blurred
        // with the others, so it gets zeros rather than whatever its memory held.
        using AlpT = typename CS::Alp::Storage::Real;
        if (y1 > y0) zeroPlaneRegion<AlpT>(rowAt(f.alphaPtr, ds, y0), ds, w, y1 - y0);
        if (f.gainType == GainType::NONE) {
            convIPPx<NoSIMD<float>, MAX_VAL, PIX, ColT>(src, ss, dst, ds, f.CDataBits, y0, y1, w);
        } else if constexpr (std::is_same_v<ColT, float>) {
            convIPP_LUT(src, ss, dst, ds, static_cast<float*>(f.gainTable), y0, y1, w);
        } else {
            convIPP_LUT_Half<ColT>(src, ss, dst, ds, static_cast<ColT*>(f.gainTable), y0, y1, w);
        }
    } else {
        using V = NoSIMD<ColT>;
        switch (f.gainType) {
            case GainType::NONE:
                convIPP<V>(src, ss, dst, ds, f.CDataBits, y0, y1, w);
                break;
            case GainType::GAMMA:
                convIPP_gainColGamma(src, ss, dst, ds, static_cast<ColT>(f.gain), f.CDataBits, y0, y1, w);
                break;
            case GainType::EXP:
            case GainType::GLOW:
            case GainType::GLOW_SHINE_ONLY:
                convIPP_gainColExp<V>(src, ss, dst, ds, static_cast<ColT>(f.gain), f.CDataBits, y0, y1, w);
                break;
            default:
                blurSoAFail();
        }
        convChFloatMask<NoSIMD<float>>(f.pixPtrs[MODE], ss, f.alphaPtr, ds, f.ADataBits, y0, y1, w);
    }
}

// Split and forward conversion of one band; returns the factor convMulAlpha gives for the colour
// blur gain (1 where there is none).
template <class CS, int MAX_VAL, int MODE, bool outputSolid>
double convertBand(FrameBlur<CS>& f, int y0, int y1) {
    splitBand<CS>(f.in, f.pixPtrs, static_cast<int>(f.geo.pixStride), y0, y1);
    if constexpr (outputSolid) {
        solidConvertBand<CS, MAX_VAL, MODE>(f, y0, y1);
        return 1.0;
    } else if constexpr (SetKind<CS>::alwaysRoundOutput) {
        return mulAlphaBandByGain<CS, MAX_VAL, MODE, true>(f, y0, y1);
    } else {
        // The hexagon squeeze rounds the samples itself.
        if (f.shape != KernelShape::HEXAGON) return mulAlphaBandByGain<CS, MAX_VAL, MODE, true>(f, y0, y1);
        return mulAlphaBandByGain<CS, MAX_VAL, MODE, false>(f, y0, y1);
    }
}

// ---- plane phase: one plane, on the thread that owns it ----
template <class B, class Kernel, int fracBits, class CS>
cv::Mat blurPlane(FrameBlur<CS>& f, int p, double gain) {
    return myBlurFastTemplate4<B, Kernel, fracBits>(f.planes[p], f.radius, f.slotBuffers[p], f.edge == Edge::EXPAND,
                                                    gain);
}

template <class CS, class T, class B, class Kernel, bool isColour>
void blurOnePlane(FrameBlur<CS>& f, int p, T* image) {
    using K = SetKind<CS>;
    using PIX = typename CS::PIX;
    using OutT = std::conditional_t<std::is_same_v<T, double>, double, float>;
    const FrameGeometry& g = f.geo;
    const int stride = static_cast<int>(g.planeStride);
    const bool hexagon = f.shape == KernelShape::HEXAGON;

    fillPlaneBorder<T>(image, stride, f.in.cols, f.in.rows, g.borderMargin, f.edge);
    T* top = reinterpret_cast<T*>(f.planes[p].data);
    clearPlaneSlack<T>(top, stride, g.planeCols, g.planeRows);

    if (hexagon) {
        int bits = f.ADataBits;
        if constexpr (isColour) {
            const bool expCurve = K::isFloat && (f.gainType == GainType::EXP || f.gainType == GainType::GLOW ||
                                                 f.gainType == GainType::GLOW_SHINE_ONLY);
            const float M = expCurve ? static_cast<float>(std::expm1(static_cast<double>(f.gain))) : 1.0f;
            bits = fracBitsForRange(f.CDataBits, M);
        }
        squeezePlane<T>(top, stride, bits, g.planeRows, g.planeCols);
    }

    const bool expand = f.edge == Edge::EXPAND;
    const double gain = isColour ? f.lutScale : 1.0;  // lutScale is final after the first barrier
    if constexpr (isColour && K::mid8) {
        // From the radius where its 32-bit line sums could wrap, the same arithmetic with 64-bit
        // line sums (BlurInstFIL and BlurInstFLL differ in nothing else).
        static_assert(std::is_same_v<B, BlurInstFIL<1>> && CS::fracBits == 3, "Mid8 colour planes");
        if (mid8ColourNeedsWideLines(g.intRadius))
            f.blurred[p] = blurPlane<BlurInstFLL<1>, Kernel, CS::fracBits>(f, p, gain);
        else
            f.blurred[p] = blurPlane<B, Kernel, CS::fracBits>(f, p, gain);
    } else {
        f.blurred[p] = blurPlane<B, Kernel, CS::fracBits>(f, p, gain);
    }

    if (hexagon) {
        cv::Mat& r = f.blurred[p];
        std::shared_lock<std::shared_timed_mutex> lock(f.stretchTableMutex);
        enlarge_2sqrt3<NoSIMD<OutT>, OutT>(reinterpret_cast<OutT*>(r.data), static_cast<int>(r.step[0]), f.stretchTable,
                                           r.rows, r.cols, expand ? g.intRadius : 0);
    }

    if (f.gainType == GainType::GLOW) {
        // The working buffer is free now; it takes the unblurred source for the composite.
        std::memset(f.planes[p].data, 0, static_cast<std::size_t>(g.planeBytes));
        f.planes[p] = cv::Mat(g.planeRows, g.planeCols, CV_MAKETYPE(getDepthFromType<PIX>(), 1), f.planes[p].data,
                              static_cast<std::size_t>(g.planeStride));
    }
}

template <class CS, int MODE, class Kernel>
void processPlane(FrameBlur<CS>& f, int p) {
    using ColT = typename CS::Col::Storage::Real;
    using AlpT = typename CS::Alp::Storage::Real;
    if (p == MODE) {
        blurOnePlane<CS, AlpT, typename CS::Alp::Blur, Kernel, false>(f, p, f.alphaPtr);
    } else {
        const int k = p < MODE ? p : p - 1;
        blurOnePlane<CS, ColT, typename CS::Col::Blur, Kernel, true>(f, p, f.colourPtrs[k]);
    }
}

// ---- glow: reload the unblurred source for the composite ----
template <class CS>
void reloadBand(FrameBlur<CS>& f, int y0, int y1) {
    using PIX = typename CS::PIX;
    const int m = f.geo.expandMargin;
    PIX* dst[4];
    for (int p = 0; p < 4; ++p)
        dst[p] = reinterpret_cast<PIX*>(f.planes[p].data + static_cast<std::ptrdiff_t>(m) * f.planes[p].step[0]) + m;
    splitBand<CS>(f.in, dst, static_cast<int>(f.geo.planeStride), y0, y1);
}

// ---- unpremultiply, inverse curve or glow composite over output rows [w0, w1) ----
template <class CS, int MAX_VAL, int MODE, bool outputSolid, GainType gt>
void divAlphaBand(FrameBlur<CS>& f, int w0, int w1) {
    using ColV = NoSIMD<typename SetKind<CS>::BlurredCol>;
    using PIX = typename CS::PIX;
    cv::Mat blurCol[3], srcCol[3];
    for (int k = 0; k < 3; ++k) {
        blurCol[k] = f.blurred[colourChannel<MODE>(k)];
        srcCol[k] = f.planes[colourChannel<MODE>(k)];
    }
    // The glow types find the blurred planes at borderMargin themselves; the others are handed
    // rows and columns already inside the border.
    const int off = f.isGlow ? 0 : f.geo.borderMargin;
    divAlpha<NoSIMD<float>, ColV, PIX, MAX_VAL, outputSolid, gt>(blurCol, f.blurred[MODE], f.gain, w0 + off, w1 + off,
                                                                 off, f.geo.outCols, f.geo.borderMargin, srcCol,
                                                                 f.planes[MODE], static_cast<int>(f.geo.planeStride));
}

template <class CS, int MAX_VAL, int MODE, bool outputSolid>
void divAlphaBandByGain(FrameBlur<CS>& f, int w0, int w1) {
    switch (f.gainType) {
        case GainType::NONE:
            return divAlphaBand<CS, MAX_VAL, MODE, outputSolid, GainType::NONE>(f, w0, w1);
        case GainType::GAMMA:
            return divAlphaBand<CS, MAX_VAL, MODE, outputSolid, GainType::GAMMA>(f, w0, w1);
        case GainType::EXP:
            return divAlphaBand<CS, MAX_VAL, MODE, outputSolid, GainType::EXP>(f, w0, w1);
        case GainType::GLOW:
            return divAlphaBand<CS, MAX_VAL, MODE, outputSolid, GainType::GLOW>(f, w0, w1);
        case GainType::GLOW_SHINE_ONLY:
            return divAlphaBand<CS, MAX_VAL, MODE, outputSolid, GainType::GLOW_SHINE_ONLY>(f, w0, w1);
    }
}

// ---- back to the pixel type and interleaved into the output ----
template <class CS, int MODE>
void mergeBand(FrameBlur<CS>& f, int w0, int w1) {
    using K = SetKind<CS>;
    using PIX = typename CS::PIX;
    const FrameGeometry& g = f.geo;
    const int ps = static_cast<int>(g.pixStride);
    const int b = g.borderMargin;
    if constexpr (K::splitIntoWorking) {
        if (w1 <= w0) return;
        const float* src[4];
        const std::size_t bs = f.blurred[0].step[0];
        for (int p = 0; p < 4; ++p)
            src[p] =
                rowAt(reinterpret_cast<const float*>(f.blurred[p].data), static_cast<std::ptrdiff_t>(bs), b + w0) + b;
        ippiCopy_32f_P4C4R(src, static_cast<int>(bs),
                           rowAt(reinterpret_cast<float*>(f.out.data), static_cast<std::ptrdiff_t>(f.out.step[0]), w0),
                           static_cast<int>(f.out.step[0]), IppiSize{g.outCols, w1 - w0});
    } else {
        deconv<typename K::BlurredCol, float, PIX, MODE>(f.blurred, b, f.pixPtrs, ps, w0, w1, g.outCols);
        if constexpr (K::is8) {
            if (w1 <= w0) return;
            const uint8_t* src[4];
            for (int p = 0; p < 4; ++p) src[p] = rowAt(static_cast<const uint8_t*>(f.pixPtrs[p]), ps, w0);
            ippiCopy_8u_P4C4R(
                src, ps, rowAt(reinterpret_cast<uint8_t*>(f.out.data), static_cast<std::ptrdiff_t>(f.out.step[0]), w0),
                static_cast<int>(f.out.step[0]), IppiSize{g.outCols, w1 - w0});
        } else {
            margeIPP(f.pixPtrs, ps, f.out, w0, w1, g.outCols);
        }
    }
}

// Run by every thread of the team, once. Each phase runs under the team's failure guard; a
// failure recorded in one phase skips the later ones on every thread, while every thread still
// passes every barrier.
template <class CS, int MAX_VAL, int MODE, bool outputSolid, class Kernel>
void blurSoABody(FrameBlur<CS>& f) {
    const int t = omp_get_thread_num();
    const int n = omp_get_num_threads();
    const std::pair<int, int> inBand = frameBand(t, n, f.in.rows);
    const std::pair<int, int> outBand = frameBand(t, n, f.geo.outRows);
    const int y0 = inBand.first, y1 = inBand.second;
    const int w0 = outBand.first, w1 = outBand.second;

    f.failure.run([&] {
        const double factor = convertBand<CS, MAX_VAL, MODE, outputSolid>(f, y0, y1);
        if (!outputSolid && t == 0 && f.gainType == GainType::NONE) f.lutScale *= factor;
    });
    if (t == 0 && f.shape == KernelShape::HEXAGON) {
        f.failure.run([&] {
            std::unique_lock<std::shared_timed_mutex> lock(f.stretchTableMutex);
            enlarge_2sqrt3_init(f.stretchTable, f.geo.planeRows + 2 * f.geo.intRadius);
        });
    }
#pragma omp barrier

    if (!f.failure.failed()) {
        // A team smaller than four shares the planes out, so every plane is blurred.
        for (int p = t; p < 4; p += n) f.failure.run([&] { processPlane<CS, MODE, Kernel>(f, p); });
    }
#pragma omp barrier

    if (!f.failure.failed() && f.gainType == GainType::GLOW) f.failure.run([&] { reloadBand<CS>(f, y0, y1); });
#pragma omp barrier

    if (!f.failure.failed()) {
        f.failure.run([&] {
            divAlphaBandByGain<CS, MAX_VAL, MODE, outputSolid>(f, w0, w1);
            mergeBand<CS, MODE>(f, w0, w1);
        });
    }
}

KVX_ISA_END
}  // namespace kvx

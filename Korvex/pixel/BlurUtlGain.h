#pragma once
// Forward gain: the lookup tables of 8-bit and 16-bit frames, the premultiplication of the colour
// planes by alpha with the forward curve, and the curves of solid float frames. The roundings to
// a number of fraction bits are what keeps the later running sums exact, so every one of them is
// done as (x + P) - P at the destination's precision.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "Korvex/base/BlurEnums.h"
#include "Korvex/plane/BlurInst.h"
#include "Korvex/pixel/BlurUtlConv.h"
#include "Korvex/pixel/ChannelInstSet.h"
#include "Korvex/pixel/CurveMath.h"
#include "Korvex/pixel/FracRound.h"
#include "Korvex/base/HalfFloat.h"
#include "Korvex/base/IsaNamespace.h"
#include "Korvex/pixel/SampleBounds.h"
#include "Korvex/base/SimdTypes.h"

namespace kvx {
KVX_ISA_BEGIN

constexpr float inv255f = static_cast<float>(1.0 / 255.0);  // 0.003921568859
constexpr float inv32768f = 3.0517578125e-05f;              // 2^-15

// Full scale of half-float colour planes: as many integer steps of 1/32 as the budget allows,
// but never past the largest finite half.
inline double halfFullScale(int bits) {
    const long long p = 1LL << bits;
    return p < 2096128 ? static_cast<double>(p - 1) * 0.03125 : 65504.0;
}

// Exponential curve e^(g c) - 1 up to c = 1, continued above by the quadratic K c^2 + C that
// meets it there with equal value and slope (K = g e^g / 2, C = e^g - 1 - K). NaN takes the
// exponential branch. Double samples take the C library's exponential.
template <class R>
inline R expCurve(R c, R g, R K, R C) {
    if (c > R(1)) return K * (c * c) + C;
    return std::exp(g * c) - R(1);
}

// The curves of float samples run over rows and blocks of this many samples, through the row
// forms of our curve math, which vectorise.
constexpr int kCurveBlock = 64;

// The exponential curve over a row of float samples (dst may be src): both branches per block,
// one kept.
inline void expCurveRow(float* dst, const float* src, int n, float g, float K, float C) {
    for (int i = 0; i < n; i += kCurveBlock) {
        const int m = n - i < kCurveBlock ? n - i : kCurveBlock;
        float c[kCurveBlock], e[kCurveBlock];
        for (int j = 0; j < m; ++j) {
            c[j] = src[i + j];
            e[j] = g * c[j];
        }
        cm::expRow(e, e, m);
        for (int j = 0; j < m; ++j) dst[i + j] = c[j] > 1.0f ? K * (c[j] * c[j]) + C : e[j] - 1.0f;
    }
}

KVX_ISA_END
}  // namespace kvx

KVX_ISA_BEGIN

// Fills the gain table of one frame (256 entries for 8-bit input, 65536 for 16-bit) and returns
// the factor that undoes the table's scale on the blurred colour planes; 1.0 for no gain, in
// which case the table is left alone.
template <class BlurInst, bool outputSolid, class T>
double makeLUT(T* table, int inputMax, GainType gainType, double gain, int lutBits) {
    if (gainType == GainType::NONE) return 1.0;
    using S = typename BlurInst::sReal;
    constexpr bool isHalf = std::is_same_v<S, HalfFloat::float16>;
    double d;  // the value the curve's top maps to
    if constexpr (std::is_same_v<S, unsigned short>)
        d = static_cast<double>((1LL << lutBits) - 1);
    else if constexpr (isHalf)
        d = kvx::halfFullScale(lutBits);
    else
        d = 65535.0;

    const bool gamma = gainType == GainType::GAMMA;
    const double s = gamma ? d : d / std::expm1(gain);
    const double q = 1.0 / inputMax;
    const double step = gain / inputMax;
    const float toUnit = static_cast<float>(1.0 / inputMax);
    const float P = kvx::roundConstF(isHalf ? std::max(lutBits - 16, 0) : lutBits);

    for (int i = 0; i <= inputMax; ++i) {
        const double v = gamma ? std::pow(i * q, gain) * s : std::expm1(i * step) * s;
        const float f = static_cast<float>(v);
        if constexpr (std::is_same_v<T, unsigned short>) {
            const float r = outputSolid ? kvx::roundWith(f, P) : f;
            table[i] = static_cast<unsigned short>(static_cast<int>(r));
        } else if constexpr (std::is_same_v<T, HalfFloat::float16>) {
            table[i] = HalfFloat::float16(kvx::roundWith(f, P));
        } else if constexpr (outputSolid) {
            table[i] = kvx::roundWith(f, P);
        } else {
            table[i] = f * toUnit;
        }
    }

    if constexpr (isHalf) {
        // The top entry is pinned to the exact full scale so white stays white.
        if constexpr (outputSolid)
            table[255] = HalfFloat::float16(static_cast<float>(d));
        else
            table[255] = static_cast<float>(d * static_cast<double>(kvx::inv255f));
    }
    if (inputMax == 32768) {
        // Values above the host's 16-bit white saturate.
        for (int i = 32769; i < 65536; ++i) table[i] = table[32768];
    }
    return 1.0 / s;
}

KVX_ISA_END

namespace kvx {
KVX_ISA_BEGIN

// Colour and alpha rows of the integer pixel forms of convMulAlpha.
template <class ColT, class PIX, bool roundOutput, GainType gainType, class LutT>
double mulAlphaIntRows(PIX* const* srcCol, const PIX* srcAlpha, int srcStep, ColT** dstCol, PIX* dstAlpha,
                       int dstStep, const LutT* lut, int colBits, int y0, int y1, int width) {
    constexpr bool curve = gainType != GainType::NONE;
    constexpr bool is16 = std::is_same_v<PIX, unsigned short>;
    constexpr bool toU16 = std::is_same_v<ColT, unsigned short>;
    constexpr bool toHalf = std::is_same_v<ColT, HalfFloat::float16>;

    float A = 1.0f;  // the alpha factor; the table forms already carry the scale in the table
    int k;           // fraction bits of the colour results
    double factor = 1.0;
    if constexpr (toU16) {
        const long long full = (1LL << colBits) - 1;
        A = curve ? inv255f : static_cast<float>(static_cast<double>(full) / 65025.0);
        k = fracBitsForRange(colBits, static_cast<float>(full));
        if (!curve) factor = 255.0 / static_cast<double>(full);
    } else if constexpr (toHalf) {
        const double D = halfFullScale(colBits);
        if (!curve) {
            A = static_cast<float>(D / 65025.0);
            factor = 255.0 / D;
        }
        k = std::max(colBits - 16, curve ? -999 : 0);
    } else if constexpr (is16) {
        if (!curve) A = inv32768f;
        k = fracBitsForRange(colBits, curve ? 32768.0f * static_cast<float>(lut[32768]) : 32768.0f);
    } else {
        if (!curve) A = inv255f;
        k = fracBitsForRange(colBits, curve ? 255.0f * static_cast<float>(lut[255]) : 255.0f);
    }
    const float P = roundConstF(k);
    if (width <= 0) return factor;  // empty rows: their planes may have no storage at all

    for (int y = y0; y < y1; ++y) {
        const PIX* a = conv::rowAt(srcAlpha, srcStep, y);
        std::memcpy(conv::rowAt(dstAlpha, dstStep, y), a, sizeof(PIX) * static_cast<size_t>(width));
        for (int p = 0; p < 3; ++p) {
            const PIX* c = conv::rowAt(static_cast<const PIX*>(srcCol[p]), srcStep, y);
            ColT* d = conv::rowAt(dstCol[p], dstStep, y);
            for (int x = 0; x < width; ++x) {
                float v;
                if constexpr (curve)
                    v = static_cast<float>(lut[c[x]]);
                else if constexpr (is16)
                    v = std::min(static_cast<float>(c[x]), 32768.0f);
                else
                    v = static_cast<float>(c[x]);
                float r = v * (static_cast<float>(a[x]) * A);
                if constexpr (roundOutput) r = roundWith(r, P);
                if constexpr (toU16)
                    d[x] = static_cast<unsigned short>(static_cast<int>(r));
                else if constexpr (toHalf)
                    d[x] = HalfFloat::float16(r);
                else
                    d[x] = r;
            }
        }
    }
    return factor;
}

// Colour and alpha rows of the float pixel forms; ColT is float or double.
template <class ColT, bool roundOutput, GainType gainType>
void mulAlphaFloatRows(float* const* srcCol, const float* srcAlpha, int srcStep, ColT** dstCol, float* dstAlpha,
                       int dstStep, float gain, int colBits, int alphaBits, int y0, int y1, int width) {
    const float Pa = roundConstF(alphaBits);
    const float M = gainType == GainType::EXP ? std::expm1(gain) : 1.0f;
    const int k = fracBitsForRange(colBits, M);
    ColT P;
    if constexpr (std::is_same_v<ColT, double>)
        P = roundConstD(k);
    else
        P = roundConstF(k);
    const ColT bound = static_cast<ColT>(colourBound(M));
    const ColT g = static_cast<ColT>(gain);
    const float E = cm::expf(gain);
    const float Kf = E * (0.5f * gain);
    const ColT K = static_cast<ColT>(Kf);
    const ColT C = (static_cast<ColT>(E) - ColT(1)) - K;
    // Curve value v times the alpha a, bounded and rounded.
    auto premultiplied = [&](ColT v, float a) {
        ColT r = boundSample(v * static_cast<ColT>(boundSample(a, kAlphaBound)), bound);
        if constexpr (roundOutput) r = roundWith(r, P);
        return r;
    };

    for (int y = y0; y < y1; ++y) {
        const float* a = conv::rowAt(srcAlpha, srcStep, y);
        float* da = conv::rowAt(dstAlpha, dstStep, y);
        // Colours first: the sets without pixel planes convert in place, so `a` is `da`, and the
        // colours are formed from the alpha as it was read, never from its rounded value.
        for (int p = 0; p < 3; ++p) {
            const float* c = conv::rowAt(static_cast<const float*>(srcCol[p]), srcStep, y);
            ColT* d = conv::rowAt(dstCol[p], dstStep, y);
            if constexpr (std::is_same_v<ColT, float> && gainType != GainType::NONE) {
                // The curve over the row into d (which may be c) through our row forms.
                if constexpr (gainType == GainType::GAMMA) {
                    for (int x = 0; x < width; ++x) d[x] = powerCurveBase(c[x]);
                    cm::powRow(d, d, g, width);
                } else {
                    expCurveRow(d, c, width, g, K, C);
                }
                for (int x = 0; x < width; ++x) d[x] = premultiplied(d[x], a[x]);
            } else {
                for (int x = 0; x < width; ++x) {
                    ColT v = static_cast<ColT>(c[x]);
                    if constexpr (gainType == GainType::GAMMA)
                        v = std::pow(powerCurveBase(v), g);
                    else if constexpr (gainType == GainType::EXP)
                        v = expCurve(v, g, K, C);
                    d[x] = premultiplied(v, a[x]);
                }
            }
        }
        for (int x = 0; x < width; ++x) da[x] = roundWith(boundSample(a[x], kAlphaBound), Pa);
    }
}

KVX_ISA_END
}  // namespace kvx

KVX_ISA_BEGIN

// Turns rows [y0, y1) of the split planes into working planes: colours become curve(colour) x
// alpha in the colour storage type, alpha is copied (integer pixels) or rounded to alphaBits
// (float pixels). Returns the factor the colour planes' blur gain must be multiplied by.
template <int simdWidth, class ChannelInstSet, int MAX_VAL, bool roundOutput, GainType gainType, class PIX, class LutT>
double convMulAlpha(PIX* const* srcCol, const PIX* srcAlpha, int srcStep,
                    typename ChannelInstSet::Col::Storage::Real** dstCol,
                    typename ChannelInstSet::Alp::Storage::Real* dstAlpha, int dstStep, float gain, const LutT* lut,
                    int colBits, int alphaBits, int y0, int y1, int width) {
    using ColT = typename ChannelInstSet::Col::Storage::Real;
    static_assert(std::is_same_v<typename ChannelInstSet::Alp::Storage::Real, PIX>, "alpha keeps the pixel type");
    if constexpr (std::is_same_v<PIX, float>) {
        kvx::mulAlphaFloatRows<ColT, roundOutput, gainType>(srcCol, srcAlpha, srcStep, dstCol, dstAlpha, dstStep, gain,
                                                            colBits, alphaBits, y0, y1, width);
        return 1.0;
    } else {
        return kvx::mulAlphaIntRows<ColT, PIX, roundOutput, gainType, LutT>(srcCol, srcAlpha, srcStep, dstCol,
                                                                           dstAlpha, dstStep, lut, colBits, y0, y1,
                                                                           width);
    }
}

// Exponential curve of solid float frames, rounded to the budget less the curve's integer bits.
// The float form works in place on dst; the double form reads the float planes src.
template <class V>
void convIPP_gainColExp(float** src, int srcStep, typename V::Real** dst, int dstStep, typename V::Real gain, int bits,
                        int y0, int y1, int width) {
    using R = typename V::Real;
    R E;
    if constexpr (std::is_same_v<R, double>)
        E = std::exp(gain);
    else
        E = kvx::cm::expf(gain);
    const float M = static_cast<float>(E - R(1));
    const int k = bits - std::max(kvx::rangeExponent(M), -10);
    R P;
    if constexpr (std::is_same_v<R, double>)
        P = kvx::roundConstD(k);
    else
        P = kvx::roundConstF(k);
    const R K = R(0.5) * E * gain;
    const R C = (E - R(1)) - K;
    const R bound = static_cast<R>(kvx::colourBound(M));
    for (int p = 0; p < 3; ++p) {
        for (int y = y0; y < y1; ++y) {
            R* d = kvx::conv::rowAt(dst[p], dstStep, y);
            if constexpr (std::is_same_v<R, double>) {
                const float* s = kvx::conv::rowAt(static_cast<const float*>(src[p]), srcStep, y);
                for (int x = 0; x < width; ++x)
                    d[x] = kvx::roundWith(kvx::boundSample(kvx::expCurve(static_cast<R>(s[x]), gain, K, C), bound), P);
            } else {
                kvx::expCurveRow(d, d, width, gain, K, C);
                for (int x = 0; x < width; ++x) d[x] = kvx::roundWith(kvx::boundSample(d[x], bound), P);
            }
        }
    }
}

// Power curve of solid float frames (squaring where the gain is 2), rounded to `bits`.
void convIPP_gainColGamma(float** src, int srcStep, float** dst, int dstStep, float gain, int bits, int y0, int y1,
                          int width);
void convIPP_gainColGamma(float** src, int srcStep, double** dst, int dstStep, double gain, int bits, int y0, int y1,
                          int width);

// ---- instantiations (BlurUtlGain.cpp) ----

#define KVX_MAKELUT_INST(EXT, BI, SOLID, T) \
    EXT template double makeLUT<BI<1>, SOLID, T>(T*, int, GainType, double, int);
#define KVX_MAKELUT_ALL(EXT)                                 \
    KVX_MAKELUT_INST(EXT, BlurInstSFI, true, unsigned short)  \
    KVX_MAKELUT_INST(EXT, BlurInstSFI, false, unsigned short) \
    KVX_MAKELUT_INST(EXT, BlurInstFIL, true, float)           \
    KVX_MAKELUT_INST(EXT, BlurInstFIL, false, float)          \
    KVX_MAKELUT_INST(EXT, BlurInstHLL, true, HalfFloat::float16) \
    KVX_MAKELUT_INST(EXT, BlurInstHLL, false, float)          \
    KVX_MAKELUT_INST(EXT, BlurInstFLL, true, float)           \
    KVX_MAKELUT_INST(EXT, BlurInstFLL, false, float)

#define KVX_MULALPHA_INST(EXT, SET, RO, GT)                                                                         \
    EXT template double convMulAlpha<1, SET<1>, SET<1>::MAX_VAL, RO, GT, SET<1>::PIX, SET<1>::MulAlphaLut>(        \
        SET<1>::PIX* const*, const SET<1>::PIX*, int, SET<1>::Col::Storage::Real**, SET<1>::Alp::Storage::Real*, int, \
        float, const SET<1>::MulAlphaLut*, int, int, int, int, int);
#define KVX_MULALPHA_GAINS(EXT, SET, RO)                \
    KVX_MULALPHA_INST(EXT, SET, RO, GainType::NONE)     \
    KVX_MULALPHA_INST(EXT, SET, RO, GainType::GAMMA)    \
    KVX_MULALPHA_INST(EXT, SET, RO, GainType::EXP)
#define KVX_MULALPHA_SET(EXT, SET)      \
    KVX_MULALPHA_GAINS(EXT, SET, true)  \
    KVX_MULALPHA_GAINS(EXT, SET, false)
#define KVX_MULALPHA_ALL(EXT)                         \
    KVX_MULALPHA_SET(EXT, ChannelInstSetLow8)         \
    KVX_MULALPHA_SET(EXT, ChannelInstSetMid8)         \
    KVX_MULALPHA_GAINS(EXT, ChannelInstSetHig8, true) \
    KVX_MULALPHA_SET(EXT, ChannelInstSetLow16)        \
    KVX_MULALPHA_SET(EXT, ChannelInstSetMid16)        \
    KVX_MULALPHA_SET(EXT, ChannelInstSetHig16)        \
    KVX_MULALPHA_SET(EXT, ChannelInstSetLow32)        \
    KVX_MULALPHA_SET(EXT, ChannelInstSetMid32)        \
    KVX_MULALPHA_SET(EXT, ChannelInstSetHig32)

#define KVX_GAINCOLEXP_INST(EXT, V) \
    EXT template void convIPP_gainColExp<V>(float**, int, V::Real**, int, V::Real, int, int, int, int);
#define KVX_GAINCOLEXP_ALL(EXT)                \
    KVX_GAINCOLEXP_INST(EXT, NoSIMD<float>)    \
    KVX_GAINCOLEXP_INST(EXT, NoSIMD<double>)

KVX_MAKELUT_ALL(extern)
KVX_MULALPHA_ALL(extern)
KVX_GAINCOLEXP_ALL(extern)

KVX_ISA_END

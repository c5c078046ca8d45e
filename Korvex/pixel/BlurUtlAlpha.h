#pragma once
// After the blur: divide the premultiplied colours by the blurred alpha, undo the forward gain
// curve, or composite the blurred light for the glow modes, in place on one band of rows.
// Integer-pixel forms end on the pixel scale and leave saturation to the back conversion, except
// that 16-bit results are held at the host's white 32768.
#include <cmath>
#include <type_traits>

#include <opencv2/core.hpp>

#include "Korvex/base/BlurEnums.h"
#include "Korvex/pixel/BlurUtlGain.h"
#include "Korvex/pixel/CurveMath.h"
#include "Korvex/base/IsaNamespace.h"
#include "Korvex/base/SimdTypes.h"

namespace kvx {
KVX_ISA_BEGIN

// Integer pixels: all arithmetic in single precision. Where the blurred alpha is 0 the
// non-solid forms give NaN colours; the back conversion decides what they become.
template <class PIX, int MAX_VAL, bool outputSolid, GainType gainType>
void divAlphaIntRow(float* const c[3], float* a, const PIX* const sc[3], const PIX* sa, float gain, int width) {
    constexpr bool is16 = std::is_same_v<PIX, unsigned short>;
    constexpr float S = static_cast<float>(MAX_VAL);
    constexpr float inv = is16 ? inv32768f : inv255f;
    auto top = [](float v) { return is16 ? (v > 32768.0f ? 32768.0f : v) : v; };  // NaN passes
    if constexpr (gainType == GainType::GAMMA || gainType == GainType::EXP) {
        // u (plus 1 for the logarithm) into the colour rows, the curve over each row in place,
        // then the scale: the same roundings as pixel by pixel.
        constexpr bool gamma = gainType == GainType::GAMMA;
        for (int x = 0; x < width; ++x) {
            const float r = outputSolid ? 1.0f : 1.0f / a[x];
            if constexpr (outputSolid) a[x] = S;
            for (int p = 0; p < 3; ++p) {
                const float u = outputSolid ? c[p][x] : c[p][x] * r;
                c[p][x] = gamma ? u : u + 1.0f;
            }
        }
        const float scale = gamma ? S : S / gain;
        for (int p = 0; p < 3; ++p) {
            if constexpr (gamma)
                cm::powRow(c[p], c[p], 1.0f / gain, width);
            else
                cm::logRow(c[p], c[p], width);
            for (int x = 0; x < width; ++x) c[p][x] = top(c[p][x] * scale);
        }
        return;
    }
    for (int x = 0; x < width; ++x) {
        if constexpr (gainType == GainType::GLOW) {
            if constexpr (outputSolid) {
                a[x] = S;
                for (int p = 0; p < 3; ++p) c[p][x] = top(c[p][x] * S + static_cast<float>(sc[p][x]));
            } else {
                const float B = a[x] * inv;
                const float A = static_cast<float>(sa[x]) * inv;
                const float F = (A + B) - A * B;
                a[x] = S * F;
                const float bf = B / F;
                const float af = A / F;
                for (int p = 0; p < 3; ++p) c[p][x] = top(bf * c[p][x] + af * static_cast<float>(sc[p][x]));
            }
        } else if constexpr (gainType == GainType::GLOW_SHINE_ONLY) {
            const float q = outputSolid ? S : S / a[x];
            if constexpr (outputSolid) a[x] = S;
            for (int p = 0; p < 3; ++p) c[p][x] = top(c[p][x] * q);
        } else if constexpr (gainType == GainType::NONE) {
            const float r = 1.0f / a[x];
            if constexpr (outputSolid) a[x] = S;
            for (int p = 0; p < 3; ++p) c[p][x] = top(outputSolid ? c[p][x] : c[p][x] * r);
        } else if constexpr (outputSolid) {
            a[x] = S;
        }
    }
}

// Inverse of the forward exponential curve: log(1 + u) / g up to e^g - 1, the root of its
// quadratic continuation above. Double planes take the C library's logarithm; float planes take
// ours, over a block (both branches computed, one kept).
template <class R>
struct ExpInverse {
    R T, L, M, ginv;
    explicit ExpInverse(float gain) {
        const double g = gain;
        const double E = std::exp(g);
        T = static_cast<R>(E - 1.0);
        L = static_cast<R>(2.0 / (g * E));
        M = static_cast<R>((-g * E - 2.0 + E + E) * 0.5);
        ginv = static_cast<R>(1.0f / gain);
    }
    R operator()(R u) const { return u <= T ? std::log(R(1) + u) * ginv : std::sqrt((u - M) * L); }
    void block(float* v, const float* u, int n) const {
        static_assert(std::is_same_v<R, float>, "float planes");
        for (int j = 0; j < n; ++j) v[j] = 1.0f + u[j];
        cm::logRow(v, v, n);
        for (int j = 0; j < n; ++j) {
            const float lg = v[j] * ginv;
            const float sq = std::sqrt((u[j] - M) * L);
            v[j] = u[j] <= T ? lg : sq;
        }
    }
};

// Float pixels, colour planes of R (float or double). A NaN or transparent alpha (at or below
// EPS) leaves the colours as blurred.
template <class R, bool outputSolid, GainType gainType>
void divAlphaFloatRow(R* const c[3], float* a, const float* const sc[3], const float* sa, float gain, int width) {
    static const R EPS = static_cast<R>(3.814697265625e-06);  // 2^-18
    const R ginv = static_cast<R>(1.0f / gain);
    const ExpInverse<R> expInv(gain);
    if constexpr (std::is_same_v<R, float> && (gainType == GainType::GAMMA || gainType == GainType::EXP)) {
        // Block by block: u of the opaque pixels through the curve, results kept where opaque.
        for (int x0 = 0; x0 < width; x0 += kCurveBlock) {
            const int n = width - x0 < kCurveBlock ? width - x0 : kCurveBlock;
            bool opaque[kCurveBlock];
            float r[kCurveBlock];
            for (int j = 0; j < n; ++j) {
                const float ax = a[x0 + j];
                opaque[j] = ax > EPS;  // false for NaN
                r[j] = outputSolid ? 1.0f : 1.0f / ax;
            }
            for (int p = 0; p < 3; ++p) {
                float* row = c[p] + x0;
                float u[kCurveBlock], v[kCurveBlock];
                for (int j = 0; j < n; ++j) u[j] = opaque[j] ? (outputSolid ? row[j] : row[j] * r[j]) : 0.0f;
                if constexpr (gainType == GainType::GAMMA)
                    cm::powRow(v, u, ginv, n);
                else
                    expInv.block(v, u, n);
                for (int j = 0; j < n; ++j)
                    if (opaque[j]) row[j] = v[j];
            }
        }
        return;
    }
    for (int x = 0; x < width; ++x) {
        const R ax = static_cast<R>(a[x]);
        const bool opaque = ax > EPS;  // false for NaN
        if constexpr (gainType == GainType::GLOW) {
            if constexpr (outputSolid) {
                for (int p = 0; p < 3; ++p) c[p][x] = c[p][x] + static_cast<R>(sc[p][x]);
            } else {
                const R A = static_cast<R>(sa[x]);
                const R B = ax;
                const R F = A + B - A * B;
                a[x] = static_cast<float>(F);
                if (F > EPS) {
                    const R bf = B / F;
                    const R af = A / F;
                    for (int p = 0; p < 3; ++p) c[p][x] = bf * c[p][x] + af * static_cast<R>(sc[p][x]);
                }
            }
        } else if constexpr (gainType == GainType::NONE || gainType == GainType::GLOW_SHINE_ONLY) {
            if constexpr (!outputSolid) {
                if (opaque) {
                    const R r = R(1) / ax;
                    for (int p = 0; p < 3; ++p) c[p][x] *= r;
                }
            }
        } else if (opaque) {
            // Double planes (the float ones took the block path above).
            const R r = outputSolid ? R(1) : R(1) / ax;
            for (int p = 0; p < 3; ++p) {
                const R u = outputSolid ? c[p][x] : c[p][x] * r;
                if constexpr (gainType == GainType::GAMMA)
                    c[p][x] = std::pow(u, ginv);
                else if constexpr (gainType == GainType::EXP)
                    c[p][x] = expInv(u);
            }
        }
    }
}

KVX_ISA_END
}  // namespace kvx

KVX_ISA_BEGIN

// Rows [y0, y1), columns [x0, x0 + width) of the blurred planes, in place. The glow types find
// the blurred planes `border` further in and read the unblurred source planes (of PIX) at
// (y, x); the last argument is not read.
template <class AlphaV, class ColV, class PIX, int MAX_VAL, bool outputSolid, GainType gainType>
void divAlpha(cv::Mat* blurCol, cv::Mat& blurAlpha, float gain, int y0, int y1, int x0, int width, int border,
              const cv::Mat* srcCol, const cv::Mat& srcAlpha, int) {
    using R = typename ColV::Real;
    using AR = typename AlphaV::Real;
    static_assert(std::is_same_v<AR, float>, "blurred alpha planes are float");
    constexpr bool glow = gainType == GainType::GLOW || gainType == GainType::GLOW_SHINE_ONLY;
    const int off = glow ? border : 0;
    for (int y = y0; y < y1; ++y) {
        R* c[3];
        for (int p = 0; p < 3; ++p) c[p] = blurCol[p].ptr<R>(y + off) + x0 + off;
        AR* a = blurAlpha.ptr<AR>(y + off) + x0 + off;
        const PIX* sc[3] = {nullptr, nullptr, nullptr};
        const PIX* sa = nullptr;
        if constexpr (gainType == GainType::GLOW) {
            for (int p = 0; p < 3; ++p) sc[p] = srcCol[p].ptr<PIX>(y) + x0;
            sa = srcAlpha.ptr<PIX>(y) + x0;
        }
        if constexpr (std::is_same_v<PIX, float>)
            kvx::divAlphaFloatRow<R, outputSolid, gainType>(c, a, sc, sa, gain, width);
        else
            kvx::divAlphaIntRow<PIX, MAX_VAL, outputSolid, gainType>(c, a, sc, sa, gain, width);
    }
}

// ---- instantiations (BlurUtlAlpha.cpp) ----

#define KVX_DIVALPHA_INST(EXT, COLV, PIXT, MAXV, SOLID, GT)                                                     \
    EXT template void divAlpha<NoSIMD<float>, COLV, PIXT, MAXV, SOLID, GT>(cv::Mat*, cv::Mat&, float, int, int, \
                                                                        int, int, int, const cv::Mat*,          \
                                                                        const cv::Mat&, int);
#define KVX_DIVALPHA_GAINS(EXT, COLV, PIXT, MAXV, SOLID)                    \
    KVX_DIVALPHA_INST(EXT, COLV, PIXT, MAXV, SOLID, GainType::NONE)         \
    KVX_DIVALPHA_INST(EXT, COLV, PIXT, MAXV, SOLID, GainType::GAMMA)        \
    KVX_DIVALPHA_INST(EXT, COLV, PIXT, MAXV, SOLID, GainType::EXP)          \
    KVX_DIVALPHA_INST(EXT, COLV, PIXT, MAXV, SOLID, GainType::GLOW)         \
    KVX_DIVALPHA_INST(EXT, COLV, PIXT, MAXV, SOLID, GainType::GLOW_SHINE_ONLY)
#define KVX_DIVALPHA_KIND(EXT, COLV, PIXT, MAXV)        \
    KVX_DIVALPHA_GAINS(EXT, COLV, PIXT, MAXV, true)     \
    KVX_DIVALPHA_GAINS(EXT, COLV, PIXT, MAXV, false)
#define KVX_DIVALPHA_ALL(EXT)                                      \
    KVX_DIVALPHA_KIND(EXT, NoSIMD<float>, unsigned char, 255)      \
    KVX_DIVALPHA_KIND(EXT, NoSIMD<float>, unsigned short, 32768)   \
    KVX_DIVALPHA_KIND(EXT, NoSIMD<float>, float, 1)                \
    KVX_DIVALPHA_KIND(EXT, NoSIMD<double>, float, 1)

KVX_DIVALPHA_ALL(extern)

KVX_ISA_END

#pragma once
// Band-wise moves of samples between the host's interleaved four-channel pixels and the working
// planes, and between the pixel type and the working types, where no alpha premultiplication is
// involved. Every function works on rows [y0, y1) of its planes; strides are in bytes and plane
// pointers point at image pixel (0, 0). Element-wise work goes through our image-primitive layer,
// except the rounding loops and the half-float widening.
#include <cstddef>
#include <cstring>
#include <type_traits>

#include <opencv2/core.hpp>

#include "Korvex/pixel/FracRound.h"
#include "Korvex/base/HalfFloat.h"
#include "Korvex/base/IsaNamespace.h"
#include "Korvex/pixel/SampleBounds.h"
#include "Korvex/base/SimdTypes.h"
#include "imgprim/ImagePrimitives.h"
#include "imgprim/RowAddress.h"

namespace kvx {
KVX_ISA_BEGIN
namespace conv {

using imgprim::rowAt;

// Row y, column x of a single-channel header, as samples of T.
template <class T>
inline const T* matAt(const cv::Mat& m, int y, int x) {
    return reinterpret_cast<const T*>(m.data + static_cast<std::ptrdiff_t>(y) * static_cast<std::ptrdiff_t>(m.step[0])) + x;
}

}  // namespace conv
KVX_ISA_END
}  // namespace kvx

KVX_ISA_BEGIN

// Four-channel rows [y0, y1) of `in` (all its columns) into the same rows of four planes.
void splitIPP(const cv::Mat& in, unsigned short** planePtrs, int planeStep, int y0, int y1);
void splitIPP(const cv::Mat& in, float** planePtrs, int planeStep, int y0, int y1);

// Rows [y0, y1) of four planes, `width` pixels each, interleaved into the same rows of `out`.
void margeIPP(unsigned short** planePtrs, int planeStep, const cv::Mat& out, int y0, int y1, int width);
void margeIPP(float** planePtrs, int planeStep, const cv::Mat& out, int y0, int y1, int width);

// Value-preserving widening of the three colour planes; the fifth argument is not read.
template <class V, int MAX_VAL, class PIX, class T>
void convIPPx(PIX** src, int srcStep, T** dst, int dstStep, int, int y0, int y1, int width) {
    const IppiSize roi{width, y1 - y0};
    for (int k = 0; k < 3; ++k) {
        const PIX* s = kvx::conv::rowAt(static_cast<const PIX*>(src[k]), srcStep, y0);
        T* d = kvx::conv::rowAt(dst[k], dstStep, y0);
        if constexpr (std::is_same_v<PIX, unsigned char> && std::is_same_v<T, float>) {
            ippiConvert_8u32f_C1R(s, srcStep, d, dstStep, roi);
        } else if constexpr (std::is_same_v<PIX, unsigned char> && std::is_same_v<T, unsigned short>) {
            ippiConvert_8u16u_C1R(s, srcStep, d, dstStep, roi);
        } else if constexpr (std::is_same_v<PIX, unsigned short> && std::is_same_v<T, float>) {
            ippiConvert_16u32f_C1R(s, srcStep, d, dstStep, roi);
        } else {
            static_assert(std::is_same_v<PIX, unsigned char> && std::is_same_v<T, HalfFloat::float16>,
                          "no such widening");
            // Every 8-bit value is exact in half precision.
            for (int y = 0; y < roi.height; ++y) {
                const PIX* sr = kvx::conv::rowAt(s, srcStep, y);
                T* dr = kvx::conv::rowAt(d, dstStep, y);
                for (int x = 0; x < width; ++x) dr[x] = T(static_cast<float>(sr[x]));
            }
        }
    }
}

// Table lookup of the three colour planes through the float gain table (bit patterns copied).
void convIPP_LUT(unsigned char** src, int srcStep, float** dst, int dstStep, float* lut, int y0, int y1, int width);
void convIPP_LUT(unsigned short** src, int srcStep, float** dst, int dstStep, float* lut, int y0, int y1, int width);

// Table lookup into 16-bit planes: each 8-bit row is widened into the destination row and then
// looked up in place through the 16-bit table. Only entries 0 to 255 are reached.
template <class T>
void convIPP_LUT_Half(unsigned char** src, int srcStep, T** dst, int dstStep, T* lut, int y0, int y1, int width) {
    static_assert(sizeof(T) == 2, "16-bit planes only");
    const IppiSize row{width, 1};
    const uint16_t* table = reinterpret_cast<const uint16_t*>(lut);
    for (int k = 0; k < 3; ++k) {
        for (int y = y0; y < y1; ++y) {
            uint16_t* d = reinterpret_cast<uint16_t*>(kvx::conv::rowAt(dst[k], dstStep, y));
            ippiConvert_8u16u_C1R(kvx::conv::rowAt(static_cast<const unsigned char*>(src[k]), srcStep, y), srcStep, d,
                                  dstStep, row);
            ippiLUTPalette_16u_C1R(d, dstStep, d, dstStep, row, table, 16);
        }
    }
}

// Rounding of the three float colour planes to `bits` fraction bits: the float form rounds
// `src` in place (`dst` is not read); the double form widens into the double planes `dst`.
template <class V>
void convIPP(float** src, int srcStep, typename V::Real** dst, int dstStep, int bits, int y0, int y1, int width) {
    using Real = typename V::Real;
    const Real P = [bits] {
        if constexpr (std::is_same_v<Real, float>) return kvx::roundConstF(bits);
        else return kvx::roundConstD(bits);
    }();
    const Real bound = static_cast<Real>(kvx::colourBound(1.0f));
    for (int k = 0; k < 3; ++k) {
        for (int y = y0; y < y1; ++y) {
            float* s = kvx::conv::rowAt(src[k], srcStep, y);
            if constexpr (std::is_same_v<Real, float>) {
                (void)dst;
                (void)dstStep;
                for (int x = 0; x < width; ++x) s[x] = kvx::roundWith(kvx::boundSample(s[x], bound), P);
            } else {
                Real* d = kvx::conv::rowAt(dst[k], dstStep, y);
                for (int x = 0; x < width; ++x)
                    d[x] = kvx::roundWith(kvx::boundSample(static_cast<Real>(s[x]), bound), P);
            }
        }
    }
}

// The float alpha plane rounded to `bits` fraction bits from `src` into `dst`.
template <class V>
void convChFloatMask(const float* src, int srcStep, float* dst, int dstStep, int bits, int y0, int y1, int width) {
    const float P = kvx::roundConstF(bits);
    for (int y = y0; y < y1; ++y) {
        const float* s = kvx::conv::rowAt(src, srcStep, y);
        float* d = kvx::conv::rowAt(dst, dstStep, y);
        for (int x = 0; x < width; ++x) d[x] = kvx::roundWith(kvx::boundSample(s[x], kvx::kAlphaBound), P);
    }
}

// Back conversion of the four blurred planes to the pixel type: output row y comes from row
// y + offset, column offset of each blurred plane. 8- and 16-bit pixels round to nearest (ties
// to even) and saturate, NaN giving 0; float pixels copy the float alpha plane MODE and narrow
// the three double colour planes.
template <class ColT, class AlpT, class PIX, int MODE>
void deconv(const cv::Mat* blurred, int offset, PIX** dst, int dstStep, int y0, int y1, int width) {
    static_assert(std::is_same_v<AlpT, float>, "the blurred alpha plane is float");
    if constexpr (std::is_same_v<PIX, float>) {
        static_assert(std::is_same_v<ColT, double>, "float pixels come from double colour planes");
        for (int k = 0; k < 4; ++k) {
            for (int y = y0; y < y1; ++y) {
                float* d = kvx::conv::rowAt(dst[k], dstStep, y);
                if (k == MODE)
                    std::memcpy(d, kvx::conv::matAt<float>(blurred[k], y + offset, offset),
                                sizeof(float) * static_cast<std::size_t>(width));
                else
                    ippsConvert_64f32f(kvx::conv::matAt<double>(blurred[k], y + offset, offset), d, width);
            }
        }
    } else {
        static_assert(std::is_same_v<ColT, float>, "integer pixels come from float planes");
        const IppiSize roi{width, y1 - y0};
        for (int k = 0; k < 4; ++k) {
            const float* s = kvx::conv::matAt<float>(blurred[k], y0 + offset, offset);
            const int sStep = static_cast<int>(blurred[k].step[0]);
            PIX* d = kvx::conv::rowAt(dst[k], dstStep, y0);
            if constexpr (std::is_same_v<PIX, unsigned char>)
                ippiConvert_32f8u_C1R(s, sStep, d, dstStep, roi, ippRndNear);
            else
                ippiConvert_32f16u_C1R(s, sStep, d, dstStep, roi, ippRndNear);
        }
    }
}

extern template void convIPPx<NoSIMD<float>, 255, unsigned char, float>(unsigned char**, int, float**, int, int, int,
                                                                        int, int);
extern template void convIPPx<NoSIMD<float>, 255, unsigned char, unsigned short>(unsigned char**, int,
                                                                                 unsigned short**, int, int, int,
                                                                                 int, int);
extern template void convIPPx<NoSIMD<float>, 255, unsigned char, HalfFloat::float16>(unsigned char**, int,
                                                                                     HalfFloat::float16**, int, int,
                                                                                     int, int, int);
extern template void convIPPx<NoSIMD<float>, 32768, unsigned short, float>(unsigned short**, int, float**, int, int,
                                                                          int, int, int);
extern template void convIPP_LUT_Half<HalfFloat::float16>(unsigned char**, int, HalfFloat::float16**, int,
                                                          HalfFloat::float16*, int, int, int);
extern template void convIPP_LUT_Half<unsigned short>(unsigned char**, int, unsigned short**, int, unsigned short*,
                                                      int, int, int);
extern template void convIPP<NoSIMD<float>>(float**, int, float**, int, int, int, int, int);
extern template void convIPP<NoSIMD<double>>(float**, int, double**, int, int, int, int, int);
extern template void convChFloatMask<NoSIMD<float>>(const float*, int, float*, int, int, int, int, int);
extern template void deconv<float, float, unsigned char, 0>(const cv::Mat*, int, unsigned char**, int, int, int, int);
extern template void deconv<float, float, unsigned char, 3>(const cv::Mat*, int, unsigned char**, int, int, int, int);
extern template void deconv<float, float, unsigned short, 0>(const cv::Mat*, int, unsigned short**, int, int, int,
                                                             int);
extern template void deconv<float, float, unsigned short, 3>(const cv::Mat*, int, unsigned short**, int, int, int,
                                                             int);
extern template void deconv<double, float, float, 0>(const cv::Mat*, int, float**, int, int, int, int);
extern template void deconv<double, float, float, 3>(const cv::Mat*, int, float**, int, int, int, int);

KVX_ISA_END

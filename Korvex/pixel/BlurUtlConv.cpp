// Split, merge and table lookups, and the instantiation unit of the band-wise conversions.
#include "Korvex/pixel/BlurUtlConv.h"
#include "Korvex/base/IsaNamespace.h"

// Moves bands of rows between interleaved four-channel images and separate planes, and maps colour
// planes through 32-bit tables. Each public overload fixes the sample type and forwards to a
// file-local template, which offsets its pointers to row y0 and makes one primitive call over y1 -
// y0 rows. No state is kept between calls, so bands that write different rows are independent. The
// explicit instantiations at the end supply the bodies that the header declares extern.
KVX_ISA_BEGIN

namespace {

template <class PIX>
void splitRows(const cv::Mat& in, PIX** planePtrs, int planeStep, int y0, int y1) {
    // The primitive takes already offset plane pointers, so a local array is built and the
    // caller's planePtrs stay at row 0. With y0 = 16 and y1 = 32, each entry points at row 16 and
    // the height is 16.
    PIX* dst[4];
    for (int k = 0; k < 4; ++k) dst[k] = kvx::conv::rowAt(planePtrs[k], planeStep, y0);
    const PIX* src = kvx::conv::matAt<PIX>(in, y0, 0);
    // The width comes from the image, so every plane row must have room for in.cols samples.
    const IppiSize roi{in.cols, y1 - y0};
    // Sample size alone picks the primitive, which holds only because the overloads below pass
    // nothing but unsigned short and float.
    if constexpr (sizeof(PIX) == 2)
        ippiCopy_16u_C4P4R(src, static_cast<int>(in.step[0]), dst, planeStep, roi);
    else
        ippiCopy_32f_C4P4R(src, static_cast<int>(in.step[0]), dst, planeStep, roi);
}

template <class PIX>
void mergeRows(PIX** planePtrs, int planeStep, const cv::Mat& out, int y0, int y1, int width) {
    const PIX* src[4];
    for (int k = 0; k < 4; ++k) src[k] = kvx::conv::rowAt(static_cast<const PIX*>(planePtrs[k]), planeStep, y0);
    // A const cv::Mat protects the header, not the pixels it refers to, so the cast lets the
    // shared pixel buffer be written.
    PIX* dst = const_cast<PIX*>(kvx::conv::matAt<PIX>(out, y0, 0));
    // The width is passed separately from out.cols; columns of `out` from `width` on are left
    // untouched.
    const IppiSize roi{width, y1 - y0};
    if constexpr (sizeof(PIX) == 2)
        ippiCopy_16u_P4C4R(src, planeStep, dst, static_cast<int>(out.step[0]), roi);
    else
        ippiCopy_32f_P4C4R(src, planeStep, dst, static_cast<int>(out.step[0]), roi);
}

template <class PIX>
void lookupRows(PIX** src, int srcStep, float** dst, int dstStep, const float* lut, int y0, int y1, int width) {
    const IppiSize roi{width, y1 - y0};
    // The lookup only copies 32-bit entries, so the floats travel as raw bits and no conversion or
    // rounding can alter them.
    const uint32_t* table = reinterpret_cast<const uint32_t*>(lut);
    // Three planes only: alpha never goes through the gain table.
    for (int k = 0; k < 3; ++k) {
        const PIX* s = kvx::conv::rowAt(static_cast<const PIX*>(src[k]), srcStep, y0);
        uint32_t* d = reinterpret_cast<uint32_t*>(kvx::conv::rowAt(dst[k], dstStep, y0));
        // The last argument is the index width in bits, so the table needs 256 entries for 8-bit
        // samples and 65536 for 16-bit ones, including indices above 32768.
        if constexpr (sizeof(PIX) == 1)
            ippiLUTPalette_8u32u_C1R(s, srcStep, d, dstStep, roi, table, 8);
        else
            ippiLUTPalette_16u32u_C1R(s, srcStep, d, dstStep, roi, table, 16);
    }
}

}  // namespace

void splitIPP(const cv::Mat& in, unsigned short** planePtrs, int planeStep, int y0, int y1) {
    splitRows(in, planePtrs, planeStep, y0, y1);
}
void splitIPP(const cv::Mat& in, float** planePtrs, int planeStep, int y0, int y1) {
    splitRows(in, planePtrs, planeStep, y0, y1);
}

void margeIPP(unsigned short** planePtrs, int planeStep, const cv::Mat& out, int y0, int y1, int width) {
    mergeRows(planePtrs, planeStep, out, y0, y1, width);
}
void margeIPP(float** planePtrs, int planeStep, const cv::Mat& out, int y0, int y1, int width) {
    mergeRows(planePtrs, planeStep, out, y0, y1, width);
}

void convIPP_LUT(unsigned char** src, int srcStep, float** dst, int dstStep, float* lut, int y0, int y1, int width) {
    lookupRows(src, srcStep, dst, dstStep, lut, y0, y1, width);
}
void convIPP_LUT(unsigned short** src, int srcStep, float** dst, int dstStep, float* lut, int y0, int y1, int width) {
    lookupRows(src, srcStep, dst, dstStep, lut, y0, y1, width);
}

template void convIPPx<NoSIMD<float>, 255, unsigned char, float>(unsigned char**, int, float**, int, int, int, int,
                                                                 int);
template void convIPPx<NoSIMD<float>, 255, unsigned char, unsigned short>(unsigned char**, int, unsigned short**, int,
                                                                          int, int, int, int);
template void convIPPx<NoSIMD<float>, 255, unsigned char, HalfFloat::float16>(unsigned char**, int,
                                                                              HalfFloat::float16**, int, int, int,
                                                                              int, int);
// The body never reads MAX_VAL, so 32768 does not clamp: a sample of 40000 widens to 40000.0f.
template void convIPPx<NoSIMD<float>, 32768, unsigned short, float>(unsigned short**, int, float**, int, int, int, int,
                                                                    int);
template void convIPP_LUT_Half<HalfFloat::float16>(unsigned char**, int, HalfFloat::float16**, int,
                                                   HalfFloat::float16*, int, int, int);
template void convIPP_LUT_Half<unsigned short>(unsigned char**, int, unsigned short**, int, unsigned short*, int, int,
                                               int);
template void convIPP<NoSIMD<float>>(float**, int, float**, int, int, int, int, int);
template void convIPP<NoSIMD<double>>(float**, int, double**, int, int, int, int, int);
template void convChFloatMask<NoSIMD<float>>(const float*, int, float*, int, int, int, int, int);
// For integer pixels the last argument has no effect, since all four planes are float and convert
// alike.
template void deconv<float, float, unsigned char, 0>(const cv::Mat*, int, unsigned char**, int, int, int, int);
template void deconv<float, float, unsigned char, 3>(const cv::Mat*, int, unsigned char**, int, int, int, int);
template void deconv<float, float, unsigned short, 0>(const cv::Mat*, int, unsigned short**, int, int, int, int);
template void deconv<float, float, unsigned short, 3>(const cv::Mat*, int, unsigned short**, int, int, int, int);
// Here the last argument matters: it names the float plane that is copied bytewise, while the
// other three are read as double.
template void deconv<double, float, float, 0>(const cv::Mat*, int, float**, int, int, int, int);
template void deconv<double, float, float, 3>(const cv::Mat*, int, float**, int, int, int, int);

KVX_ISA_END

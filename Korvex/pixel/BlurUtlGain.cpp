// Instantiation unit of the forward gain, and the power curve of solid float frames, which runs
// on the image-primitive row operations and, for float rows, on our curve math.
#include "Korvex/pixel/BlurUtlGain.h"

#include "Korvex/pixel/CurveMath.h"
#include "Korvex/base/IsaNamespace.h"
#include "imgprim/ImagePrimitives.h"

KVX_ISA_BEGIN

KVX_MAKELUT_ALL()
KVX_MULALPHA_ALL()
KVX_GAINCOLEXP_ALL()

namespace {

template <class R>
void boundRow(R* row, int width) {
    const R bound = static_cast<R>(kvx::colourBound(1.0f));
    for (int x = 0; x < width; ++x) row[x] = kvx::boundSample(row[x], bound);
}

// Squares where the gain is 2 (exact and cheaper), raises to the power otherwise, then rounds
// to `bits` fraction bits with one add and one subtract of P per element.
template <class R>
void powRow(R* row, R gain, int bits, int width) {
    constexpr bool dbl = std::is_same_v<R, double>;
    const bool square = std::fabs(gain - R(2)) < static_cast<R>(gainEps);
    for (int x = 0; x < width; ++x) row[x] = kvx::powerCurveBase(row[x]);
    if constexpr (dbl) {
        if (square)
            ippsSqr_64f_I(row, width);
        else
            ippsPowx_64f_A26(row, gain, row, width);
        boundRow(row, width);
        const double P = kvx::roundConstD(bits);
        ippsAddC_64f_I(P, row, width);
        ippsSubC_64f_I(P, row, width);
    } else {
        if (square)
            ippsSqr_32f_I(row, width);
        else
            kvx::cm::powRow(row, row, gain, width);
        boundRow(row, width);
        const float P = kvx::roundConstF(bits);
        ippsAddC_32f_I(P, row, width);
        ippsSubC_32f_I(P, row, width);
    }
}

}  // namespace

void convIPP_gainColGamma(float**, int, float** dst, int dstStep, float gain, int bits, int y0, int y1, int width) {
    for (int p = 0; p < 3; ++p)
        for (int y = y0; y < y1; ++y) powRow(kvx::conv::rowAt(dst[p], dstStep, y), gain, bits, width);
}

void convIPP_gainColGamma(float** src, int srcStep, double** dst, int dstStep, double gain, int bits, int y0, int y1,
                          int width) {
    for (int p = 0; p < 3; ++p) {
        for (int y = y0; y < y1; ++y) {
            double* row = kvx::conv::rowAt(dst[p], dstStep, y);
            ippsConvert_32f64f(kvx::conv::rowAt(static_cast<const float*>(src[p]), srcStep, y), row, width);
            powRow(row, gain, bits, width);
        }
    }
}

KVX_ISA_END

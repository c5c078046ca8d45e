// Row arithmetic of the image-primitive layer. Every element goes through exactly one rounded
// operation (or one library call for the powers), so callers can build exact roundings on them.
#include <cmath>

#include "imgprim/ImagePrimitives.h"

IppStatus ippsConvert_32f64f(const float* pSrc, double* pDst, int len) {
    for (int i = 0; i < len; ++i) pDst[i] = static_cast<double>(pSrc[i]);
    return ippStsNoErr;
}

IppStatus ippsSqr_32f_I(float* pSrcDst, int len) {
    for (int i = 0; i < len; ++i) pSrcDst[i] = pSrcDst[i] * pSrcDst[i];
    return ippStsNoErr;
}

IppStatus ippsSqr_64f_I(double* pSrcDst, int len) {
    for (int i = 0; i < len; ++i) pSrcDst[i] = pSrcDst[i] * pSrcDst[i];
    return ippStsNoErr;
}

// Source and destination may be the same row.
IppStatus ippsPowx_32f_A21(const float* pSrc, float value, float* pDst, int len) {
    for (int i = 0; i < len; ++i) pDst[i] = std::pow(pSrc[i], value);
    return ippStsNoErr;
}

IppStatus ippsPowx_64f_A26(const double* pSrc, double value, double* pDst, int len) {
    for (int i = 0; i < len; ++i) pDst[i] = std::pow(pSrc[i], value);
    return ippStsNoErr;
}

IppStatus ippsAddC_32f_I(float value, float* pSrcDst, int len) {
    for (int i = 0; i < len; ++i) pSrcDst[i] = pSrcDst[i] + value;
    return ippStsNoErr;
}

IppStatus ippsSubC_32f_I(float value, float* pSrcDst, int len) {
    for (int i = 0; i < len; ++i) pSrcDst[i] = pSrcDst[i] - value;
    return ippStsNoErr;
}

IppStatus ippsAddC_64f_I(double value, double* pSrcDst, int len) {
    for (int i = 0; i < len; ++i) pSrcDst[i] = pSrcDst[i] + value;
    return ippStsNoErr;
}

IppStatus ippsSubC_64f_I(double value, double* pSrcDst, int len) {
    for (int i = 0; i < len; ++i) pSrcDst[i] = pSrcDst[i] - value;
    return ippStsNoErr;
}

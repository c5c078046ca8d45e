// Row arithmetic of the image-primitive layer. Every element goes through exactly one rounded
// operation (or one library call for the powers), so callers can build exact roundings on them.
#include <cmath>

#include "imgprim/ImagePrimitives.h"
#include "imgprim/IsaNamespace.h"

KVX_ISA_BEGIN

namespace {

// dst[i] = op(src[i]); source and destination may be the same row.
template <class S, class D, class Op>
IppStatus eachElement(const S* src, D* dst, int len, Op op) {
    for (int i = 0; i < len; ++i) dst[i] = op(src[i]);
    return ippStsNoErr;
}

}  // namespace

IppStatus ippsConvert_32f64f(const float* pSrc, double* pDst, int len) {
    return eachElement(pSrc, pDst, len, [](float x) { return static_cast<double>(x); });
}

IppStatus ippsSqr_32f_I(float* pSrcDst, int len) {
    return eachElement(pSrcDst, pSrcDst, len, [](float x) { return x * x; });
}

IppStatus ippsSqr_64f_I(double* pSrcDst, int len) {
    return eachElement(pSrcDst, pSrcDst, len, [](double x) { return x * x; });
}

IppStatus ippsPowx_32f_A21(const float* pSrc, float value, float* pDst, int len) {
    return eachElement(pSrc, pDst, len, [value](float x) { return std::pow(x, value); });
}

IppStatus ippsPowx_64f_A26(const double* pSrc, double value, double* pDst, int len) {
    return eachElement(pSrc, pDst, len, [value](double x) { return std::pow(x, value); });
}

IppStatus ippsAddC_32f_I(float value, float* pSrcDst, int len) {
    return eachElement(pSrcDst, pSrcDst, len, [value](float x) { return x + value; });
}

IppStatus ippsSubC_32f_I(float value, float* pSrcDst, int len) {
    return eachElement(pSrcDst, pSrcDst, len, [value](float x) { return x - value; });
}

IppStatus ippsAddC_64f_I(double value, double* pSrcDst, int len) {
    return eachElement(pSrcDst, pSrcDst, len, [value](double x) { return x + value; });
}

IppStatus ippsSubC_64f_I(double value, double* pSrcDst, int len) {
    return eachElement(pSrcDst, pSrcDst, len, [value](double x) { return x - value; });
}

KVX_ISA_END

#pragma once
// Single-precision power, natural logarithm and exponential for the per-sample gain curves,
// giving the same bits on every instruction set. The C library's are scalar calls, and its powf
// takes a different body on processors with FMA. These are plain IEEE double arithmetic (no
// tables, no branches in the cores, nothing fused; the including target must build with
// -ffp-contract=off), so GCC vectorises loops over them and every -march level rounds alike.
//
// The cores are good to about 2^-36 relative up to the one rounding to float, so results are
// within 1 ulp of the correctly rounded ones and nearly always equal to them; where the exact
// result is a float (pow(x, 1), pow(4, 0.5), exp(0), log(1)) it comes out exactly.
//
// Every function here is forced inline: a unit built for one instruction set then never calls
// the out-of-line copy that the linker kept from a unit built for another.
//
// The row forms process blocks of a fixed length, which GCC vectorises at -O2 too (its cheap
// cost model refuses loops of unknown length). dst may be src.
#include <cstdint>
#include <cstring>

#include "Korvex/base/IsaNamespace.h"

#if defined(__GNUC__)
#define KVX_CM_INLINE inline __attribute__((always_inline))
#else
#define KVX_CM_INLINE inline
#endif

namespace kvx {
KVX_ISA_BEGIN
namespace cm {
namespace detail {

// The bits of a value read as another type of the same size.
template <class To, class From>
KVX_CM_INLINE To bitCast(From x) {
    static_assert(sizeof(To) == sizeof(From), "a bit cast keeps the size");
    To y;
    std::memcpy(&y, &x, sizeof y);
    return y;
}
KVX_CM_INLINE uint32_t bitsOf(float x) { return bitCast<uint32_t>(x); }
KVX_CM_INLINE uint64_t bitsOf(double x) { return bitCast<uint64_t>(x); }
KVX_CM_INLINE float floatOf(uint32_t u) { return bitCast<float>(u); }
KVX_CM_INLINE double doubleOf(uint64_t u) { return bitCast<double>(u); }

constexpr uint32_t kInfBits = 0x7f800000u;
// The one NaN of every NaN result: payloads would otherwise depend on operand order, which the
// vectoriser may change.
constexpr uint32_t kNaNBits = 0x7fc00000u;
constexpr double kLn2 = 0.6931471805599453;     // ln 2
constexpr double kInvLn2 = 1.4426950408889634;  // 1 / ln 2

// c ? a : b through bit masks. GCC turns a plain ?: into a branch once one side's value is needed
// on that side only, and a branch with floating-point work in it keeps the loop scalar. Only
// 32-bit masks vectorise on baseline x86-64, so every choice is made on floats, at the end.
KVX_CM_INLINE float pick(bool c, float a, float b) {
    const uint32_t m = 0u - static_cast<uint32_t>(c);
    return floatOf((bitsOf(a) & m) | (bitsOf(b) & ~m));
}

// ln m and k with x = 2^k m, m in [sqrt(1/2), sqrt(2)), for finite x > 0 (other x give garbage
// for the caller to replace). Taken from x as a double, where subnormal floats are normal.
// ln m = 2 atanh(s), s = (m - 1) / (m + 1), |s| < 0.1716: s (2 + z q(z)), z = s^2, with q a
// minimax polynomial, relative error 2^-37.6. The polynomials here are split into independent
// halves: the rows are bound by the latency of these chains, not by the number of operations.
KVX_CM_INLINE double lnMantissa(float x, double& k) {
    const uint64_t ix = bitsOf(static_cast<double>(x));
    // Less the bits of sqrt(1/2) (rounded down), plus 2^62 so that the difference stays positive
    // and a logical shift gives k + 1024.
    const uint64_t t = ix - 0x3fe6a09e00000000u + 0x4000000000000000u;
    const uint64_t field = t >> 52;
    k = doubleOf(0x4330000000000000u | field) - 4503599627371520.0;  // (2^52 + k + 1024) - (2^52 + 1024)
    const double m = doubleOf(ix - ((t & 0xfff0000000000000u) - 0x4000000000000000u));
    const double f = m - 1.0;  // exact
    const double s = f / (2.0 + f);
    const double z = s * s;
    const double q = (0.6666666564823207 + z * 0.40000334637175244) +
                     (z * z) * (0.2853733995171759 + z * 0.2358161389499436);
    return (s + s) + (s * z) * q;
}

// log2 x in double for finite x > 0 (other x give garbage for the caller to replace).
KVX_CM_INLINE double log2Core(float x) {
    double k;
    const double l = lnMantissa(x, k);
    return k + l * kInvLn2;
}

// 2^t in double for t in [-1022, 1023] (outside, the bits of 2^k wrap). t = k + r with integer
// k and |r| <= 1/2; 2^r = 1 + r p(r) with p a minimax polynomial (relative error 2^-39.7), so
// 2^0 = 1 exactly; 2^k from the bits of the rounded t.
KVX_CM_INLINE double exp2Core(double t) {
    const double shifter = 6755399441055744.0;  // 1.5 * 2^52: t + shifter rounds t to an integer
    const double kd = t + shifter;
    const double r = t - (kd - shifter);  // exact
    const double scale = doubleOf((bitsOf(kd) + 1023u) << 52);
    const double r2 = r * r;
    const double p = ((0.6931471805412333 + r * 0.24022650694742664) +
                      r2 * (0.055504109592264775 + r * 0.009618129558813356)) +
                     (r2 * r2) * ((0.0013333434159499397 + r * 0.00015403098303189846) +
                                  r2 * (1.531420878643249e-05 + r * 1.3344180662279234e-06));
    return (1.0 + r * p) * scale;
}

// 2^t rounded to float: 0 or infinity beyond the float range; NaN t gives garbage.
KVX_CM_INLINE float exp2ToFloat(double t) {
    // Inside [-151, 128.5] the float rounding of the core gives 0 or infinity where it should.
    // The limits are tested on t as a float: masks from double comparisons do not vectorise on
    // baseline x86-64.
    const float tf = static_cast<float>(t);
    float v = static_cast<float>(exp2Core(t));
    v = pick(tf > 128.5f, floatOf(kInfBits), v);
    v = pick(tf < -151.0f, 0.0f, v);
    return v;
}

}  // namespace detail

// e^x. exp(0) = 1, exp(-inf) = 0, exp(inf) = inf; overflow gives inf, NaN gives NaN.
KVX_CM_INLINE float expf(float x) {
    const float r = detail::exp2ToFloat(static_cast<double>(x) * detail::kInvLn2);
    return detail::pick((detail::bitsOf(x) & 0x7fffffffu) > detail::kInfBits, detail::floatOf(detail::kNaNBits), r);
}

// ln x. log(1) = 0, log(+-0) = -inf, log(inf) = inf; x < 0 and NaN give NaN.
KVX_CM_INLINE float logf(float x) {
    using namespace detail;
    const uint32_t ix = bitsOf(x);
    double k;
    const double l = lnMantissa(x, k);
    float r = static_cast<float>(k * kLn2 + l);
    r = pick(ix == kInfBits, x, r);
    r = pick((ix & 0x7fffffffu) == 0u, -floatOf(kInfBits), r);
    r = pick((ix > kInfBits) & (ix != 0x80000000u), floatOf(kNaNBits), r);  // NaN or x < 0, not -0
    return r;
}

// x^y for finite y, as the C library defines it at the edges: pow(x, 0) = 1 (NaN x included),
// pow(+-0, y > 0) = +0 (-0 for odd integer y), pow(+-0, y < 0) = +inf (-inf for odd y), a finite
// x < 0 gives NaN unless y is an integer, and then the sign of y's parity. Overflow gives inf,
// underflow 0.
KVX_CM_INLINE float powf(float x, float y) {
    using namespace detail;
    const uint32_t ix = bitsOf(x);
    const uint32_t sign = ix & 0x80000000u;
    const uint32_t iax = ix & 0x7fffffffu;
    float r = exp2ToFloat(static_cast<double>(y) * log2Core(floatOf(iax)));

    // The class of y, per frame at the call sites, so all of it leaves the loop. Integer and odd y
    // from roundings to integers: (v + 2^23) - 2^23 for v < 2^23; every float from 2^23 on is an
    // integer, and from 2^24 on an even one.
    const float ay = floatOf(bitsOf(y) & 0x7fffffffu);
    const float two23 = 8388608.0f;
    const bool yInt = (ay >= two23) | ((ay + two23) - two23 == ay);
    const float h = ay * 0.5f;
    const bool yOdd = yInt & (ay < 16777216.0f) & ((h + two23) - two23 != h);
    const bool yPos = y > 0.0f;
    const float inf = floatOf(kInfBits);

    r = pick(iax == 0u, yPos ? 0.0f : inf, r);
    r = pick(iax == kInfBits, yPos ? inf : 0.0f, r);
    r = floatOf(bitsOf(r) ^ (sign & (0u - static_cast<uint32_t>(yOdd))));
    // x < 0 finite and not -0: x's bits less 1 lie in [2^31, 0xff7ffffe], as int32 below -2^23 - 1.
    const bool finiteNegative = static_cast<int32_t>(ix - 1u) < -8388609;
    const bool bad = (static_cast<int32_t>(iax) > static_cast<int32_t>(kInfBits)) | (y != y) | (finiteNegative & !yInt);
    r = pick(bad, floatOf(kNaNBits), r);
    r = pick(ay == 0.0f, 1.0f, r);
    return r;
}

namespace detail {

constexpr int kBlock = 64;

// dst[i] = op(src[i]) in blocks of kBlock through a local array (so the compiler need not prove
// that dst and src do not overlap), the last partial block padded with zeros.
template <class Op>
KVX_CM_INLINE void eachInBlocks(float* dst, const float* src, int n, Op op) {
    int i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        float a[kBlock];
        for (int j = 0; j < kBlock; ++j) a[j] = src[i + j];
        for (int j = 0; j < kBlock; ++j) a[j] = op(a[j]);
        for (int j = 0; j < kBlock; ++j) dst[i + j] = a[j];
    }
    if (i < n) {
        const int rest = n - i;
        float a[kBlock] = {};
        for (int j = 0; j < rest; ++j) a[j] = src[i + j];
        for (int j = 0; j < kBlock; ++j) a[j] = op(a[j]);
        for (int j = 0; j < rest; ++j) dst[i + j] = a[j];
    }
}

struct PowOp {
    float y;
    KVX_CM_INLINE float operator()(float x) const { return kvx::cm::powf(x, y); }
};
struct LogOp {
    KVX_CM_INLINE float operator()(float x) const { return kvx::cm::logf(x); }
};
struct ExpOp {
    KVX_CM_INLINE float operator()(float x) const { return kvx::cm::expf(x); }
};

}  // namespace detail

// dst[i] = src[i]^y for i < n (n <= 0 does nothing).
KVX_CM_INLINE void powRow(float* dst, const float* src, float y, int n) {
    detail::eachInBlocks(dst, src, n, detail::PowOp{y});
}
KVX_CM_INLINE void logRow(float* dst, const float* src, int n) { detail::eachInBlocks(dst, src, n, detail::LogOp{}); }
KVX_CM_INLINE void expRow(float* dst, const float* src, int n) { detail::eachInBlocks(dst, src, n, detail::ExpOp{}); }

}  // namespace cm
KVX_ISA_END
}  // namespace kvx

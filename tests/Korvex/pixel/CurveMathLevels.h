#pragma once
// The curve-math loops as one instruction-set level compiles them: each CurveMath_<level>.cpp
// unit is built with its own -march and defines its level with KVX_CURVE_MATH_LEVEL, so the
// test can compare the bits of every level and the benchmark can time them. The C library's
// loops ride along for the benchmark's comparison.

struct CurveMathLevel {
    using PowLoop = void (*)(float* dst, const float* src, float y, int n);
    using Loop = void (*)(float* dst, const float* src, int n);
    using CoreLoop = void (*)(double* dst, const float* src, int n);
    const char* name;
    PowLoop powRow, powEach;  // the row form, and cm::powf called element by element
    Loop logRow, logEach;
    Loop expRow, expEach;
    // The double-precision log2 and 2^t ahead of the rounding to float, 2 n values: a fused
    // multiply-add shows in these bits, while the float results hide it nearly always.
    CoreLoop cores;
    PowLoop stdPow;
    Loop stdLog, stdExp;
};

CurveMathLevel curveMathX86_64();
CurveMathLevel curveMathX86_64_v3();
CurveMathLevel curveMathX86_64_v4();  // run only where the processor has AVX-512

// The lambdas have no linkage, so every unit keeps its own code.
#define KVX_CURVE_MATH_LEVEL(fn, label)                                                                       \
    CurveMathLevel fn() {                                                                                     \
        return {label,                                                                                        \
                [](float* d, const float* s, float y, int n) { kvx::cm::powRow(d, s, y, n); },                \
                [](float* d, const float* s, float y, int n) {                                                \
                    for (int i = 0; i < n; ++i) d[i] = kvx::cm::powf(s[i], y);                                \
                },                                                                                            \
                [](float* d, const float* s, int n) { kvx::cm::logRow(d, s, n); },                            \
                [](float* d, const float* s, int n) {                                                         \
                    for (int i = 0; i < n; ++i) d[i] = kvx::cm::logf(s[i]);                                   \
                },                                                                                            \
                [](float* d, const float* s, int n) { kvx::cm::expRow(d, s, n); },                            \
                [](float* d, const float* s, int n) {                                                         \
                    for (int i = 0; i < n; ++i) d[i] = kvx::cm::expf(s[i]);                                   \
                },                                                                                            \
                [](double* d, const float* s, int n) {                                                        \
                    for (int i = 0; i < n; ++i) {                                                             \
                        d[2 * i] = kvx::cm::detail::log2Core(s[i]);                                           \
                        const double t = static_cast<double>(s[i]) * kvx::cm::detail::kInvLn2;                \
                        d[2 * i + 1] = kvx::cm::detail::exp2Core(t);                                          \
                    }                                                                                         \
                },                                                                                            \
                [](float* d, const float* s, float y, int n) {                                                \
                    for (int i = 0; i < n; ++i) d[i] = std::pow(s[i], y);                                     \
                },                                                                                            \
                [](float* d, const float* s, int n) {                                                         \
                    for (int i = 0; i < n; ++i) d[i] = std::log(s[i]);                                        \
                },                                                                                            \
                [](float* d, const float* s, int n) {                                                         \
                    for (int i = 0; i < n; ++i) d[i] = std::exp(s[i]);                                        \
                }};                                                                                           \
    }

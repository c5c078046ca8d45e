// Curve math on one row of 1920 samples, in nanoseconds per element (counter ns_per_elem): the
// row forms and cm::powf/logf/expf element by element against the C library's float functions,
// each loop as built for baseline x86-64, x86-64-v3 and (where the processor has AVX-512)
// x86-64-v4. Samples are unit-scale colours u, the arguments the curves take: u^(1/2.2) and
// u^2.2, log(1 + u), exp(4 u).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/Korvex/pixel/CurveMathLevels.h"

namespace {

constexpr int kRow = 1920;

const std::vector<float>& samples() {
    static const std::vector<float> v = [] {
        std::vector<float> s(kRow);
        for (int i = 0; i < kRow; ++i) s[i] = static_cast<float>((i * 7919) % kRow + 1) / kRow;  // shuffled (0, 1]
        return s;
    }();
    return v;
}

template <class F>
void timed(benchmark::State& st, F&& row) {
    std::vector<float> out(kRow);
    double ns = 0;
    for (auto _ : st) {
        const auto t0 = std::chrono::steady_clock::now();
        row(out.data());
        benchmark::ClobberMemory();
        ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(out.data());
    }
    st.counters["ns_per_elem"] = ns / (static_cast<double>(st.iterations()) * kRow);
}

void add(const std::string& name, CurveMathLevel::PowLoop f, float y) {
    benchmark::RegisterBenchmark(name.c_str(), [f, y](benchmark::State& st) {
        timed(st, [&](float* out) { f(out, samples().data(), y, kRow); });
    });
}

void add(const std::string& name, CurveMathLevel::Loop f, const std::vector<float>* in) {
    benchmark::RegisterBenchmark(name.c_str(), [f, in](benchmark::State& st) {
        timed(st, [&](float* out) { f(out, in->data(), kRow); });
    });
}

void registerLevel(const CurveMathLevel& L) {
    static const std::vector<float> onePlus = [] {
        std::vector<float> v(samples());
        for (float& x : v) x += 1.0f;
        return v;
    }();
    static const std::vector<float> times4 = [] {
        std::vector<float> v(samples());
        for (float& x : v) x *= 4.0f;
        return v;
    }();
    const std::string lv = std::string("/") + L.name;
    for (float y : {1.0f / 2.2f, 2.2f}) {
        const std::string e = y < 1.0f ? "/y=1|2.2" : "/y=2.2";
        add("pow/cm_row" + e + lv, L.powRow, y);
        add("pow/cm_each" + e + lv, L.powEach, y);
        add("pow/std" + e + lv, L.stdPow, y);
    }
    add("log/cm_row" + lv, L.logRow, &onePlus);
    add("log/cm_each" + lv, L.logEach, &onePlus);
    add("log/std" + lv, L.stdLog, &onePlus);
    add("exp/cm_row" + lv, L.expRow, &times4);
    add("exp/cm_each" + lv, L.expEach, &times4);
    add("exp/std" + lv, L.stdExp, &times4);
}

}  // namespace

int main(int argc, char** argv) {
    registerLevel(curveMathX86_64());
    registerLevel(curveMathX86_64_v3());
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl"))
        registerLevel(curveMathX86_64_v4());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

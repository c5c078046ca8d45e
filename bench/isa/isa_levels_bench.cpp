// Every instruction-set level side by side in one run: the plane blur (every kernel at r = 8, 32,
// 128, 8-bit and float 1920x1080 planes, one thread) and whole frames through the hub (HD and UHD
// 8-bit, octagon and hexagon, r = 50, gamma 2.2, middle and high accuracy, every core), the frames
// next to the OpenCV reference of the frame benchmark. Levels the processor lacks are skipped.
// The counter `vs_base` is the baseline level's time over this level's, paired call by call.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <opencv2/core.hpp>

#include <chrono>
#include <algorithm>
#include <vector>
#include <string>

#include "bench/Korvex/frame/OpenCVFrameReference.h"
#include "effect/blurHub.h"
#include "imgprim/CpuFeatures.h"

#define KVX_BENCH_LEVEL(NS) \
    namespace NS {          \
    void benchBlurPlane(int k, const cv::Mat& plane, float radius, ScratchVector& scratch); \
    }
KVX_BENCH_LEVEL(kvx_isa_x86_64)
KVX_BENCH_LEVEL(kvx_isa_v2)
KVX_BENCH_LEVEL(kvx_isa_v3)
KVX_BENCH_LEVEL(kvx_isa_v4)
#undef KVX_BENCH_LEVEL

namespace {

using imgprim::IsaLevel;
using PlaneFn = void (*)(int, const cv::Mat&, float, ScratchVector&);
const PlaneFn kPlaneFns[4] = {&kvx_isa_x86_64::benchBlurPlane, &kvx_isa_v2::benchBlurPlane,
                              &kvx_isa_v3::benchBlurPlane, &kvx_isa_v4::benchBlurPlane};
const char* const kKernels[4] = {"hexagon", "octagon", "12-gon", "16-gon"};

// Each iteration of a wider level runs the baseline and then the level, so both see the same
// machine (other work on a shared machine changes the speed over seconds, not within a pair);
// `vs_base` is the median of the pairs' ratios. `call(level)` runs one blur at that level.
template <class F>
void timed(benchmark::State& st, int level, F&& call) {
    if (static_cast<int>(imgprim::cpuIsaLevel()) < level) {
        st.SkipWithError("the processor lacks this level");
        return;
    }
    auto seconds = [&](int l) {
        const auto t0 = std::chrono::steady_clock::now();
        call(l);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    call(0);  // untimed: grows the scratch, starts the team
    if (level > 0) call(level);
    std::vector<double> ratios;
    for (auto _ : st) {
        const double base = level > 0 ? seconds(0) : 0.0;
        const double t = seconds(level);
        st.SetIterationTime(t);
        if (level > 0) ratios.push_back(base / t);
    }
    if (!ratios.empty()) {
        std::sort(ratios.begin(), ratios.end());
        const std::size_t n = ratios.size();
        st.counters["vs_base"] = n % 2 ? ratios[n / 2] : 0.5 * (ratios[n / 2 - 1] + ratios[n / 2]);
    }
}

cv::Mat plane(bool isFloat) {
    cv::Mat p(1080, 1920, CV_8U);
    cv::randu(p, 0, 256);
    if (isFloat) p.convertTo(p, CV_32F, 1.0 / 255.0);
    return p;
}

void registerPlanes() {
    for (bool isFloat : {false, true})
        for (int k = 0; k < 4; ++k)
            for (int r : {8, 32, 128})
                for (int level = 0; level < 4; ++level) {
                    const std::string key = std::string("plane/") + (isFloat ? "float/" : "8bit/") + kKernels[k] +
                                            "/r" + std::to_string(r);
                    benchmark::RegisterBenchmark((key + "/" + imgprim::isaLevelName(static_cast<IsaLevel>(level))).c_str(),
                                                 [=](benchmark::State& st) {
                                                     const cv::Mat p = plane(isFloat);
                                                     ScratchVector scratch[2];
                                                     timed(st, level, [&](int l) {
                                                         kPlaneFns[l](k, p, static_cast<float>(r), scratch[l > 0]);
                                                     });
                                                 })
                        ->UseManualTime()
                        ->Unit(benchmark::kMillisecond)
                        ->MinTime(0.3);
                }
}

void registerFrames() {
    struct Size {
        int rows, cols;
        const char* name;
    };
    for (const Size& sz : {Size{1080, 1920, "HD"}, Size{2160, 3840, "UHD"}}) {
        for (KernelShape shape : {KernelShape::OCTAGON, KernelShape::HEXAGON})
            for (Procision p : {Procision::MID, Procision::HIGH})
                for (int level = 0; level < 4; ++level) {
                    const std::string key = std::string("frame/") + sz.name + "/8bit/" +
                                            (shape == KernelShape::OCTAGON ? "octagon" : "hexagon") +
                                            (p == Procision::MID ? "/mid" : "/high") + "/r50";
                    benchmark::RegisterBenchmark(
                        (key + "/" + imgprim::isaLevelName(static_cast<IsaLevel>(level))).c_str(),
                        [=](benchmark::State& st) {
                            static ThreadBufferArray buffers;
                            const cv::Mat in = benchref::randomFrame8(sz.rows, sz.cols);
                            cv::Mat out(in.size(), in.type());
                            timed(st, level, [&](int l) {
                                blurSoA_capLevel(static_cast<IsaLevel>(l));
                                blurSoA_MAS(255, 0, false, 1, in, 50.0f, Edge::REPEAT, GainType::GAMMA, 2.2f, shape,
                                            p, buffers, out.data, static_cast<int>(out.step),
                                            std::max(omp_get_max_threads(), 4), 0);
                            });
                            blurSoA_capLevel(IsaLevel::V4);
                        })
                        ->UseManualTime()
                        ->Unit(benchmark::kMillisecond)
                        ->Iterations(sz.rows > 1080 ? 4 : 8);
                }
        benchmark::RegisterBenchmark((std::string("frame/") + sz.name + "/8bit/octagon/opencv-reference/r50").c_str(),
                                     [=](benchmark::State& st) { benchref::opencvFrameReference(st, sz.rows, sz.cols, 50); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    registerPlanes();
    registerFrames();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

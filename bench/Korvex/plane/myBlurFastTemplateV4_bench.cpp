// Plane blur cost per output pixel on a 1920x1080 plane, single thread, for every kernel and
// radii 2 .. 512, with OpenCV references on the same plane: filter2D with the polygon's own
// weights as a float kernel, and boxFilter with a (2r + 1) window.
#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <random>
#include <string>

#include "Korvex/plane/myBlurFastTemplateV4.h"
#include "tests/Korvex/plane/PolygonKernelsIndicator.h"

namespace {

constexpr int kRows = 1080, kCols = 1920;
const int kRadii[] = {2, 8, 32, 128, 512};

const cv::Mat& plane8() {
    static const cv::Mat m = [] {
        cv::Mat p(kRows, kCols, CV_8U);
        cv::randu(p, 0, 256);
        return p;
    }();
    return m;
}
const cv::Mat& planeF() {
    static const cv::Mat m = [] {
        cv::Mat p;
        plane8().convertTo(p, CV_32F, 1.0 / 255.0);
        return p;
    }();
    return m;
}

// Times each call and reports nanoseconds per output pixel as the counter ns_per_px.
template <class F>
void timed(benchmark::State& st, F&& call) {
    double ns = 0;
    for (auto _ : st) {
        const auto t0 = std::chrono::steady_clock::now();
        call();
        benchmark::ClobberMemory();
        ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    }
    st.counters["ns_per_px"] = ns / (static_cast<double>(st.iterations()) * kRows * kCols);
}

template <class Inst, class Kernel, int fracBits>
void blurBench(benchmark::State& st, const cv::Mat* in, int r) {
    ScratchVector buf;
    timed(st, [&] {
        cv::Mat out = myBlurFastTemplate4<Inst, Kernel, fracBits>(*in, static_cast<float>(r), buf, false, 1.0);
        benchmark::DoNotOptimize(out.data);
    });
}

// The polygon's weights as filter2D sees them; the hexagon's two half rows per output row.
template <class Kernel>
cv::Mat polygonKernel(int r) {
    const ktest::Field f = ktest::indicator<Kernel>(r);
    const bool hex = std::is_same_v<Kernel, Kernel6gonNeo>;
    cv::Mat k(2 * r + 1, 2 * r + 1, CV_32F, cv::Scalar(0));
    for (int y = -r; y <= r; ++y)
        for (int x = -r; x <= r; ++x) {
            const long long v = hex ? f.at(2 * y, x) + f.at(2 * y + 1, x) : f.at(y, x);
            k.at<float>(y + r, x + r) = static_cast<float>(v);
        }
    return k;
}

template <class Kernel>
void filter2DBench(benchmark::State& st, int r) {
    const cv::Mat k = polygonKernel<Kernel>(r);
    cv::Mat out;
    timed(st, [&] {
        cv::filter2D(planeF(), out, CV_32F, k, cv::Point(-1, -1), 0, cv::BORDER_CONSTANT);
        benchmark::DoNotOptimize(out.data);
    });
}

void boxBench(benchmark::State& st, const cv::Mat* in, int r) {
    cv::Mat out;
    timed(st, [&] {
        cv::boxFilter(*in, out, CV_32F, cv::Size(2 * r + 1, 2 * r + 1), cv::Point(-1, -1), true,
                      cv::BORDER_CONSTANT);
        benchmark::DoNotOptimize(out.data);
    });
}

template <class Kernel>
void registerKernel(const char* name) {
    for (int r : kRadii) {
        const std::string rs = "/r:" + std::to_string(r);
        benchmark::RegisterBenchmark((std::string("CIL/") + name + rs).c_str(),
                                     blurBench<BlurInstCIL<1>, Kernel, 3>, &plane8(), r)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.3);
        benchmark::RegisterBenchmark((std::string("FLL/") + name + rs).c_str(),
                                     blurBench<BlurInstFLL<1>, Kernel, 3>, &planeF(), r)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.3);
        // filter2D's cost grows with the kernel area up to its DFT switch-over; bound the runs.
        benchmark::RegisterBenchmark((std::string("filter2D/") + name + rs).c_str(), filter2DBench<Kernel>, r)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(r >= 32 ? 2 : 10);
    }
}

}  // namespace

int main(int argc, char** argv) {
    cv::setNumThreads(1);
    plane8();
    planeF();
    registerKernel<Kernel6gonNeo>("hex");
    registerKernel<Kernel8gonNeo>("oct");
    registerKernel<Kernel12gonNeo>("12gon");
    registerKernel<Kernel16gonNeo>("16gon");
    for (int r : kRadii) {
        const std::string rs = "/r:" + std::to_string(r);
        benchmark::RegisterBenchmark(("boxFilter/u8" + rs).c_str(), boxBench, &plane8(), r)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.3);
        benchmark::RegisterBenchmark(("boxFilter/f32" + rs).c_str(), boxBench, &planeF(), r)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.3);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

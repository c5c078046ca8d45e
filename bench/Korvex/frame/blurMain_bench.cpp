// Frame pipeline speed: blurSoA on HD and UHD frames of every depth and accuracy level, octagon
// and regular hexagon, radii 10, 50 and 200; an OpenCV reference (premultiply, filter2D with the
// same octagon on the four channels, divide, convert, OpenCV's own threads) for the cases the
// targets compare; and the banded phases (split + forward conversion, unpremultiply + back
// conversion + merge) timed on teams of 4 and of every core. Iterations are fixed so the whole
// run stays within a few minutes.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <random>
#include <string>

#include "Korvex/pixel/BlurUtlAlpha.h"
#include "Korvex/pixel/BlurUtlConv.h"
#include "Korvex/pixel/BlurUtlGain.h"
#include "Korvex/frame/blurMain.h"
#include "Korvex/plane/myBlurFastTemplateV4.h"
#include "imgprim/ImagePrimitives.h"
#include "bench/Korvex/frame/OpenCVFrameReference.h"
#include "tests/Korvex/frame/reference/FrameReference.h"

namespace {

using BlurFn = cv::Mat (*)(const cv::Mat&, float, Edge, GainType, float, KernelShape, Procision, ThreadBufferArray&,
                           void*, int, int, int);

ThreadBufferArray& buffers() {
    static ThreadBufferArray b;
    return b;
}

int allThreads() { return std::max(4, omp_get_num_procs()); }

using benchref::randomFrame;

struct Size {
    int cols, rows;
    const char* name;
};
const Size kSizes[] = {{1920, 1080, "1920x1080"}, {3840, 2160, "3840x2160"}};

// maxRadius: the low levels serve only radii below 64 (their alpha budget stops larger ones).
template <class S, int MAXV, class PIX>
void addSet(const char* setName, int depth, int maxRadius = 200) {
    const struct {
        BlurFn fn;
        KernelShape shape;
        const char* name;
    } shapes[] = {{&blurSoA<1, S, MAXV, PIX, 0, false, Kernel8gonNeo>, KernelShape::OCTAGON, "octagon"},
                  {&blurSoA<1, S, MAXV, PIX, 0, false, Kernel6gonNeo>, KernelShape::HEXAGON, "hexagon"}};
    for (const Size& sz : kSizes)
        for (const auto& sh : shapes)
            for (int radius : {10, 50, 200}) {
                if (radius > maxRadius) continue;
                const std::string name =
                    std::string("blurSoA/") + sz.name + "/" + setName + "/" + sh.name + "/r" + std::to_string(radius);
                benchmark::RegisterBenchmark(name.c_str(),
                                             [=](benchmark::State& st) {
                                                 const cv::Mat in = randomFrame(depth, sz.rows, sz.cols);
                                                 cv::Mat out(in.size(), in.type());
                                                 auto frame = [&] {
                                                     sh.fn(in, (float)radius, Edge::REPEAT, GainType::GAMMA, 2.2f,
                                                           sh.shape, Procision::MID, buffers(), out.data,
                                                           (int)out.step, allThreads(), 0);
                                                 };
                                                 frame();  // grows the slot's scratch once, untimed
                                                 for (auto _ : st) frame();
                                             })
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime()
                    ->Iterations(sz.rows > 1080 ? 3 : 5);
            }
}

void opencvReference(benchmark::State& st, Size sz, int radius) {
    benchref::opencvFrameReference(st, sz.rows, sz.cols, radius);
}

// The banded phases of an 8-bit middle-level frame, run by a team of `threads` the way the
// pipeline runs them: each thread its own rows.
struct PhaseFrame {
    int rows, cols;
    cv::Mat in, out;
    std::vector<ScratchVector> pix, work;
    std::vector<cv::Mat> blurred;  // stands in for the blur results
    int pixStride, workStride;
    PhaseFrame(int r, int c) : rows(r), cols(c), pix(4), work(4), blurred(4) {
        in = randomFrame(CV_8U, rows, cols);
        out.create(rows, cols, CV_8UC4);
        pixStride = (int)kvx::align128(cols);
        workStride = (int)kvx::align128(cols * 4);
        for (int p = 0; p < 4; ++p) {
            resizeScratch(pix[p], (size_t)rows * pixStride);
            resizeScratch(work[p], (size_t)rows * workStride);
            blurred[p] = cv::Mat(rows, cols, CV_32F);
            // Alpha 1 keeps the in-place division stable over the iterations (no drift into
            // subnormals); its cost does not depend on the values.
            if (p == 0) blurred[p] = 1.0f;
            else cv::randu(blurred[p], 1.0, 255.0);
        }
    }
    unsigned char* pixPtr(int p) { return pix[p].data(); }
};

void phaseConvert(benchmark::State& st, int threads) {
    static PhaseFrame f(2160, 3840);
    for (auto _ : st) {
#pragma omp parallel num_threads(threads)
        {
            const auto band = kvx::frameBand(omp_get_thread_num(), omp_get_num_threads(), f.rows);
            unsigned char* dst[4] = {f.pixPtr(0) + (ptrdiff_t)band.first * f.pixStride,
                                     f.pixPtr(1) + (ptrdiff_t)band.first * f.pixStride,
                                     f.pixPtr(2) + (ptrdiff_t)band.first * f.pixStride,
                                     f.pixPtr(3) + (ptrdiff_t)band.first * f.pixStride};
            ippiCopy_8u_C4P4R(f.in.ptr(band.first), (int)f.in.step, dst, f.pixStride,
                              IppiSize{f.cols, band.second - band.first});
            unsigned char* const srcCol[3] = {f.pixPtr(1), f.pixPtr(2), f.pixPtr(3)};
            float* dstCol[3] = {(float*)f.work[1].data(), (float*)f.work[2].data(), (float*)f.work[3].data()};
            convMulAlpha<1, ChannelInstSetMid8<1>, 255, true, GainType::NONE, unsigned char, float>(
                srcCol, f.pixPtr(0), f.pixStride, dstCol, f.work[0].data(), f.workStride, 1.0f, nullptr, 21, 8,
                band.first, band.second, f.cols);
        }
    }
}

void phaseMerge(benchmark::State& st, int threads) {
    static PhaseFrame f(2160, 3840);
    for (auto _ : st) {
#pragma omp parallel num_threads(threads)
        {
            const auto band = kvx::frameBand(omp_get_thread_num(), omp_get_num_threads(), f.rows);
            divAlpha<NoSIMD<float>, NoSIMD<float>, unsigned char, 255, false, GainType::NONE>(
                &f.blurred[1], f.blurred[0], 1.0f, band.first, band.second, 0, f.cols, 0, &f.blurred[1],
                f.blurred[0], 0);
            unsigned char* dst[4] = {f.pixPtr(0), f.pixPtr(1), f.pixPtr(2), f.pixPtr(3)};
            deconv<float, float, unsigned char, 0>(f.blurred.data(), 0, dst, f.pixStride, band.first, band.second,
                                                   f.cols);
            const unsigned char* const src[4] = {dst[0] + (ptrdiff_t)band.first * f.pixStride,
                                                 dst[1] + (ptrdiff_t)band.first * f.pixStride,
                                                 dst[2] + (ptrdiff_t)band.first * f.pixStride,
                                                 dst[3] + (ptrdiff_t)band.first * f.pixStride};
            ippiCopy_8u_P4C4R(src, f.pixStride, f.out.ptr(band.first), (int)f.out.step,
                              IppiSize{f.cols, band.second - band.first});
        }
    }
}

// One colour plane of a UHD 8-bit middle-level frame blurred alone: the plane phase runs four of
// these at once, one per thread, whatever the team, so this bounds the frame.
void planeBlur(benchmark::State& st, int radius) {
    cv::Mat plane(2160 + 2 * radius, 3840 + 2 * radius, CV_32F);
    cv::randu(plane, 0.0, 65535.0);
    ScratchVector scratch;
    // Grows the scratch once, untimed: the first call pays for its page faults.
    myBlurFastTemplate4<BlurInstFIL<1>, Kernel8gonNeo, 3>(plane, (float)radius, scratch, false, 1.0);
    for (auto _ : st) {
        const cv::Mat r = myBlurFastTemplate4<BlurInstFIL<1>, Kernel8gonNeo, 3>(plane, (float)radius, scratch, false, 1.0);
        benchmark::DoNotOptimize(r.data);
    }
}

void registerAll() {
    addSet<ChannelInstSetLow8<1>, 255, unsigned char>("Low8", CV_8U, 63);
    addSet<ChannelInstSetMid8<1>, 255, unsigned char>("Mid8", CV_8U);
    addSet<ChannelInstSetHig8<1>, 255, unsigned char>("Hig8", CV_8U);
    addSet<ChannelInstSetLow16<1>, 32768, unsigned short>("Low16", CV_16U, 63);
    addSet<ChannelInstSetMid16<1>, 32768, unsigned short>("Mid16", CV_16U);
    addSet<ChannelInstSetHig16<1>, 32768, unsigned short>("Hig16", CV_16U);
    addSet<ChannelInstSetLow32<1>, 1, float>("Low32", CV_32F, 63);
    addSet<ChannelInstSetMid32<1>, 1, float>("Mid32", CV_32F);
    addSet<ChannelInstSetHig32<1>, 1, float>("Hig32", CV_32F);
    // The OpenCV reference only where a target compares with it, and HD at the small radii.
    const struct {
        Size sz;
        int radius;
    } refs[] = {{kSizes[0], 10}, {kSizes[0], 50}, {kSizes[1], 50}};
    for (const auto& r : refs) {
        const std::string name = std::string("opencv/") + r.sz.name + "/8bit/octagon/r" + std::to_string(r.radius);
        benchmark::RegisterBenchmark(name.c_str(), opencvReference, r.sz, r.radius)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(2);
    }
    for (int radius : {10, 50, 200})
        benchmark::RegisterBenchmark(("plane/3840x2160/Mid8-colour/octagon/r" + std::to_string(radius)).c_str(),
                                     planeBlur, radius)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3);
    for (int threads : {4, allThreads()}) {
        benchmark::RegisterBenchmark(("phase/3840x2160/Mid8/split+convMulAlpha/threads:" + std::to_string(threads)).c_str(),
                                     phaseConvert, threads)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(20);
        benchmark::RegisterBenchmark(
            ("phase/3840x2160/Mid8/divAlpha+deconv+merge/threads:" + std::to_string(threads)).c_str(), phaseMerge,
            threads)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(20);
    }
}

}  // namespace

int main(int argc, char** argv) {
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

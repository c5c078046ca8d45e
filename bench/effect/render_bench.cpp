// What the effect shell adds to a frame: the whole render through EntryPointFunc (the module
// loaded by our host; the time is the host's measure of the time spent inside the entry point,
// frame setup and render) against the same frame's blurSoA called directly, HD and UHD, 8-bit,
// octagon at radius 50, Repeat, Exp 2.5 ("Normal" accuracy gives the low set here).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cstring>
#include <random>

#include "Korvex/blurMain.h"
#include "host/OrvaneHost.h"

namespace {

ohost::Image frame(int w, int h) {
    ohost::Image im(w, h, 8);
    std::mt19937 rng(3);
    for (auto& b : im.data) b = static_cast<uint8_t>(rng() & 0xFF);
    return im;
}

ohost::Host& host() {
    static std::string error;
    static auto module = ohost::Module::load(ohost::defaultModulePath(), &error);
    if (!module) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::abort();
    }
    static ohost::Host h(module->entry(), {ohost::App::AfterEffects, "en_US"});
    static const bool ready = h.setUp() == 0;
    if (!ready) std::abort();
    return h;
}

void ThroughEntry(benchmark::State& state) {
    const ohost::Image in = frame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    ohost::ParamValues v;
    v.radius = 50 << 16;
    v.edge = 3;
    v.shape = 2;
    ohost::RenderOptions o;
    o.path = ohost::RenderPath::Plain;
    host().render(in, v, o);  // warm: the slot's scratch grows once
    for (auto _ : state) {
        const ohost::RenderResult r = host().render(in, v, o);
        if (r.err != 0) state.SkipWithError("render failed");
        state.SetIterationTime(r.entrySeconds);
    }
}

void DirectBlurSoA(benchmark::State& state) {
    ohost::Image in = frame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    static ThreadBufferArray buffers;
    const cv::Mat m(in.height, in.width, CV_8UC4, in.data.data(), in.rowBytes());
    std::vector<uint8_t> out(in.data.size());
    auto run = [&] {
        blurSoA<1, ChannelInstSetLow8<1>, 255, unsigned char, 0, false, Kernel8gonNeo>(
            m, 50.0f, Edge::REPEAT, GainType::EXP, 2.5f, KernelShape::OCTAGON, Procision::LOW, buffers, out.data(),
            static_cast<int>(in.rowBytes()), std::max(omp_get_max_threads(), 4), 0);
    };
    run();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        run();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}

}  // namespace

BENCHMARK(ThroughEntry)->Args({1920, 1080})->Args({3840, 2160})->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(DirectBlurSoA)->Args({1920, 1080})->Args({3840, 2160})->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_MAIN();

// What the effect shell adds to a frame: the whole render through EntryPointFunc (the module
// loaded by our host; the time is the host's measure of the time spent inside the entry point,
// frame setup and render) against the same frame's pipeline called directly, HD and UHD, 8-bit,
// octagon at radius 50, Repeat, Exp 2.5 ("Normal" accuracy gives the low set here).
//
// The direct call goes through the variant hub, so it runs the same instruction-set level as the
// module (the bare library is the baseline level and would compare different code). Every
// iteration renders the frame both ways, in alternating order, so load from other processes
// falls on both alike; the counters are medians over the iterations, and the run is repeated
// five times (read the _median rows):
//   entry_ms, direct_ms   median time of each
//   shell_pct             median of the iterations' entry / direct - 1, in percent
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "effect/blurHub.h"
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

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

void EntryVsDirect(benchmark::State& state) {
    const ohost::Image in = frame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    ohost::ParamValues v;
    v.radius = 50 << 16;
    v.edge = 3;   // repeat
    v.shape = 2;  // regular octagon
    ohost::RenderOptions o;
    o.path = ohost::RenderPath::Plain;

    static ThreadBufferArray buffers;
    // Before the entry the host copies the frame into its input world and fills its output world;
    // the direct call starts from the same state (the copy as its input, the output just filled),
    // so neither side finds more of its frame in the cache.
    std::vector<uint8_t> inCopy(in.data.size()), out(in.data.size());
    const cv::Mat m(in.height, in.width, CV_8UC4, inCopy.data(), in.rowBytes());
    // What the render passes for these values (After Effects: alpha first, the whole team).
    auto direct = [&] {
        blurSoA_MAS(255, 0, false, 1, m, 50.0f, Edge::REPEAT, GainType::EXP, 2.5f, KernelShape::OCTAGON,
                    Procision::LOW, buffers, out.data(), static_cast<int>(in.rowBytes()),
                    std::max(omp_get_max_threads(), 4), 0);
    };
    auto entry = [&] {
        const ohost::RenderResult r = host().render(in, v, o);
        if (r.err != 0) state.SkipWithError("render failed");
        return r.entrySeconds;
    };
    entry();  // warm: each side's scratch grows once
    std::copy(in.data.begin(), in.data.end(), inCopy.begin());
    direct();

    std::vector<double> entryS, directS, shares;
    bool entryFirst = true;
    for (auto _ : state) {
        double e = 0, d = 0;
        for (int k = 0; k < 2; ++k) {
            if ((k == 0) == entryFirst) {
                e = entry();
            } else {
                std::copy(in.data.begin(), in.data.end(), inCopy.begin());
                std::fill(out.begin(), out.end(), uint8_t{0x5A});
                const auto t0 = std::chrono::steady_clock::now();
                direct();
                d = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            }
        }
        entryFirst = !entryFirst;
        entryS.push_back(e);
        directS.push_back(d);
        shares.push_back(e / d - 1.0);
        state.SetIterationTime(e + d);
    }
    state.counters["entry_ms"] = median(entryS) * 1e3;
    state.counters["direct_ms"] = median(directS) * 1e3;
    state.counters["shell_pct"] = median(shares) * 100.0;
}

}  // namespace

BENCHMARK(EntryVsDirect)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_MAIN();

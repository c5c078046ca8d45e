// Multi-frame rendering through the real module: 128 host threads render 512 frames of mixed
// settings at once through the 64 render slots, and every frame equals the same frame rendered
// alone.
#include <atomic>
#include <map>
#include <thread>
#include <tuple>

#include "tests/effect/EffectHarness.h"

using namespace fxtest;
using namespace ohost;

namespace {

// One row of the settings table. The app chooses the host, the depth chooses the image set, and
// the remaining fields are copied into the parameter values and render options.
struct Variant {
    App app;
    RenderPath path;
    int depth;
    double radius;
    int gainType, edge, shape, accuracy;
    bool solid;
};

const Variant kVariants[] = {
    {App::AfterEffects, RenderPath::Smart, 8, 3, 1, 1, 2, 1, false},
    {App::AfterEffects, RenderPath::Smart, 8, 5.5, 2, 1, 1, 1, true},
    {App::AfterEffects, RenderPath::Plain, 8, 7, 1, 3, 3, 2, false},
    {App::AfterEffects, RenderPath::Plain, 16, 4, 4, 2, 4, 1, false},
    {App::AfterEffects, RenderPath::Smart, 16, 2.25, 3, 4, 2, 3, false},
    {App::AfterEffects, RenderPath::Smart, 32, 6, 1, 5, 1, 1, false},
    {App::AfterEffects, RenderPath::Smart, 32, 3, 2, 6, 3, 2, true},
    {App::AfterEffects, RenderPath::Plain, 8, 0, 1, 3, 2, 1, false},  // the plain copy
    {App::Premiere, RenderPath::Plain, 8, 4, 1, 2, 2, 1, false},
    {App::Premiere, RenderPath::Plain, 16, 9, 2, 3, 1, 2, false},
    {App::Premiere, RenderPath::Plain, 32, 5, 4, 1, 4, 1, false},
    {App::Premiere, RenderPath::Plain, 32, 2, 1, 6, 2, 3, false},
};
constexpr int kVariantCount = sizeof kVariants / sizeof kVariants[0];
constexpr int kImages = 3;

// Gain has no column in the table, so it keeps the default of ParamValues in every variant.
ParamValues valuesOf(const Variant& v) {
    ParamValues p;
    p.radius = fixed(v.radius);
    p.gainType = v.gainType;
    p.edge = v.edge;
    p.shape = v.shape;
    p.accuracy = v.accuracy;
    return p;
}

RenderOptions optionsOf(const Variant& v) {
    RenderOptions o;
    o.path = v.path;
    o.solid = v.solid;
    return o;
}

}  // namespace

TEST(MultiFrameRendering, ManyHostThreadsRenderMixedFramesAtOnce) {
    std::string error;
    // Declared before the two hosts, which hold its entry point, so it is destroyed after them.
    const auto module = Module::load(defaultModulePath(), &error);
    ASSERT_TRUE(module) << error;
    Host ae(module->entry(), {App::AfterEffects, "en_US"});
    Host premiere(module->entry(), {App::Premiere, "en_US"});
    ASSERT_EQ(ae.setUp(), 0);
    ASSERT_EQ(premiere.setUp(), 0);
    auto hostOf = [&](const Variant& v) -> Host& { return v.app == App::AfterEffects ? ae : premiere; };

    std::vector<Image> images[3];  // by depth 8, 16, 32
    // 8 << d gives 8, 16 and 32. The images are 29x21, 33x24 and 37x27, so frames in flight
    // together differ in size as well as in settings.
    for (int d = 0; d < 3; ++d)
        for (int i = 0; i < kImages; ++i) images[d].push_back(randomImage(29 + 4 * i, 21 + 3 * i, 8 << d, 100 + i));
    auto imageOf = [&](const Variant& v, int i) -> const Image& {
        return images[v.depth == 8 ? 0 : v.depth == 16 ? 1 : 2][i];
    };

    // Each frame rendered alone first.
    std::map<std::pair<int, int>, Image> alone;
    for (int v = 0; v < kVariantCount; ++v)
        for (int i = 0; i < kImages; ++i) {
            const RenderResult r = hostOf(kVariants[v]).render(imageOf(kVariants[v], i), valuesOf(kVariants[v]),
                                                               optionsOf(kVariants[v]));
            // Stopping at the first failure ensures that the map holds a reference for every pair
            // the threads look up.
            ASSERT_EQ(r.err, 0) << v;
            alone[{v, i}] = r.output;
        }

    constexpr int kThreads = 128, kFrames = 512;
    std::atomic<int> next{0}, wrong{0}, failed{0}, dirty{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            // fetch_add gives each frame number to exactly one thread. A thread ends on its first
            // number of 512 or more.
            for (int f; (f = next.fetch_add(1)) < kFrames;) {
                // Frame 50 takes variant 50 % 12 = 2 and image (50 / 12) % 3 = 1. The 36 pairs
                // repeat, so each is rendered at least 14 times.
                const int v = f % kVariantCount, i = (f / kVariantCount) % kImages;
                const Variant& var = kVariants[v];
                const RenderResult r = hostOf(var).render(imageOf(var, i), valuesOf(var), optionsOf(var));
                if (r.err != 0) ++failed;
                if (!r.guardsIntact || !r.inputUntouched) ++dirty;
                // The map is shared without a lock, so threads may only read it; at() never
                // inserts, unlike operator[].
                if (!sameImage(r.output, alone.at({v, i}))) ++wrong;
            }
        });
    // The counters and ledgers are final only once every thread has joined.
    for (auto& t : threads) t.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(dirty.load(), 0);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_TRUE(ae.ledger().balanced());
    EXPECT_TRUE(premiere.ledger().balanced());
}

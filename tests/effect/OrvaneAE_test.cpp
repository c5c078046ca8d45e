// The effect through our host, as After Effects and Premiere Pro drive it: what it declares, how
// it sizes its output, that every path gives the same pixels, and how it answers host failures.
// The entry is linked in, so the process-wide render state can be inspected as well.
#include <omp.h>

#include "effect/EffectErrors.h"
#include "effect/OrvaneAE.h"
#include "tests/effect/EffectHarness.h"

using namespace fxtest;
using namespace ohost;

namespace {

std::unique_ptr<Host> newHost(App app, const std::string& language = "en_US") {
    auto h = std::make_unique<Host>(&EntryPointFunc, HostConfig{app, language});
    EXPECT_EQ(h->setUp(), PF_Err_NONE);
    return h;
}

Host& ae() {
    static std::unique_ptr<Host> h = newHost(App::AfterEffects);
    return *h;
}

Host& premiere() {
    static std::unique_ptr<Host> h = newHost(App::Premiere);
    return *h;
}

ParamValues values(double radius, int edge, int shape, int gainType = 1, double gain = 2.5, int accuracy = 1) {
    ParamValues v;
    v.radius = fixed(radius);
    v.edge = edge;
    v.shape = shape;
    v.gainType = gainType;
    v.gain = fixed(gain);
    v.accuracy = accuracy;
    return v;
}

}  // namespace

TEST(GlobalSetup, VersionFlagsFormatsAndThreads) {
    Host& a = ae();
    EXPECT_EQ(a.myVersion(), 0x00280000u);
    EXPECT_EQ(a.outFlags(), 0x06000600);
    EXPECT_EQ(a.outFlags2(), 0x1400);
    EXPECT_TRUE(a.supportedPixelFormats().empty());
    EXPECT_EQ(premiere().supportedPixelFormats(), (std::vector<int32_t>{0x61724742, 0x61726742, 0x61726762}));
    EXPECT_EQ(nowIdleThreads.load(), omp_get_max_threads());
}

TEST(About, NameVersionAndLine) {
    PF_Err err = -1;
    EXPECT_EQ(ae().about(&err), "Orvane, v5.0.0\rOrvane Effect.");
    EXPECT_EQ(err, PF_Err_NONE);
}

TEST(ParamsSetup, DeclaresSixParametersInIndexOrder) {
    const auto& p = ae().params();
    ASSERT_EQ(p.size(), 6u);
    EXPECT_EQ(ae().numParams(), 7);
    struct Row {
        int id, type, flags;
        const char* name;
        const char* choices;
        int numChoices;
    };
    const Row rows[] = {
        {1, PF_Param_FIX_SLIDER, 0, "Radius", "", 0},
        {4, PF_Param_POPUP, 0x40, "Gain Type", "Exp|Gamma|Glow(Shine Only)|Glow", 4},
        {3, PF_Param_FIX_SLIDER, 0x40, "Gain", "", 0},
        {4, PF_Param_POPUP, 0x40, "Edge", "Auto|Expand|Repeat|Mirror|Tile|None", 6},
        {5, PF_Param_POPUP, 0x40, "Shape", "Regular Hexagon|Regular Octagon| 12-gon| 16-gon", 4},
        {6, PF_Param_POPUP, 0x40, "Accuracy", "Normal|High|Legacy(deprecated)", 3},
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(p[i].def.uu.id, rows[i].id);
        EXPECT_EQ(p[i].def.param_type, rows[i].type);
        EXPECT_EQ(p[i].def.flags, rows[i].flags);
        EXPECT_EQ(p[i].name, rows[i].name);
        EXPECT_EQ(p[i].choices, rows[i].choices);
        if (rows[i].type == PF_Param_POPUP) {
            EXPECT_EQ(p[i].def.u.pd.num_choices, rows[i].numChoices);
            EXPECT_EQ(p[i].def.u.pd.value, 1);
            EXPECT_EQ(p[i].def.u.pd.dephault, 1);
        }
    }
    const PF_FixedSliderDef& r = p[0].def.u.fd;
    EXPECT_EQ(r.valid_min, 0);
    EXPECT_EQ(r.valid_max, 655360000);
    EXPECT_EQ(r.slider_min, 0);
    EXPECT_EQ(r.slider_max, 16384000);
    EXPECT_EQ(r.dephault, 0);
    EXPECT_EQ(r.value, 0);
    EXPECT_EQ(r.precision, 1);
    const PF_FixedSliderDef& g = p[2].def.u.fd;
    EXPECT_EQ(g.valid_max, 3276800);
    EXPECT_EQ(g.slider_max, 327680);
    EXPECT_EQ(g.dephault, 163840);
    EXPECT_EQ(g.value, 163840);
    EXPECT_EQ(g.precision, 2);
    EXPECT_EQ(g.value_str[0], 0);
    EXPECT_EQ(g.display_flags, 0);
}

// Only After Effects reporting exactly "ja_JP" gets the Japanese labels, as Shift-JIS bytes. (A
// longer tag cannot arrive: the host writes at most five characters.)
TEST(ParamsSetup, JapaneseOnlyForExactlyJaJP) {
    struct Case {
        App app;
        const char* tag;
        bool japanese;
    };
    const Case cases[] = {{App::AfterEffects, "ja_JP", true},   {App::AfterEffects, "ja_J", false},  {App::AfterEffects, "en_US", false},
                          {App::AfterEffects, "", false},      {App::Premiere, "ja_JP", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        const auto h = newHost(c.app, c.tag);
        const auto& p = h->params();
        ASSERT_EQ(p.size(), 6u);
        if (!c.japanese) {
            EXPECT_EQ(p[0].name, "Radius");
            continue;
        }
        EXPECT_EQ(p[0].name, "\x94\xbc\x8c\x61");                          // 半径
        EXPECT_EQ(p[1].name, "Gain \x95\xfb\x96\x40");                     // Gain 方法
        EXPECT_EQ(p[2].name, "Gain");
        EXPECT_EQ(p[3].name, "\x83\x47\x83\x62\x83\x57\x83\x73\x83\x4e\x83\x5a\x83\x8b");  // エッジピクセル
        EXPECT_EQ(p[4].name, "\x83\x56\x83\x46\x83\x43\x83\x76");           // シェイプ
        EXPECT_EQ(p[5].name, "\x90\xb8\x93\x78");                           // 精度
        EXPECT_EQ(p[1].choices,
                  "\x8e\x77\x90\x94\x83\x75\x83\x89\x81\x5b\x7c\x83\x4b\x83\x93\x83\x7d\x83\x75\x83\x89\x81\x5b\x7c"
                  "\x83\x4f\x83\x8d\x81\x5b\x28\x94\xad\x8c\xf5\x82\xcc\x82\xdd\x29\x7c\x83\x4f\x83\x8d\x81\x5b");
    }
}

// Output size and placement for both paths: the rounded-up radius, Auto, solid layers, scaling.
TEST(OutputSizing, BothPaths) {
    struct Case {
        RenderPath path;
        int edge, shape;
        double radius;
        int down;  // downsample 1/down on both axes
        bool solid;
        int w, h, ox, oy;
        bool extraPixels, outputSolid;
    };
    const RenderPath P = RenderPath::Plain, S = RenderPath::Smart;
    const Case cases[] = {
        {P, 2, 2, 10, 1, false, 60, 50, 10, 10, false, false},  // Expand, octagon
        {P, 2, 2, 10, 2, false, 50, 40, 5, 5, false, false},    // half resolution: growth 5
        {P, 2, 1, 10, 1, false, 58, 48, 9, 9, false, false},    // hexagon: 8.66015625, g = 9
        {P, 2, 1, 10, 2, false, 50, 40, 5, 5, false, false},    // hexagon, half: 4.33203125, g = 5
        {P, 1, 2, 10, 1, false, 40, 30, 0, 0, false, false},    // Auto in the plain render repeats
        {P, 2, 2, 1.0 / 600, 1, false, 40, 30, 0, 0, false, false},  // rounds to radius 0
        {S, 1, 2, 10, 1, false, 60, 50, 10, 10, true, false},   // Auto, not solid: expands
        {S, 1, 2, 10, 1, true, 40, 30, 0, 0, false, true},      // Auto, solid: declared solid
        {S, 6, 2, 10, 1, true, 40, 30, 0, 0, false, false},     // None on solid: not solid
        {S, 2, 2, 10, 1, true, 60, 50, 10, 10, true, false},    // Expand on solid
        {S, 3, 2, 10, 1, true, 40, 30, 0, 0, false, true},
        {S, 2, 2, 10, 2, false, 50, 40, 5, 5, true, false},
        {S, 2, 2, 1.0 / 600, 1, false, 40, 30, 0, 0, false, false},
    };
    const Image in = randomImage(40, 30, 8, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.path == S ? "smart" : "plain") << " edge " << c.edge << " shape "
                                        << c.shape << " r " << c.radius << " 1/" << c.down << " solid " << c.solid);
        RenderOptions o;
        o.path = c.path;
        o.downsampleDen = c.down;
        o.solid = c.solid;
        const RenderResult r = ae().render(in, values(c.radius, c.edge, c.shape), o);
        ASSERT_EQ(r.err, PF_Err_NONE);
        expectClean(r);
        EXPECT_EQ(r.output.width, c.w);
        EXPECT_EQ(r.output.height, c.h);
        EXPECT_EQ(r.originX, c.ox);
        EXPECT_EQ(r.originY, c.oy);
        if (c.path == S) {
            EXPECT_EQ(r.returnsExtraPixels, c.extraPixels);
            EXPECT_EQ(r.outputSolid, c.outputSolid);
        }
    }
}

// The same settings give the same pixels on every path and host (channel order aside), and the
// pixels of the pipeline called directly.
TEST(Render, SamePixelsOnEveryPathAndHost) {
    struct Case {
        int depth;
        int edge, shape, gainType;
        double radius, gain;
        BlurFn direct;  // ARGB, not solid
        Edge e;
        KernelShape k;
        GainType t;
        float pixelRadius, pixelGain;
    };
    const Case cases[] = {
        {8, 3, 2, 1, 6, 2.5, &blurSoA<1, ChannelInstSetLow8<1>, 255, unsigned char, 0, false, Kernel8gonNeo>,
         Edge::REPEAT, KernelShape::OCTAGON, GainType::EXP, 6.0f, 2.5f},
        {16, 2, 1, 2, 5, 2.2, &blurSoA<1, ChannelInstSetLow16<1>, 32768, unsigned short, 0, false, Kernel6gonNeo>,
         Edge::EXPAND, KernelShape::HEXAGON, GainType::GAMMA, 4.33203125f, 2.19921875f},
        {32, 4, 4, 4, 3.5, 1.5, &blurSoA<1, ChannelInstSetLow32<1>, 1, float, 0, false, Kernel16gonNeo>,
         Edge::MIRROR, KernelShape::GON16, GainType::GLOW, 3.5f, 1.5f},
        {8, 5, 3, 3, 4, 3, &blurSoA<1, ChannelInstSetLow8<1>, 255, unsigned char, 0, false, Kernel12gonNeo>,
         Edge::TILE, KernelShape::GON12, GainType::GLOW_SHINE_ONLY, 4.0f, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << " bits, edge " << c.edge << " shape " << c.shape);
        const Image in = randomImage(23, 17, c.depth, 5);
        const ParamValues v = values(c.radius, c.edge, c.shape, c.gainType, c.gain);
        RenderOptions smart;
        smart.path = RenderPath::Smart;
        const RenderResult s = ae().render(in, v, smart);
        ASSERT_EQ(s.err, PF_Err_NONE);
        expectClean(s);
        const int g = c.e == Edge::EXPAND ? kvx::frameIntRadius(c.pixelRadius) : 0;
        const Image d = directBlur(c.direct, in, 23 + 2 * g, 17 + 2 * g, c.pixelRadius, c.e, c.t, c.pixelGain, c.k,
                                   Procision::LOW);
        EXPECT_TRUE(sameImage(s.output, d));
        RenderOptions plain;
        plain.path = RenderPath::Plain;
        if (c.depth != 32) {
            const RenderResult p = ae().render(in, v, plain);
            ASSERT_EQ(p.err, PF_Err_NONE);
            expectClean(p);
            EXPECT_TRUE(sameImage(p.output, s.output));
        }
        const RenderResult pr = premiere().render(swapOrder(in), v, plain);
        ASSERT_EQ(pr.err, PF_Err_NONE);
        expectClean(pr);
        EXPECT_TRUE(sameImage(swapOrder(pr.output), s.output));
        // Bottom-up buffers: the blur sees both images upside down alike. The same image for the
        // symmetric kernels; the hexagon's squeeze about its centre row is not symmetric under a
        // flip, so there the result is the flipped render of the flipped frame.
        plain.bottomUp = true;
        const RenderResult bu = premiere().render(swapOrder(in), v, plain);
        ASSERT_EQ(bu.err, PF_Err_NONE);
        expectClean(bu);
        if (c.k != KernelShape::HEXAGON) {
            EXPECT_TRUE(sameImage(bu.output, pr.output));
        }
        plain.bottomUp = false;
        const RenderResult flipped = premiere().render(flipRows(swapOrder(in)), v, plain);
        EXPECT_TRUE(sameImage(bu.output, flipRows(flipped.output)));
    }
}

// The accuracy levels: "Normal" picks the low level below growth 64 and gain 5.5, else the
// middle one; "Legacy(deprecated)" ramps the gain in with the radius.
TEST(Render, AccuracyChoosesTheChannelSet) {
    struct Case {
        double radius, gain;
        int accuracy;
        BlurFn direct;
        float pixelGain;
        Procision p;
    };
    const BlurFn low = &blurSoA<1, ChannelInstSetLow8<1>, 255, unsigned char, 0, false, Kernel8gonNeo>;
    const BlurFn mid = &blurSoA<1, ChannelInstSetMid8<1>, 255, unsigned char, 0, false, Kernel8gonNeo>;
    const BlurFn hig = &blurSoA<1, ChannelInstSetHig8<1>, 255, unsigned char, 0, false, Kernel8gonNeo>;
    const Case cases[] = {
        {63, 5.49609375, 1, low, 5.49609375f, Procision::LOW},
        {63.5, 5.49609375, 1, mid, 5.49609375f, Procision::MID},  // growth 64
        {63, 5.5, 1, mid, 5.5f, Procision::MID},
        {20, 3, 2, hig, 3.0f, Procision::HIGH},
        {26, 2, 3, hig, 1.0f, Procision::LEGACY},  // (26 - 10) * 2 / 32
    };
    const Image in = randomImage(19, 13, 8, 9);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "r " << c.radius << " gain " << c.gain << " accuracy " << c.accuracy);
        RenderOptions o;
        o.path = RenderPath::Plain;
        const RenderResult r = ae().render(in, values(c.radius, 3, 2, 1, c.gain, c.accuracy), o);
        ASSERT_EQ(r.err, PF_Err_NONE);
        const Image d = directBlur(c.direct, in, 19, 13, static_cast<float>(c.radius), Edge::REPEAT, GainType::EXP,
                                   c.pixelGain, KernelShape::OCTAGON, c.p);
        EXPECT_TRUE(sameImage(r.output, d));
    }
}

// Radius 0 without a glow is the host's plain copy and takes no slot (all are held here); with a
// glow the blur runs, with a gain of at least 2^-10.
TEST(Render, RadiusZeroCopiesWithoutASlot) {
    const Image in = randomImage(16, 9, 16, 3);
    (void)ae();  // set up (global setup fills the thread count) before it is read
    for (auto& m : threadMutex()) m.lock();
    const int idle = nowIdleThreads.load();
    for (int edge = 1; edge <= 6; ++edge) {
        for (int type : {1, 2}) {
            for (RenderPath path : {RenderPath::Plain, RenderPath::Smart}) {
                RenderOptions o;
                o.path = path;
                const long copies = ae().ledger().copies;
                const RenderResult r = ae().render(in, values(0, edge, 2, type), o);
                ASSERT_EQ(r.err, PF_Err_NONE);
                expectClean(r);
                EXPECT_TRUE(sameImage(r.output, in)) << edge;
                EXPECT_EQ(ae().ledger().copies, copies + 1);
            }
        }
    }
    EXPECT_EQ(nowIdleThreads.load(), idle);
    for (auto& m : threadMutex()) m.unlock();

    RenderOptions o;
    o.path = RenderPath::Plain;
    const long copies = ae().ledger().copies;
    const RenderResult glow = ae().render(in, values(0, 3, 2, 4, 2, 3), o);  // Glow, Legacy: gain 0
    ASSERT_EQ(glow.err, PF_Err_NONE);
    EXPECT_EQ(ae().ledger().copies, copies);
    const Image d = directBlur(&blurSoA<1, ChannelInstSetHig16<1>, 32768, unsigned short, 0, false, Kernel8gonNeo>,
                               in, 16, 9, 0.0f, Edge::REPEAT, GainType::GLOW, 0.0009765625f, KernelShape::OCTAGON,
                               Procision::LEGACY);
    EXPECT_TRUE(sameImage(glow.output, d));
}

// Host failures: the error each returns, the message and flag of a missing suite, and suites,
// handles and check-outs balanced on every path.
TEST(HostFailures, ErrorsAndBalance) {
    struct Case {
        const char* what;
        App app;
        RenderPath path;
        Faults f;
        PF_Err err;
        bool missingSuiteMessage;
        double radius = 5;
    };
    auto refuse = [](const char* name) {
        Faults f;
        f.refuseSuites = {name};
        return f;
    };
    auto with = [](auto set) {
        Faults f;
        set(f);
        return f;
    };
    const PF_Err E = PF_Err_BAD_CALLBACK_PARAM;  // what the host's failing callbacks return
    const App AE = App::AfterEffects;
    const RenderPath P = RenderPath::Plain, S = RenderPath::Smart;
    const Case cases[] = {
        {"handle suite", AE, S, refuse("PF Handle Suite"), 13, true},
        {"world suite", AE, S, refuse("PF World Suite"), 13, true},
        {"pixel format suite", App::Premiere, P, refuse("PF Pixel Format Suite"), 13, true},
        {"null handle", AE, S, with([](Faults& f) { f.nullHandle = true; }), 4, false},
        // Pre-render returns early without checking the layer out, so the render's check-in of
        // layer 0 gets the host's refusal, which is what it returns.
        {"null lock", AE, S, with([](Faults& f) { f.nullLock = true; }), E, false},
        {"checkout_param", AE, S, with([](Faults& f) { f.failCheckoutParam = 3; }), E, false},
        {"checkout_layer", AE, S, with([](Faults& f) { f.failCheckoutLayer = true; }), E, false},
        {"checkout_layer_pixels", AE, S, with([](Faults& f) { f.failCheckoutLayerPixels = true; }), E, false},
        {"checkout_output", AE, S, with([](Faults& f) { f.failCheckoutOutput = true; }), E, false},
        {"checkin", AE, S, with([](Faults& f) { f.failCheckin = true; }), E, false},
        {"copy", AE, P, with([](Faults& f) { f.failCopy = true; }), E, false, 0},
    };
    const Image in = randomImage(12, 10, 8, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host& h = c.app == AE ? ae() : premiere();
        RenderOptions o;
        o.path = c.path;
        o.faults = c.f;
        const Image src = c.app == AE ? in : swapOrder(in);
        const RenderResult r = h.render(src, values(c.radius, 3, 2), o);
        EXPECT_EQ(r.err, c.err);
        expectClean(r);
        EXPECT_TRUE(h.ledger().balanced());
        if (c.missingSuiteMessage) {
            EXPECT_EQ(r.message, "Not able to acquire AEFX Suite.");
            EXPECT_TRUE(r.displayError);
        }
        if ((c.err != 0 && !c.f.failCheckin) || c.f.nullLock) {
            EXPECT_TRUE(r.outputUntouched);
        }
    }
}

TEST(HostFailures, SetupCommands) {
    {  // Premiere Pro without its pixel format suite cannot declare its formats.
        Host h(&EntryPointFunc, {App::Premiere, "en_US"});
        Faults f;
        f.refuseSuites = {"PF Pixel Format Suite"};
        EXPECT_EQ(h.globalSetup(f), 13);
        EXPECT_EQ(h.lastMessage(), "Not able to acquire AEFX Suite.");
        EXPECT_TRUE(h.lastDisplayError());
        EXPECT_TRUE(h.ledger().balanced());
    }
    {  // A missing App Suite is no error: English labels, message and flag cleared.
        Host h(&EntryPointFunc, {App::AfterEffects, "ja_JP"});
        ASSERT_EQ(h.globalSetup(), 0);
        Faults f;
        f.refuseSuites = {"PF AE App Suite"};
        EXPECT_EQ(h.paramsSetup(f), 0);
        EXPECT_EQ(h.lastMessage(), "");
        EXPECT_FALSE(h.lastDisplayError());
        ASSERT_EQ(h.params().size(), 6u);
        EXPECT_EQ(h.params()[0].name, "Radius");
    }
    {  // add_param failing: its error, nothing further declared, num_params not set.
        Host h(&EntryPointFunc, {App::AfterEffects, "en_US"});
        ASSERT_EQ(h.globalSetup(), 0);
        Faults f;
        f.failAddParam = 3;
        EXPECT_EQ(h.paramsSetup(f), f.error);
        EXPECT_EQ(h.params().size(), 2u);
        EXPECT_EQ(h.numParams(), 0);
    }
    EXPECT_EQ(ae().sendPlainCommand(PF_Cmd_USER_CHANGED_PARAM), 0);
    EXPECT_EQ(ae().sendPlainCommand(PF_Cmd_UPDATE_PARAMS_UI), 0);
}

// Worlds that cannot hold what the blur writes, or a format that was not declared: a host error
// before anything is written.
TEST(HostFailures, WorldsThatDoNotFit) {
    struct Case {
        const char* what;
        App app;
        int edge;
        RenderOptions o;
    };
    auto opt = [](auto set) {
        RenderOptions o;
        o.path = RenderPath::Plain;
        set(o);
        return o;
    };
    const Case cases[] = {
        {"output one column short", App::AfterEffects, 2, opt([](RenderOptions& o) { o.outWidthDelta = -1; })},
        {"output one row short", App::AfterEffects, 3, opt([](RenderOptions& o) { o.outHeightDelta = -1; })},
        {"input row bytes below its width", App::AfterEffects, 3,
         opt([](RenderOptions& o) { o.inRowBytesOverride = 11 * 4; })},
        {"input row bytes not whole samples", App::Premiere, 3,
         opt([](RenderOptions& o) { o.inRowBytesOverride = 12 * 8 + 1; })},
        {"null input data", App::AfterEffects, 3, opt([](RenderOptions& o) { o.nullInputData = true; })},
        {"null output data", App::AfterEffects, 2, opt([](RenderOptions& o) { o.nullOutputData = true; })},
        {"undeclared format", App::Premiere, 3, opt([](RenderOptions& o) { o.pixelFormat = 0x62677261; })},
        // Rows of 97 bytes put the data at an odd address; the stated 96 would hold the pixels.
        {"input samples not aligned", App::Premiere, 3,
         opt([](RenderOptions& o) { o.inRowPad = 1; o.inRowBytesOverride = 12 * 8; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host& h = c.app == App::AfterEffects ? ae() : premiere();
        const Image in = randomImage(12, 10, c.app == App::AfterEffects ? 8 : 16, 2);
        const RenderResult r = h.render(in, values(4, c.edge, 2), c.o);
        EXPECT_EQ(r.err, orvane::kErrBadWorld);
        expectClean(r);
        EXPECT_TRUE(r.outputUntouched);
    }
}

// Values outside the declared ranges and choices never reach the render's assertions.
TEST(HostFailures, ValuesOutsideTheirRanges) {
    const Image in = randomImage(12, 10, 8, 2);
    const ParamValues ok = values(4, 3, 2);
    std::vector<ParamValues> bad;
    for (int32_t v : {-1, 655360001}) bad.push_back(ok), bad.back().radius = v;
    for (int32_t v : {-1, 3276801}) bad.push_back(ok), bad.back().gain = v;
    for (int32_t v : {0, 5}) bad.push_back(ok), bad.back().gainType = v;
    for (int32_t v : {0, 7}) bad.push_back(ok), bad.back().edge = v;
    for (int32_t v : {0, 5}) bad.push_back(ok), bad.back().shape = v;
    for (int32_t v : {0, 4}) bad.push_back(ok), bad.back().accuracy = v;
    for (const ParamValues& v : bad) {
        for (RenderPath path : {RenderPath::Plain, RenderPath::Smart}) {
            RenderOptions o;
            o.path = path;
            const RenderResult r = ae().render(in, v, o);
            EXPECT_EQ(r.err, orvane::kErrBadParamValue);
            expectClean(r);
            EXPECT_TRUE(r.outputUntouched);
            EXPECT_TRUE(ae().ledger().balanced());
        }
    }
    EXPECT_TRUE(allSlotsFree());
}

TEST(UnionLRect, ThreeCases) {
    struct Case {
        PF_LRect src, dst, expected;
    };
    const Case cases[] = {
        {{1, 2, 1, 5}, {3, 3, 3, 3}, {1, 2, 1, 5}},       // empty destination takes even an empty source
        {{0, 0, 4, 4}, {5, 6, 9, 8}, {0, 0, 9, 8}},       // disjoint: the bounding box
        {{7, 7, 7, 9}, {0, 0, 2, 2}, {0, 0, 2, 2}},       // empty source: unchanged
        {{-3, 1, 2, 2}, {0, -1, 1, 5}, {-3, -1, 2, 5}},
    };
    for (const Case& c : cases) {
        PF_LRect d = c.dst;
        UnionLRect(&c.src, &d);
        EXPECT_EQ(d.left, c.expected.left);
        EXPECT_EQ(d.top, c.expected.top);
        EXPECT_EQ(d.right, c.expected.right);
        EXPECT_EQ(d.bottom, c.expected.bottom);
    }
}

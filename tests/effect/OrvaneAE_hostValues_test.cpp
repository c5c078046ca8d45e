// Host values at the ends of what the records can carry, through our host and the entry: worlds
// without rows or columns, and downsample factors and radii whose products leave every range.
// Each gives a render or a host error, never an abort or undefined behaviour (the sanitizer
// build runs these tables too).
#include <algorithm>

#include "effect/EffectErrors.h"
#include "effect/OrvaneAE.h"
#include "tests/effect/EffectHarness.h"

using namespace fxtest;
using namespace ohost;

namespace {

Host& hostFor(App app) {
    static Host* hosts[2] = {};
    Host*& h = hosts[app == App::Premiere];
    if (h == nullptr) {
        h = new Host(&EntryPointFunc, HostConfig{app, "en_US"});
        EXPECT_EQ(h->setUp(), PF_Err_NONE);
    }
    return *h;
}

bool allZero(const Image& im) {
    return std::all_of(im.data.begin(), im.data.end(), [](uint8_t b) { return b == 0; });
}

}  // namespace

// Every host, path, depth, edge, gain type and shape on an input without columns, without rows
// or without either, at radius 5 and (for the glows, which blur even then) radius 0. An output
// without pixels is an empty render; only the plain path's Expand grows an empty layer (smart
// pre-render does not grow an empty rectangle), and that output is the blur of nothing:
// transparent black.
TEST(EmptyWorlds, EmptyRenderTransparentOrHostError) {
    struct Route {
        App app;
        RenderPath path;
        int depth;
    };
    const Route routes[] = {
        {App::AfterEffects, RenderPath::Plain, 8},  {App::AfterEffects, RenderPath::Plain, 16},
        {App::AfterEffects, RenderPath::Smart, 8},  {App::AfterEffects, RenderPath::Smart, 16},
        {App::AfterEffects, RenderPath::Smart, 32}, {App::Premiere, RenderPath::Plain, 8},
        {App::Premiere, RenderPath::Plain, 16},     {App::Premiere, RenderPath::Plain, 32},
    };
    const int sizes[][2] = {{0, 7}, {7, 0}, {0, 0}};
    int grown = 0;
    for (const Route& route : routes) {
        Host& host = hostFor(route.app);
        for (const auto& size : sizes) {
            const Image in(size[0], size[1], route.depth);
            for (int edge = 1; edge <= 6; ++edge) {
                for (int gainType = 1; gainType <= 4; ++gainType) {
                    for (int shape = 1; shape <= 4; ++shape) {
                        for (double radius : {5.0, 0.0}) {
                            SCOPED_TRACE(testing::Message()
                                         << (route.app == App::Premiere ? "Premiere" : "AE") << ' '
                                         << (route.path == RenderPath::Smart ? "smart" : "plain") << ' '
                                         << route.depth << " bits " << size[0] << 'x' << size[1] << " edge " << edge
                                         << " gain type " << gainType << " shape " << shape << " r " << radius);
                            ParamValues v;
                            v.radius = fixed(radius);
                            v.edge = edge;
                            v.gainType = gainType;
                            v.shape = shape;
                            RenderOptions o;
                            o.path = route.path;
                            const RenderResult r = host.render(in, v, o);
                            ASSERT_EQ(r.err, PF_Err_NONE);
                            expectClean(r);
                            const int g = radius == 0 ? 0 : 5;  // the hexagon's 4.33 rounds up to 5 too
                            const bool grows = route.path == RenderPath::Plain && edge == 2 && g > 0;
                            EXPECT_EQ(r.output.width, size[0] + (grows ? 2 * g : 0));
                            EXPECT_EQ(r.output.height, size[1] + (grows ? 2 * g : 0));
                            EXPECT_TRUE(allZero(r.output));
                            grown += grows;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(grown, 0);

    // An output without columns or rows for a layer with pixels is a world too small for what
    // the blur writes (or, at radius 0, for the host's copy): a host error, nothing written.
    for (const Route& route : routes) {
        Host& host = hostFor(route.app);
        const Image in = randomImage(7, 5, route.depth, 1);
        for (int edge : {2, 3}) {
            for (double radius : {5.0, 0.0}) {
                for (bool noColumns : {true, false}) {
                    SCOPED_TRACE(testing::Message() << (route.app == App::Premiere ? "Premiere" : "AE") << ' '
                                                    << (route.path == RenderPath::Smart ? "smart" : "plain") << ' '
                                                    << route.depth << " bits, edge " << edge << " r " << radius
                                                    << (noColumns ? ", no columns" : ", no rows"));
                    ParamValues v;
                    v.radius = fixed(radius);
                    v.edge = edge;
                    RenderOptions o;
                    o.path = route.path;
                    const int g = edge == 2 ? static_cast<int>(radius) : 0;
                    (noColumns ? o.outWidthDelta : o.outHeightDelta) = -((noColumns ? 7 : 5) + 2 * g);
                    const RenderResult r = host.render(in, v, o);
                    EXPECT_EQ(r.err, PF_Err_BAD_CALLBACK_PARAM);
                    expectClean(r);
                    EXPECT_EQ(r.output.data.size(), 0u);
                }
            }
        }
    }
    EXPECT_TRUE(allSlotsFree());
}

// Downsample factors over the records' whole ranges, with radii up to the top of "Radius": the
// radius at the current resolution must come out between 0 and that top, else frame setup and
// smart pre-render refuse the factor before the host makes an output. A numerator of 0 or a
// radius that rounds to 0 copies; a radius in range renders as the same radius at a plain factor.
TEST(HostValues, DownsampleFactorsAndRadii) {
    enum Outcome { Refused, Copy, AsHalf, AsDouble };
    struct Case {
        int32_t num;
        uint32_t den;
        double radius;
        Outcome outcome;
    };
    const Case cases[] = {
        {1000, 1, 10000, Refused},                // 10^7 pixels: beyond every int the radius passes through
        {27, 1, 10000, Refused},                  // 270000 pixels: more than the blur is made for
        {2, 1, 5000.5, Refused},                  // just over the top
        {1, 0, 5, Refused},                       // no factor
        {0, 0, 5, Refused},
        {-1, 1, 5, Refused},                      // a negative radius
        {INT32_MIN, 1, 10000, Refused},
        {INT32_MAX, 1, 10000, Refused},
        {0, 1, 5, Copy},                          // radius 0
        {-1, 1, 0, Copy},
        {1, UINT32_MAX, 10000, Copy},             // 2.3e-6 pixels round to 0
        {INT32_MAX, UINT32_MAX, 10, AsHalf},      // 5 pixels, as radius 10 at 1/2
        {2, 1, 3, AsDouble},                      // 6 pixels, as radius 6 at 1/1
    };
    Host& host = hostFor(App::AfterEffects);
    const Image in = randomImage(9, 7, 8, 11);
    for (const Case& c : cases) {
        for (RenderPath path : {RenderPath::Plain, RenderPath::Smart}) {
            for (int edge : {2, 3}) {
                SCOPED_TRACE(testing::Message() << c.num << '/' << c.den << " r " << c.radius << " edge " << edge
                                                << (path == RenderPath::Smart ? " smart" : " plain"));
                ParamValues v;
                v.radius = fixed(c.radius);
                v.edge = edge;
                v.shape = 2;
                RenderOptions o;
                o.path = path;
                o.downsampleNum = c.num;
                o.downsampleDen = c.den;
                const RenderResult r = host.render(in, v, o);
                expectClean(r);
                if (c.outcome == Refused) {
                    EXPECT_EQ(r.err, orvane::kErrBadScale);
                    EXPECT_EQ(r.output.width, 0);  // refused before the host made an output
                    continue;
                }
                ASSERT_EQ(r.err, PF_Err_NONE);
                if (c.outcome == Copy) {
                    EXPECT_TRUE(sameImage(r.output, in));
                    continue;
                }
                RenderOptions plainFactor = o;
                plainFactor.downsampleNum = 1;
                plainFactor.downsampleDen = c.outcome == AsHalf ? 2 : 1;
                ParamValues same = v;
                same.radius = fixed(c.outcome == AsHalf ? c.radius : 2 * c.radius);
                const RenderResult want = host.render(in, same, plainFactor);
                ASSERT_EQ(want.err, PF_Err_NONE);
                EXPECT_TRUE(sameImage(r.output, want.output));
                EXPECT_EQ(r.originX, want.originX);
            }
        }
    }
    EXPECT_TRUE(allSlotsFree());
}

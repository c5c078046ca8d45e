// The host's checks change nothing the effect does: the same frames give the same pixels, origin
// and result with checks on and off, through both render calls, on both hosts and paths.
#include "effect/OrvaneAE.h"
#include "tests/effect/EffectHarness.h"

using namespace fxtest;
using namespace ohost;

TEST(HostChecks, SamePixelsOnAndOff) {
    struct Case {
        App app;
        RenderPath path;
        int depth, edge, shape, gainType;
        double radius;
    };
    const Case cases[] = {
        {App::AfterEffects, RenderPath::Smart, 8, 3, 2, 1, 6},     // Repeat, octagon
        {App::AfterEffects, RenderPath::Smart, 8, 1, 2, 1, 0},     // radius 0: the host's copy
        {App::AfterEffects, RenderPath::Plain, 16, 2, 1, 2, 4},    // Expand, hexagon, Gamma
        {App::AfterEffects, RenderPath::Smart, 32, 4, 4, 4, 3},    // Mirror, 16-gon, Glow
        {App::Premiere, RenderPath::Plain, 8, 6, 3, 3, 5},         // None, 12-gon, Glow(Shine Only)
        {App::Premiere, RenderPath::Plain, 32, 5, 1, 1, 2.5},      // Tile, hexagon
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.app == App::Premiere ? "Premiere" : "AE") << ' '
                                        << (c.path == RenderPath::Smart ? "smart" : "plain") << ' ' << c.depth
                                        << " bits, edge " << c.edge << " shape " << c.shape);
        Host on(&EntryPointFunc, HostConfig{c.app, "en_US", true});
        Host off(&EntryPointFunc, HostConfig{c.app, "en_US", false});
        ASSERT_EQ(on.setUp(), PF_Err_NONE);
        ASSERT_EQ(off.setUp(), PF_Err_NONE);
        ParamValues v;
        v.radius = fixed(c.radius);
        v.edge = c.edge;
        v.shape = c.shape;
        v.gainType = c.gainType;
        RenderOptions o;
        o.path = c.path;
        const Image in = randomImage(21, 13, c.depth, 3);
        const RenderResult want = on.render(in, v, o);
        ASSERT_EQ(want.err, PF_Err_NONE);
        expectClean(want);

        const RenderResult image = off.render(in, v, o);
        ASSERT_EQ(image.err, PF_Err_NONE);
        EXPECT_TRUE(sameImage(image.output, want.output));
        EXPECT_EQ(image.originX, want.originX);
        EXPECT_EQ(image.originY, want.originY);

        // A view over rows padded by 12 bytes, through both hosts.
        std::vector<uint8_t> padded((in.rowBytes() + 12) * in.height, 0x5A);
        for (int y = 0; y < in.height; ++y)
            std::memcpy(&padded[(in.rowBytes() + 12) * y], in.row(y), in.rowBytes());
        const ImageView view{padded.data(), in.width, in.height, in.depth, in.rowBytes() + 12};
        for (Host* h : {&on, &off}) {
            const RenderedFrame f = h->render(view, v, o);
            ASSERT_EQ(f.result.err, PF_Err_NONE);
            EXPECT_EQ(f.result.originX, want.originX);
            EXPECT_EQ(f.output.width, want.output.width);
            EXPECT_EQ(f.output.height, want.output.height);
            EXPECT_EQ(std::vector<uint8_t>(f.output.data.begin(), f.output.data.end()), want.output.data);
        }
    }
}

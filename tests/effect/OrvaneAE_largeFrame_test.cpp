// Frames whose rows lie gigabytes apart, through our host and the entry: the host places both
// worlds in sparse mappings and pads every row to about 1.1e9 bytes, so the last rows start past
// 2^31 bytes while only the touched pages cost memory. The pixels must be those of the same
// frame in tightly packed worlds, with every guard intact.
#include "effect/OrvaneAE.h"
#include "tests/effect/EffectHarness.h"

using namespace fxtest;
using namespace ohost;

TEST(LargeFrame, RowOffsetsBeyond2GiB) {
    constexpr int kWidth = 16, kHeight = 3;
    constexpr int kRowPad = 1100000000;
    static_assert(int64_t{kHeight - 1} * kRowPad > (int64_t{1} << 31), "the last row must start past 2^31 bytes");
    struct Case {
        const char* what;
        App app;
        RenderPath path;
        int depth;
        int edge, shape;
        double radius;
        bool bottomUp;
    };
    const Case cases[] = {
        {"After Effects, smart, 8 bits, Repeat", App::AfterEffects, RenderPath::Smart, 8, 3, 2, 2.5, false},
        {"After Effects, smart, 8 bits, Expand", App::AfterEffects, RenderPath::Smart, 8, 2, 2, 1, false},
        {"After Effects, plain, 16 bits, Mirror hexagon", App::AfterEffects, RenderPath::Plain, 16, 4, 1, 3, false},
        {"After Effects, smart, float, Tile 16-gon", App::AfterEffects, RenderPath::Smart, 32, 5, 4, 2, false},
        {"Premiere Pro, 16 bits, bottom-up, 12-gon", App::Premiere, RenderPath::Plain, 16, 3, 3, 2, true},
        {"Premiere Pro, float, bottom-up, None", App::Premiere, RenderPath::Plain, 32, 6, 2, 1.5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host host(&EntryPointFunc, HostConfig{c.app, "en_US"});
        ASSERT_EQ(host.setUp(), PF_Err_NONE);
        ParamValues v;
        v.radius = fixed(c.radius);
        v.edge = c.edge;
        v.shape = c.shape;
        const Image in = randomImage(kWidth, kHeight, c.depth, 17);

        RenderOptions packed;
        packed.path = c.path;
        packed.bottomUp = c.bottomUp;
        const RenderResult want = host.render(in, v, packed);
        ASSERT_EQ(want.err, PF_Err_NONE);

        RenderOptions sparse = packed;
        sparse.sparseWorlds = true;
        sparse.inRowPad = kRowPad;
        sparse.outRowPad = kRowPad;
        const RenderResult got = host.render(in, v, sparse);
        ASSERT_EQ(got.err, PF_Err_NONE);
        expectClean(got);
        EXPECT_EQ(got.originX, want.originX);
        EXPECT_TRUE(sameImage(got.output, want.output));
        EXPECT_TRUE(host.ledger().balanced());
    }
}

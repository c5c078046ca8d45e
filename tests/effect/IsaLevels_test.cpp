// The instruction-set levels: the level follows the processor's features and the operating
// system's register state on any vendor, the cap lowers it, and every level the processor has
// renders every frame to the same bytes.
#include "effect/OrvaneAE.h"
#include "effect/blurHub.h"
#include "tests/effect/EffectHarness.h"

using namespace fxtest;
using namespace ohost;
using imgprim::IsaLevel;

TEST(FeatureWord, LevelFromFeaturesAndRegisterState) {
    using namespace imgprim;
    const uint64_t v2 = kSSE2 | kSSE3 | kSSSE3 | kSSE41 | kSSE42 | kPOPCNT | kCX16 | kLAHF;
    const uint64_t v3 = v2 | kAVX | kAVX2 | kBMI1 | kBMI2 | kFMA | kF16C | kLZCNT | kMOVBE | kOSYMM;
    const uint64_t v4 = v3 | kAVX512F | kAVX512BW | kAVX512CD | kAVX512DQ | kAVX512VL | kOSZMM;
    struct Case {
        uint64_t word;
        IsaLevel level;
    };
    const Case cases[] = {
        {kSSE2, IsaLevel::Baseline},
        {v2 & ~kPOPCNT, IsaLevel::Baseline},
        {v2, IsaLevel::V2},
        {v3 & ~kOSYMM, IsaLevel::V2},  // AVX2 present but the system does not save YMM state
        {v3 & ~kFMA, IsaLevel::V2},
        {v3, IsaLevel::V3},
        {v4 & ~kOSZMM, IsaLevel::V3},  // AVX-512 present but ZMM state not enabled
        {v4 & ~kAVX512VL, IsaLevel::V3},
        {v4, IsaLevel::V4},
    };
    for (const Case& c : cases) EXPECT_EQ(isaLevelOf(c.word), c.level) << std::hex << c.word;
    EXPECT_EQ(cpuFeatures(), cpuFeatures());  // filled once
}

TEST(IsaLevels, TheCapLowersTheLevel) {
    const int top = std::min(static_cast<int>(imgprim::cpuIsaLevel()), static_cast<int>(blurSoA_highestLevel()));
    for (int l = 0; l <= 3; ++l) {
        blurSoA_capLevel(static_cast<IsaLevel>(l));
        EXPECT_EQ(static_cast<int>(blurSoA_level()), std::min(l, top));
    }
    blurSoA_capLevel(IsaLevel::V4);
}

// Every level this processor has gives byte-identical frames (levels it lacks are not run).
TEST(IsaLevels, EveryAvailableLevelRendersTheSameBytes) {
    Host ae(&EntryPointFunc, {App::AfterEffects, "en_US"});
    Host premiere(&EntryPointFunc, {App::Premiere, "en_US"});
    ASSERT_EQ(ae.setUp(), 0);
    ASSERT_EQ(premiere.setUp(), 0);
    struct Case {
        bool pr;
        int depth;
        double radius;
        int gainType, edge, shape, accuracy;
        double gain;
    };
    const Case cases[] = {
        {false, 8, 7.5, 2, 3, 2, 1, 2.2},  {false, 8, 12, 1, 2, 1, 2, 3.0},  {false, 16, 5.25, 2, 4, 3, 1, 2.5},
        {false, 16, 9, 4, 5, 4, 3, 1.5},   {false, 32, 6, 2, 6, 1, 1, 1.8},  {false, 32, 4.5, 3, 1, 2, 2, 4.0},
        {true, 8, 66, 1, 3, 2, 1, 2.5},    {true, 32, 3, 1, 2, 4, 2, 2.5},   {false, 8, 10, 2, 1, 3, 1, 5.5},
    };
    const int cpu = std::min(static_cast<int>(imgprim::cpuIsaLevel()), static_cast<int>(blurSoA_highestLevel()));
    RecordProperty("levels", cpu + 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << " bits r " << c.radius << " shape " << c.shape);
        const Image in = randomImage(41, 29, c.depth, 21);
        ParamValues v;
        v.radius = fixed(c.radius);
        v.gainType = c.gainType;
        v.edge = c.edge;
        v.shape = c.shape;
        v.accuracy = c.accuracy;
        v.gain = fixed(c.gain);
        Host& h = c.pr ? premiere : ae;
        Image first;
        for (int l = 0; l <= cpu; ++l) {
            blurSoA_capLevel(static_cast<IsaLevel>(l));
            const RenderResult r = h.render(c.pr ? swapOrder(in) : in, v);
            ASSERT_EQ(r.err, 0);
            if (l == 0)
                first = r.output;
            else
                EXPECT_TRUE(sameImage(r.output, first)) << imgprim::isaLevelName(static_cast<IsaLevel>(l));
        }
    }
    blurSoA_capLevel(IsaLevel::V4);
}

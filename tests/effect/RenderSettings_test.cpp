// Raw parameter values to blur settings: the pixel radius and its rounded-up value, the popup
// mappings and the corrected gain, with the worked values they must give.
#include <gtest/gtest.h>

#include "effect/RenderSettings.h"

using namespace orvane;

TEST(PixelRadius, WorkedValues) {
    struct Case {
        int32_t radius;  // 16.16
        int32_t shape;
        PF_RationalScale down;
        float pixels;
        int grow;
    };
    const Case cases[] = {
        {10 << 16, 2, {1, 1}, 10.0f, 10},
        {10 << 16, 2, {1, 2}, 5.0f, 5},
        {10 << 16, 1, {1, 1}, 8.66015625f, 9},    // the hexagon scales by sqrt(3)/2 in float
        {10 << 16, 1, {1, 2}, 4.33203125f, 5},    // hexagon at half resolution
        {127, 2, {1, 1}, 0.0f, 0},                // below 1/512 pixel rounds to 0
        {129, 2, {1, 1}, 0.00390625f, 1},         // just above it: one pixel of growth
        {655360000, 4, {1, 1}, 10000.0f, 10000},  // the largest radius
        {655360000, 4, {5, 5}, 10000.0f, 10000},  // a product that would overflow 32 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        EXPECT_EQ(pixelRadius(c.radius, c.shape, c.down), std::optional<float>(c.pixels));
        EXPECT_EQ(growOf(c.pixels), c.grow);
    }
    EXPECT_EQ(hexagonFactor(1), 0.8660253882408142f);
}

TEST(PopupMappings, EveryChoice) {
    const Edge edges[] = {Edge::EXPAND, Edge::EXPAND, Edge::REPEAT, Edge::MIRROR, Edge::TILE, Edge::NONE};
    for (int p = 1; p <= 6; ++p) EXPECT_EQ(edgeFromPopup(p, false), edges[p - 1]) << p;
    EXPECT_EQ(edgeFromPopup(1, true), Edge::REPEAT);  // "Auto" on a solid layer
    const GainType types[] = {GainType::EXP, GainType::GAMMA, GainType::GLOW_SHINE_ONLY, GainType::GLOW};
    for (int p = 1; p <= 4; ++p) EXPECT_EQ(gainTypeFromPopup(p), types[p - 1]) << p;
}

TEST(PopupMappingsDeathTest, ChoicesOutsideThePopupsStop) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(edgeFromPopup(7, false), "\\(false\\)");
    EXPECT_DEATH(edgeFromPopup(0, false), "\\(false\\)");
    EXPECT_DEATH(gainTypeFromPopup(5), "\\(false\\)");
}

TEST(GainValCollection, WorkedValues) {
    struct Case {
        float gain, radius;
        GainType type;
        Procision p;
        float expected;
    };
    const float g23 = 150732.0f / 65536.0f;  // 2.29998779296875, off the 1/256 grid
    const Case cases[] = {
        {g23, 5, GainType::EXP, Procision::AUTO, 2.30078125f},
        {g23, 5, GainType::GAMMA, Procision::HIGH, 2.30078125f},
        {2, 26, GainType::EXP, Procision::LEGACY, 1.0f},  // (26 - 10) * 2 / 32
        {2, 10, GainType::EXP, Procision::LEGACY, 0.0f},
        {2, 42, GainType::EXP, Procision::LEGACY, 2.0f},
        {g23, 42, GainType::EXP, Procision::LEGACY, g23},  // the full gain, not quantised
        {g23, 42, GainType::GAMMA, Procision::LEGACY, 2.30078125f},
        {3, 10, GainType::GAMMA, Procision::LEGACY, 1.0f},
        {3, 26, GainType::GAMMA, Procision::LEGACY, 2.0f},  // (16 * 2 / 32) + 1
        {2, 3, GainType::GLOW, Procision::LEGACY, 0.0f},
        {2, 35, GainType::GLOW_SHINE_ONLY, Procision::LEGACY, 1.0f},  // (35 - 3) * 2 / 64
        {2, 67, GainType::GLOW, Procision::LEGACY, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gain << " r " << c.radius << " type " << (int)c.type);
        EXPECT_EQ(gainValCollection<float>(c.gain, c.radius, c.type, c.p), c.expected);
    }
}

// Files' RGBA to the hosts' layouts and back, and the 16-bit rescaling between the files' white
// (65535) and the hosts' (32768).
#include <gtest/gtest.h>

#include <cstring>

#include "cli/PixelLayout.h"

namespace {

TEST(PixelLayout, SixteenBitScalingIsExactAtBlackAndWhiteAndKeepsEveryHostValue) {
    EXPECT_EQ(ocli::fileToHost16(0), 0);
    EXPECT_EQ(ocli::fileToHost16(65535), 32768);
    EXPECT_EQ(ocli::hostToFile16(0), 0);
    EXPECT_EQ(ocli::hostToFile16(32768), 65535);
    EXPECT_EQ(ocli::hostToFile16(40000), 65535);  // above the host's white
    EXPECT_EQ(ocli::hostToFile16(65535), 65535);
    // Nearest, not truncated: 1 in the host is 1.99997 in the file.
    EXPECT_EQ(ocli::hostToFile16(1), 2);
    EXPECT_EQ(ocli::fileToHost16(2), 1);
    // A host frame survives the trip through a file unchanged, and the mapping never goes back.
    for (int v = 0; v <= 32768; ++v) {
        const uint16_t h = static_cast<uint16_t>(v);
        ASSERT_EQ(ocli::fileToHost16(ocli::hostToFile16(h)), v) << v;
        if (v > 0) {
            ASSERT_GT(ocli::hostToFile16(h), ocli::hostToFile16(static_cast<uint16_t>(v - 1))) << v;
        }
    }
    for (int v = 1; v <= 65535; ++v)
        ASSERT_GE(ocli::fileToHost16(static_cast<uint16_t>(v)), ocli::fileToHost16(static_cast<uint16_t>(v - 1)));
}

TEST(PixelLayout, ChannelOrderPerHost) {
    struct Case {
        ohost::App app;
        int depth;
        std::vector<double> file;  // R G B A
        std::vector<double> host;  // the host's order
    };
    const Case cases[] = {
        {ohost::App::AfterEffects, 8, {1, 2, 3, 4}, {4, 1, 2, 3}},
        {ohost::App::Premiere, 8, {1, 2, 3, 4}, {3, 2, 1, 4}},
        {ohost::App::AfterEffects, 16, {65535, 0, 2, 32769}, {16385, 32768, 0, 1}},
        {ohost::App::Premiere, 32, {0.5, -1, 2.5, 1}, {2.5, -1, 0.5, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.depth) + (c.app == ohost::App::Premiere ? " Premiere" : " AE"));
        ocli::FileImage f(1, 1, c.depth);
        for (int k = 0; k < 4; ++k) {
            if (c.depth == 8) f.data[k] = static_cast<uint8_t>(c.file[k]);
            else if (c.depth == 16) reinterpret_cast<uint16_t*>(f.data.data())[k] = static_cast<uint16_t>(c.file[k]);
            else reinterpret_cast<float*>(f.data.data())[k] = static_cast<float>(c.file[k]);
        }
        const ohost::Image h = ocli::toHostImage(f, c.app);
        ASSERT_EQ(h.depth, c.depth);
        for (int k = 0; k < 4; ++k) {
            double v = c.depth == 8 ? h.data[k]
                       : c.depth == 16 ? reinterpret_cast<const uint16_t*>(h.data.data())[k]
                                       : reinterpret_cast<const float*>(h.data.data())[k];
            EXPECT_EQ(v, c.host[k]) << "host channel " << k;
        }
        if (c.depth != 16) {  // 16-bit loses precision on the way in; the others come back exactly
            EXPECT_TRUE(ocli::toFileImage(h, c.app).data == f.data);
        }
    }
}

}  // namespace

// Files' layouts (grey, grey + alpha, RGB, RGBA) to the hosts' and back, and the 16-bit
// rescaling between the files' white (65535) and the hosts' (32768).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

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
        const ocli::HostFrame h = ocli::toHostImage(f, c.app);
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

template <class T>
ocli::FileImage fileOf(int channels, int depth, std::vector<T> samples) {
    ocli::FileImage f(static_cast<int>(samples.size()) / channels, 1, depth, channels);
    std::memcpy(f.data.data(), samples.data(), f.data.size());
    return f;
}

template <class T>
std::vector<T> samplesOf(const ohost::PixelBuffer& data) {
    std::vector<T> v(data.size() / sizeof(T));
    std::memcpy(v.data(), data.data(), data.size());
    return v;
}

// Grey goes to R, G and B, a missing alpha is the host's white; the way back gives the file's
// layout again, and alpha only when the result needs one.
TEST(PixelLayout, FileLayoutsToTheHostAndBack) {
    using ohost::App;
    struct Case {
        const char* name;
        ocli::FileImage file;
        App app;
        std::vector<uint16_t> host;  // in the host's order, as uint16 for every depth's values
    };
    const Case cases[] = {
        {"grey 8-bit, AE", fileOf<uint8_t>(1, 8, {7, 200}), App::AfterEffects, {255, 7, 7, 7, 255, 200, 200, 200}},
        {"grey+alpha 8-bit, Premiere", fileOf<uint8_t>(2, 8, {7, 9}), App::Premiere, {7, 7, 7, 9}},
        {"RGB 8-bit, AE", fileOf<uint8_t>(3, 8, {1, 2, 3}), App::AfterEffects, {255, 1, 2, 3}},
        {"grey 16-bit, AE", fileOf<uint16_t>(1, 16, {65535}), App::AfterEffects, {32768, 32768, 32768, 32768}},
        {"RGB 16-bit, Premiere", fileOf<uint16_t>(3, 16, {0, 65535, 2}), App::Premiere, {1, 32768, 0, 32768}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ocli::FileTraits traits;
        ocli::FileImage in = c.file;
        in.metadata.icc = "profile";
        const ocli::HostFrame h = ocli::toHostImage(in, c.app, &traits);
        EXPECT_EQ(traits.channels, c.file.channels);
        EXPECT_EQ(traits.metadata.icc, "profile");
        std::vector<uint16_t> got;
        for (std::size_t i = 0; i < h.data.size() / (c.file.depth / 8); ++i)
            got.push_back(c.file.depth == 8 ? h.data[i] : reinterpret_cast<const uint16_t*>(h.data.data())[i]);
        EXPECT_EQ(got, c.host);
        const ocli::FileImage back = ocli::toFileImage(h, c.app, traits);
        EXPECT_EQ(back.channels, c.file.channels);
        EXPECT_EQ(back.metadata.icc, "profile");
        if (c.file.depth == 8) {
            EXPECT_TRUE(back.data == c.file.data);
        }
    }
    // Float: grey through the host and back unchanged.
    const ocli::FileImage grey = fileOf<float>(1, 32, {0.25f, -1.0f, 3.5f});
    ocli::FileTraits traits;
    const ocli::HostFrame h = ocli::toHostImage(grey, App::Premiere, &traits);
    const ocli::FileImage back = ocli::toFileImage(h, App::Premiere, traits);
    EXPECT_EQ(back.channels, 1);
    EXPECT_EQ(samplesOf<float>(back.data), samplesOf<float>(grey.data));
}

TEST(PixelLayout, AlphaIsAddedOnlyWhereTheRenderAddsTransparency) {
    using ohost::App;
    const ocli::HostFrame h{2, 1, 8, {255, 10, 20, 30, 128, 40, 50, 60}};  // AE: A R G B
    struct Case {
        int inputChannels;
        int channels;
        ohost::PixelBuffer samples;
    };
    const Case cases[] = {
        {1, 2, {10, 255, 40, 128}},
        {3, 4, {10, 20, 30, 255, 40, 50, 60, 128}},
        {2, 2, {10, 255, 40, 128}},
        {4, 4, {10, 20, 30, 255, 40, 50, 60, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inputChannels);
        ocli::FileTraits traits;
        traits.channels = c.inputChannels;
        traits.addsTransparency = true;
        const ocli::FileImage f = ocli::toFileImage(h, App::AfterEffects, traits);
        EXPECT_EQ(f.channels, c.channels);
        EXPECT_EQ(f.data, c.samples);
    }
    // A render that cannot make the picture transparent (its edges filled): an input without
    // alpha gets none back, also where the blur left the alpha short of full.
    ocli::FileTraits rgb;
    rgb.channels = 3;
    EXPECT_EQ(ocli::toFileImage(h, App::AfterEffects, rgb).data, (ohost::PixelBuffer{10, 20, 30, 40, 50, 60}));
}

// The output's origin says where the input's pixel (0, 0) landed; the metadata's origin (an
// OpenEXR data window's corner) moves by it, so every pixel keeps its place.
TEST(PixelLayout, TheMetadataOriginMovesWithTheExpansion) {
    ocli::FileTraits traits;
    traits.metadata.originX = 100, traits.metadata.originY = -7;
    const ocli::FileImage f = ocli::toFileImage(ocli::HostFrame{3, 3, 8, ohost::PixelBuffer(36, 0)}, ohost::App::AfterEffects, traits, 12, 5);
    EXPECT_EQ(f.metadata.originX, 88);
    EXPECT_EQ(f.metadata.originY, -12);
}

}  // namespace

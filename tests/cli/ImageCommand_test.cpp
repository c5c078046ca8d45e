// The image files through the real command: the input's channel layout and depth come back
// (alpha added only where the result needs it), grey renders as its RGB copy would, JPEG comes
// back as its codec alone would change it, and inputs that are not regular files are refused at
// once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

#include "CliFixtures.h"
#include "CliRun.h"
#include "ImageSamples.h"

namespace {

using namespace clitest;
using ocli::FileFormat;
using ocli::FileImage;

// Bright spots on a dark ground (opaque unless the layout has alpha, then partly transparent).
FileImage spots(int w, int h, int depth, int channels, unsigned seed) {
    FileImage img(w, h, depth, channels);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    const std::size_t n = static_cast<std::size_t>(w) * h;
    for (std::size_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) {
            const bool alpha = img.hasAlpha() && c == channels - 1;
            const double v = alpha ? (u(rng) < 0.2 ? 0.4 : 1.0) : (u(rng) < 0.05 ? 1.0 : 0.2 * u(rng));
            const std::size_t k = i * channels + c;
            if (depth == 8) img.data[k] = static_cast<uint8_t>(std::lround(v * 255));
            else if (depth == 16) reinterpret_cast<uint16_t*>(img.data.data())[k] = static_cast<uint16_t>(std::lround(v * 65535));
            else reinterpret_cast<float*>(img.data.data())[k] = static_cast<float>(v * 1.5);
        }
    return img;
}

TEST(ImageCommand, TheInputsLayoutAndDepthComeBack) {
    struct Case {
        const char* in;
        int depth, channels;
        const char* edge;
        const char* shape;
        int want;  // the output's channels
    };
    // Auto on a picture without alpha repeats its edges: size and layout kept, also with the
    // regular hexagon, whose edge rows the blur leaves a little short of opaque.
    const Case cases[] = {
        {"grey.png", 8, 1, "repeat", "regular-octagon", 1},
        {"grey-alpha.png", 16, 2, "mirror", "regular-octagon", 2},
        {"rgb.tif", 8, 3, "tile", "regular-octagon", 3},
        {"rgba.exr", 32, 4, "repeat", "regular-octagon", 4},
        {"grey.exr", 32, 1, "repeat", "regular-octagon", 1},
        {"rgb16.tif", 16, 3, "repeat", "regular-octagon", 3},
        {"rgb-auto.png", 8, 3, "auto", "regular-hexagon", 3},
        {"grey-auto.png", 16, 1, "auto", "regular-hexagon", 1},
        {"rgb-auto.tif", 32, 3, "auto", "regular-hexagon", 3},
        {"rgb-auto.exr", 32, 3, "auto", "16-gon", 3},
        {"rgb-auto.jpg", 8, 3, "auto", "regular-hexagon", 3},
        {"rgb-expanded.png", 8, 3, "expand", "regular-octagon", 4},
        {"grey-expanded.tif", 32, 1, "expand", "regular-octagon", 2},
        {"grey-unfilled.png", 16, 1, "none", "regular-octagon", 2},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        save(dir.file(c.in), spots(23, 17, c.depth, c.channels, 3));
        const std::string out = std::string("out-") + c.in;
        const Outcome r = orvane(dir, {"render", c.in, out, "--radius", "4", "--edge", c.edge, "--shape", c.shape});
        ASSERT_EQ(r.status, 0) << r.err;
        const FileImage got = load(dir.file(out));
        EXPECT_EQ(got.depth, c.depth);
        EXPECT_EQ(got.channels, c.want);
        const bool grows = std::string(c.edge) == "expand";
        EXPECT_EQ(got.width, grows ? 23 + 8 : 23);
        EXPECT_EQ(got.height, grows ? 17 + 8 : 17);
        if (c.want != c.channels) {
            EXPECT_FALSE(ocli::isOpaque(got));
        }
    }
}

// Grey is read into R, G and B and written back from R: right only if the effect gives equal
// planes equal results, whatever its settings. A grey file and its RGB copy are rendered alike.
TEST(ImageCommand, GreyRendersAsItsRgbCopyWould) {
    struct Case {
        int depth, channels;  // the grey file's: 1, or 2 with alpha
        std::vector<std::string> settings;
    };
    const Case cases[] = {
        {8, 1, {"--radius", "7.5", "--gain-type", "exp", "--gain", "6", "--shape", "regular-hexagon"}},
        {8, 2, {"--radius", "3", "--gain-type", "glow", "--gain", "2", "--shape", "16-gon", "--host", "premiere"}},
        {16, 1, {"--radius", "70", "--gain-type", "gamma", "--gain", "9", "--accuracy", "high", "--edge", "mirror"}},
        {16, 2, {"--radius", "5.25", "--gain-type", "glow-shine-only", "--shape", "12-gon", "--path", "plain"}},
        {32, 1, {"--radius", "12", "--gain-type", "exp", "--gain", "20", "--accuracy", "legacy", "--edge", "expand"}},
        {32, 2, {"--radius", "2.5", "--shape", "regular-octagon", "--downsample", "2", "--host", "premiere"}},
    };
    TempDir dir;
    int k = 0;
    for (const Case& c : cases) {
        const std::string ext = c.depth == 32 ? ".tif" : ".png";
        const std::string grey = "g" + std::to_string(k) + ext, rgb = "c" + std::to_string(k) + ext;
        ++k;
        SCOPED_TRACE(grey);
        const FileImage g = spots(31, 26, c.depth, c.channels, 11u + k);
        FileImage colour(g.width, g.height, g.depth, c.channels + 2);
        const std::size_t bytes = static_cast<std::size_t>(c.depth / 8);
        for (std::size_t i = 0; i < static_cast<std::size_t>(g.width) * g.height; ++i)
            for (int ch = 0; ch < colour.channels; ++ch) {
                const int from = ch < 3 ? 0 : 1;
                std::memcpy(&colour.data[(i * colour.channels + ch) * bytes], &g.data[(i * g.channels + from) * bytes], bytes);
            }
        save(dir.file(grey), g);
        save(dir.file(rgb), colour);
        std::vector<std::string> a = {"render", grey, "out-" + grey}, b = {"render", rgb, "out-" + rgb};
        a.insert(a.end(), c.settings.begin(), c.settings.end());
        b.insert(b.end(), c.settings.begin(), c.settings.end());
        ASSERT_EQ(orvane(dir, a).status, 0);
        ASSERT_EQ(orvane(dir, b).status, 0);
        const FileImage go = load(dir.file("out-" + grey)), co = load(dir.file("out-" + rgb));
        ASSERT_EQ(go.width, co.width);
        ASSERT_EQ(go.height, co.height);
        ASSERT_EQ(go.channels + 2, co.channels);
        int unequal = 0, differ = 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(co.width) * co.height; ++i) {
            const std::size_t p = i * co.channels;
            unequal += sampleAt(co, p) != sampleAt(co, p + 1) || sampleAt(co, p) != sampleAt(co, p + 2);
            differ += sampleAt(go, i * go.channels) != sampleAt(co, p);
            if (go.channels == 2) differ += sampleAt(go, i * 2 + 1) != sampleAt(co, p + 3);
        }
        EXPECT_EQ(unequal, 0) << "pixels whose R, G and B differ";
        EXPECT_EQ(differ, 0) << "pixels where the grey result is not the RGB result";
    }
}

// At radius 0 the effect changes nothing: an opaque JPEG comes back as our writer alone would
// write its decoded pixels again, to the last sample; grey stays grey. An expanded edge has no
// JPEG alpha to go to: it is flattened over black.
TEST(ImageCommand, JpegRoundTrip) {
    TempDir dir;
    for (int channels : {1, 3}) {
        SCOPED_TRACE(channels);
        save(dir.file("in.jpg"), spots(64, 48, 8, channels, 5));
        const FileImage decoded = load(dir.file("in.jpg"));
        save(dir.file("again.jpg"), decoded);
        const Outcome r = orvane(dir, {"render", "in.jpg", "out.jpg", "--radius", "0"});
        ASSERT_EQ(r.status, 0) << r.err;
        const FileImage out = load(dir.file("out.jpg"));
        EXPECT_EQ(out.channels, channels);
        EXPECT_TRUE(out.data == load(dir.file("again.jpg")).data);
    }
    const Outcome r = orvane(dir, {"render", "in.jpg", "wide.jpg", "--radius", "8", "--edge", "expand"});
    ASSERT_EQ(r.status, 0) << r.err;
    const FileImage wide = load(dir.file("wide.jpg"));
    EXPECT_GT(wide.width, 64);
    EXPECT_EQ(wide.channels, 3);
    for (int k = 0; k < 3; ++k) EXPECT_LE(wide.data[k], 2) << "the corner is not black";
}

TEST(ImageCommand, InputsThatAreNotRegularFilesAreRefusedAtOnce) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("fifo.png").c_str(), 0600), 0);
    // Standard input is /dev/null here: a device, as a pipe would be.
    for (const char* in : {"/dev/stdin", "fifo.png", "/dev/zero"}) {
        SCOPED_TRACE(in);
        const Outcome r = orvane(dir, {"render", in, "out.png"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, std::string("orvane: ") + in + ": not a regular file\n");
        EXPECT_FALSE(dir.has("out.png"));
    }
}

}  // namespace

// The image-file module: round trips per format, depth and channel layout, the layouts other
// programs write (grey, palettes, narrow samples, CMYK, planar, tiled, premultiplied, half float)
// read back in their own layout with straight alpha, broken files refused without a crash, and
// what is not a regular file refused without waiting on it.
#include <gtest/gtest.h>

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfOutputFile.h>
#include <spng.h>
#include <tiffio.h>

#include <cstdio>
// jpeglib.h needs FILE and size_t first.
#include <fcntl.h>
#include <jpeglib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "CliRun.h"
#include "ImageSamples.h"
#include "JpegSamples.h"
#include "cli/ImageFile.h"
#include "cli/ImagePng.h"

namespace {

using ocli::FileFormat;
using ocli::FileImage;

using clitest::entries;
using clitest::randomImage;

// Owns a fresh folder for one test and removes it in the destructor, so files go even when an
// ASSERT leaves the test early. Pass it by reference: the end of a copy's life would delete the
// folder under the original.
struct TempDir {
    std::string path;
    TempDir() {
        // mkdtemp overwrites the six X's in place, so this has to be a writable array and not a
        // pointer to a literal.
        char t[] = "/tmp/orvane-image-XXXXXX";
        path = ::mkdtemp(t);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string file(const std::string& name) const { return path + "/" + name; }
};

// One format and depth to try. The name's extension must lead formatForName to `format`, which is
// why the names vary in spelling and case (.tif, .tiff, .TIF).
struct RoundTrip {
    FileFormat format;
    const char* name;
    int depth;
};

// Writes, probes and reads back six format and depth pairs in four channel layouts, 24 files in
// all. The four layouts of a case share one name, so each write also has to replace the file
// before it.
TEST(ImageFile, RoundTripsEveryFormatDepthAndLayout) {
    const RoundTrip cases[] = {{FileFormat::Png, "a.png", 8},   {FileFormat::Png, "b.png", 16},
                               {FileFormat::Tiff, "c.tif", 8},  {FileFormat::Tiff, "d.tiff", 16},
                               {FileFormat::Tiff, "e.TIF", 32}, {FileFormat::Exr, "f.exr", 32}};
    TempDir dir;
    for (const RoundTrip& c : cases)
        for (int channels = 1; channels <= 4; ++channels) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(channels) + " channels");
            FileFormat byName;
            ASSERT_TRUE(ocli::formatForName(c.name, &byName));
            EXPECT_EQ(byName, c.format);
            // The seed differs for each case, since channels stay below 31: 8-bit grey gives 249
            // and 32-bit RGBA gives 996. Leftover data from an earlier case would therefore not
            // pass as the right answer.
            const FileImage img = randomImage(7, 5, c.depth, channels, static_cast<unsigned>(c.depth * 31 + channels));
            std::string error;
            ASSERT_TRUE(ocli::writeImage(dir.file(c.name), c.format, img, &error)) << error;
            ocli::ImageInfo info;
            // The probe's answers are checked against the same numbers as the full read below, so
            // the two paths cannot drift apart on size, depth or layout.
            ASSERT_TRUE(ocli::probeImage(dir.file(c.name), &info, &error)) << error;
            EXPECT_EQ(info.format, c.format);
            EXPECT_EQ(info.width, 7);
            EXPECT_EQ(info.height, 5);
            EXPECT_EQ(info.depth, c.depth);
            EXPECT_EQ(info.channels, channels);
            EXPECT_EQ(info.hasAlpha(), channels == 2 || channels == 4);
            FileImage back;
            ASSERT_TRUE(ocli::readImage(dir.file(c.name), &back, &error)) << error;
            EXPECT_EQ(back.width, 7);
            EXPECT_EQ(back.height, 5);
            EXPECT_EQ(back.depth, c.depth);
            EXPECT_EQ(back.channels, channels);
            // Compares raw bytes, floats included, so the slightest rounding on the way through a
            // file fails here.
            EXPECT_TRUE(back.data == img.data);
        }
}

// 16-bit PNG samples are big-endian in the file: a reader and writer that both swapped wrongly
// would still round-trip, so look at the bytes another decoder sees.
TEST(ImageFile, SixteenBitPngSamplesAreBigEndianInTheFile) {
    TempDir dir;
    // No channel count is given, and the default is RGBA: the four 16-bit samples below fill the
    // pixel's 8 bytes exactly.
    FileImage img(1, 1, 16);
    // The two bytes of each sample differ, so a swapped sample cannot look right: 0x0102 has to be
    // stored as 01 02.
    const uint16_t px[4] = {0x0102, 0x0304, 0x0506, 0xFFFE};
    std::memcpy(img.data.data(), px, sizeof px);
    std::string error;
    ASSERT_TRUE(ocli::writeImage(dir.file("x.png"), FileFormat::Png, img, &error)) << error;
    std::FILE* f = std::fopen(dir.file("x.png").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_file(ctx, f);
    unsigned char raw[8] = {};
    // SPNG_FMT_PNG would turn the samples into host order and hide the very thing under test.
    ASSERT_EQ(spng_decode_image(ctx, raw, sizeof raw, SPNG_FMT_RAW, 0), 0);  // the file's own bytes
    spng_ctx_free(ctx);
    std::fclose(f);
    const unsigned char want[8] = {1, 2, 3, 4, 5, 6, 0xFF, 0xFE};
    EXPECT_EQ(std::memcmp(raw, want, 8), 0);
}

// The samples libspng decodes from a PNG file, in host byte order.
std::vector<uint8_t> decodedBySpng(const std::string& path) {
    // An empty result stands for a failed decode. The caller compares lengths as well as bytes, so
    // a failure shows up there as a mismatch.
    std::vector<uint8_t> px;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_file(ctx, f);
    std::size_t size = 0;
    // libspng works out the buffer size from the file's header, so the helper needs no width,
    // depth or channel count from the caller.
    if (spng_decoded_image_size(ctx, SPNG_FMT_PNG, &size) == 0) {
        px.resize(size);
        if (spng_decode_image(ctx, px.data(), size, SPNG_FMT_PNG, 0) != 0) px.clear();
    }
    spng_ctx_free(ctx);
    std::fclose(f);
    return px;
}

// Every filter of our writer on every layout, in one band, in several, and in bands of a single
// row (rows wider than a band), read back by our reader and by libspng; the file is the same
// whatever the thread count.
TEST(ImageFile, PngEncodingsReadBackByUsAndByLibspng) {
    namespace png = ocli::codec::png;
    struct Frame {
        int w, h, depth, channels;
    };
    // Two depths, four layouts and two sizes make 16 frames, and the two wide ones below bring it
    // to 18. Each is written with every filter number and two thread counts.
    std::vector<Frame> frames;
    for (int depth : {8, 16})
        for (int channels = 1; channels <= 4; ++channels)
            for (const auto& [w, h] : {std::pair{61, 37}, std::pair{400, 200}}) frames.push_back({w, h, depth, channels});
    // A row here takes 17000 * 4 * 2 = 136000 bytes, and one of the next frame 25000 * 3 * 2 =
    // 150000. These are the rows wider than a band, so making the frames narrower could silently
    // lose the single-row case.
    frames.push_back({17000, 3, 16, 4});
    frames.push_back({25000, 2, 16, 3});
    TempDir dir;
    const std::string path = dir.file("x.png");
    for (const Frame& f : frames) {
        const FileImage img = randomImage(f.w, f.h, f.depth, f.channels, static_cast<unsigned>(f.w + f.depth + f.channels));
        // Counts through the filter numbers and ends with kAdaptive, which relies on that being
        // the highest one. A filter numbered above it would go untested.
        for (int filter = 0; filter <= png::kAdaptive; ++filter) {
            SCOPED_TRACE(std::to_string(f.w) + "x" + std::to_string(f.h) + ", " + std::to_string(f.depth) + "-bit, " +
                         std::to_string(f.channels) + " channels, filter " + std::to_string(filter));
            std::string bytes;
            // One thread has to come first: its file becomes the reference that the three-thread
            // file is compared with.
            for (int threads : {1, 3}) {
                // The same path serves all frames and filters. O_TRUNC matters because a shorter
                // file would otherwise keep the tail of a longer one written before it.
                const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                std::string error;
                ASSERT_TRUE(png::writeFile(fd, img, {4, filter, threads}, &error)) << error;
                ::close(fd);
                if (threads == 1) bytes = clitest::fileBytes(path);
                else EXPECT_TRUE(clitest::fileBytes(path) == bytes) << "the file changes with the thread count";
            }
            // What is read here is the file of the three-thread run, the last one written.
            FileImage back;
            std::string error;
            ASSERT_TRUE(ocli::readImage(path, &back, &error)) << error;
            EXPECT_EQ(back.depth, f.depth);
            EXPECT_EQ(back.channels, f.channels);
            EXPECT_TRUE(back.data == img.data);
            const std::vector<uint8_t> bySpng = decodedBySpng(path);
            // The form of std::equal with both end iterators also compares the lengths, so an
            // empty vector from a failed decode does not count as equal.
            EXPECT_TRUE(std::equal(bySpng.begin(), bySpng.end(), img.data.begin(), img.data.end()));
        }
    }
}

// Files laid out the way other programs write them, each with what it holds in its own layout.
struct Foreign {
    // Used for the failure trace alone. The file itself gets a neutral name in the loop below.
    const char* name;
    // Creates the file at the path it is given.
    std::function<void(const std::string&)> write;
    // Holds more than the expected samples: its size, depth and channel count are the layout that
    // the probe and the read must report.
    FileImage want;
};

// T has to match the depth (uint8_t for 8, uint16_t for 16, float for 32), and `samples` has to
// hold w * h * channels values. The copy length comes from the image, so a shorter list would be
// read past its end.
template <class T>
FileImage pixels(int w, int h, int depth, int channels, std::vector<T> samples) {
    FileImage img(w, h, depth, channels);
    std::memcpy(img.data.data(), samples.data(), img.data.size());
    return img;
}

// `plte` holds RGB triples; `trns` the tRNS chunk's bytes (palette alphas, or a grey/RGB key).
void writePngRaw(const std::string& path, int colorType, int bits, int w, int h, const std::vector<uint8_t>& bytes,
                 const std::vector<uint8_t>& plte = {}, const std::vector<uint16_t>& trns = {}) {
    // `bytes` goes into the file as it stands (SPNG_FMT_RAW). The caller therefore packs narrow
    // samples itself and gives 16-bit samples high byte first, as in {0x12, 0x34} for 0x1234.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_png_file(ctx, f);
    spng_ihdr ihdr{static_cast<uint32_t>(w), static_cast<uint32_t>(h), static_cast<uint8_t>(bits),
                   static_cast<uint8_t>(colorType), 0, 0, 0};
    // The header is set before the palette and the transparency, because libspng checks those
    // against its colour type and bit depth.
    spng_set_ihdr(ctx, &ihdr);
    if (!plte.empty()) {
        spng_plte p{};
        p.n_entries = static_cast<uint32_t>(plte.size() / 3);
        for (uint32_t i = 0; i < p.n_entries; ++i)
            p.entries[i] = {plte[3 * i], plte[3 * i + 1], plte[3 * i + 2], 255};
        spng_set_plte(ctx, &p);
    }
    if (!trns.empty()) {
        spng_trns t{};
        if (colorType == SPNG_COLOR_TYPE_INDEXED) {
            // The list may be shorter than the palette, and entries beyond its end are opaque.
            // With {128} and two colours, entry 0 gets alpha 128 and entry 1 gets 255.
            t.n_type3_entries = static_cast<uint32_t>(trns.size());
            for (std::size_t i = 0; i < trns.size(); ++i) t.type3_alpha[i] = static_cast<uint8_t>(trns[i]);
        } else if (colorType == SPNG_COLOR_TYPE_GRAYSCALE) {
            // For grey this is a key and not an alpha: samples equal to it become transparent and
            // the others opaque. With key 250, the samples 10 and 250 read back as 10, 255 and
            // 250, 0.
            t.gray = trns[0];
        } else {
            t.red = trns[0], t.green = trns[1], t.blue = trns[2];
        }
        spng_set_trns(ctx, &t);
    }
    // A failing ASSERT leaves this helper but not the test that called it. It also needs the
    // helper to return void.
    ASSERT_EQ(spng_encode_image(ctx, bytes.data(), bytes.size(), SPNG_FMT_RAW, SPNG_ENCODE_FINALIZE), 0);
    spng_ctx_free(ctx);
    std::fclose(f);
}

// A 2x1 TIFF; `planes` holds the sample rows (one for interleaved, one per sample for planar);
// `more` sets further fields. Tiled (16x16 tiles) when `tiled`.
void writeTiffRaw(const std::string& path, uint16_t photometric, uint16_t bits, uint16_t format, uint16_t spp,
                  int extra, uint16_t planar, const std::vector<std::vector<uint8_t>>& planes,
                  const std::function<void(TIFF*)>& more = {}, bool tiled = false) {
    // `extra` is the type of the one sample beyond the colour channels, and a negative value
    // leaves the tag out. With `tiled`, only planes[0] is written, so tiled cases have to be
    // interleaved.
    TIFF* t = TIFFOpen(path.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 2u);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 1u);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, format);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, planar);
    if (extra >= 0) {
        const uint16_t types[1] = {static_cast<uint16_t>(extra)};
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, types);
    }
    // Runs after the basic fields, because libtiff takes the colour map's length from the bits per
    // sample, and before any pixels are written, because the tags decide how they are encoded.
    if (more) more(t);
    if (tiled) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, 16u);
        TIFFSetField(t, TIFFTAG_TILELENGTH, 16u);
        // A tile is stored whole even where the picture ends. For 8-bit RGB that is 16 * 16 * 3 =
        // 768 bytes, of which the 2x1 picture uses the first 6 and the rest stay zero.
        std::vector<uint8_t> tile(static_cast<std::size_t>(TIFFTileSize(t)));
        std::memcpy(tile.data(), planes[0].data(), planes[0].size());
        ASSERT_GE(TIFFWriteEncodedTile(t, 0, tile.data(), static_cast<tmsize_t>(tile.size())), 0);
    } else {
        for (std::size_t s = 0; s < planes.size(); ++s) {
            // TIFFWriteScanline takes a non-const buffer, so it gets a copy of the caller's row.
            // `s` is the plane number for planar files and stays 0 for interleaved ones.
            std::vector<uint8_t> row = planes[s];
            ASSERT_GE(TIFFWriteScanline(t, row.data(), 0, static_cast<uint16_t>(s)), 0);
        }
    }
    // Closing writes the directory with the tags; until then the file cannot be read back.
    TIFFClose(t);
}

// Keeps the values in host byte order. That is what libtiff expects from its caller, unlike the
// raw PNG bytes above.
template <class T>
std::vector<uint8_t> bytesOf(std::vector<T> v) {
    std::vector<uint8_t> b(v.size() * sizeof(T));
    std::memcpy(b.data(), v.data(), b.size());
    return b;
}

// Each channel needs exactly two values, one per pixel of the 2x1 picture. The channels are
// declared in the header before the file is opened, since the header is written at that point.
void writeExrHalf(const std::string& path, const std::vector<std::pair<const char*, std::vector<float>>>& channels) {
    Imf::Header h(2, 1);
    for (const auto& c : channels) h.channels().insert(c.first, Imf::Channel(Imf::HALF));
    Imf::OutputFile f(path.c_str(), h);
    // The frame buffer keeps bare pointers into these vectors, so they have to live until
    // writePixels. Growing the outer vector does no harm: it moves the inner ones, and their
    // storage stays where it is.
    std::vector<std::vector<half>> data;
    Imf::FrameBuffer fb;
    for (const auto& c : channels) {
        data.emplace_back(c.second.begin(), c.second.end());
        fb.insert(c.first, Imf::Slice(Imf::HALF, reinterpret_cast<char*>(data.back().data()), sizeof(half), 2 * sizeof(half)));
    }
    f.setFrameBuffer(fb);
    f.writePixels(1);
}

TEST(ImageFile, ForeignLayoutsReadInTheirOwnLayout) {
    // TIFF colour maps hold 16-bit values, and dividing by 257 gives the 8-bit ones. Entry 1 is
    // 51400, 0, 65535, or 200, 0, 255; entry 0 is 0, 65535, 2570, or 0, 255, 10.
    const auto palette = [](TIFF* t) {
        std::vector<uint16_t> r(256, 0), g(256, 65535), b(256, 2570);
        r[1] = 51400, g[1] = 0, b[1] = 65535;
        TIFFSetField(t, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
    };
    const Foreign cases[] = {
        {"grey 8-bit PNG",
         [](const std::string& p) { writePngRaw(p, SPNG_COLOR_TYPE_GRAYSCALE, 8, 2, 1, {10, 250}); },
         pixels<uint8_t>(2, 1, 8, 1, {10, 250})},
        {"grey 8-bit PNG with a transparent grey",
         [](const std::string& p) { writePngRaw(p, SPNG_COLOR_TYPE_GRAYSCALE, 8, 2, 1, {10, 250}, {}, {250}); },
         pixels<uint8_t>(2, 1, 8, 2, {10, 255, 250, 0})},
        {"1-bit grey PNG",
         [](const std::string& p) { writePngRaw(p, SPNG_COLOR_TYPE_GRAYSCALE, 1, 4, 1, {0xB0}); },
         pixels<uint8_t>(4, 1, 8, 1, {255, 0, 255, 255})},
        {"RGB 16-bit PNG",
         [](const std::string& p) { writePngRaw(p, SPNG_COLOR_TYPE_TRUECOLOR, 16, 1, 1, {0x12, 0x34, 0, 1, 0xFF, 0xFF}); },
         pixels<uint16_t>(1, 1, 16, 3, {0x1234, 1, 0xFFFF})},
        {"palette PNG",
         [](const std::string& p) { writePngRaw(p, SPNG_COLOR_TYPE_INDEXED, 8, 2, 1, {1, 0}, {10, 20, 30, 40, 50, 60}); },
         pixels<uint8_t>(2, 1, 8, 3, {40, 50, 60, 10, 20, 30})},
        {"palette PNG with transparency",
         [](const std::string& p) {
             // One alpha for two colours: it belongs to entry 0, which the second pixel uses. The
             // first pixel uses entry 1 and comes back opaque.
             writePngRaw(p, SPNG_COLOR_TYPE_INDEXED, 8, 2, 1, {1, 0}, {10, 20, 30, 40, 50, 60}, {128});
         },
         pixels<uint8_t>(2, 1, 8, 4, {40, 50, 60, 255, 10, 20, 30, 128})},
        {"grey+alpha 16-bit TIFF",
         [](const std::string& p) {
             // The alpha is marked as unassociated, so the samples must come back untouched, even
             // grey 0 under alpha 7.
             writeTiffRaw(p, PHOTOMETRIC_MINISBLACK, 16, SAMPLEFORMAT_UINT, 2, EXTRASAMPLE_UNASSALPHA,
                          PLANARCONFIG_CONTIG, {bytesOf<uint16_t>({1000, 65535, 0, 7})});
         },
         pixels<uint16_t>(2, 1, 16, 2, {1000, 65535, 0, 7})},
        {"white-is-zero 8-bit TIFF",
         [](const std::string& p) {
             // Zero means white here, so samples are turned round: 255 - 0 = 255 and 255 - 200 =
             // 55.
             writeTiffRaw(p, PHOTOMETRIC_MINISWHITE, 8, SAMPLEFORMAT_UINT, 1, -1, PLANARCONFIG_CONTIG, {{0, 200}});
         },
         pixels<uint8_t>(2, 1, 8, 1, {255, 55})},
        {"white-is-zero 2-bit TIFF",
         [](const std::string& p) {
             // 0x20 is 00 10 00 00 in binary, so the two pixels are 0 and 2. Turned round within 0
             // to 3 they are 3 and 1, and times 85 they become 255 and 85.
             writeTiffRaw(p, PHOTOMETRIC_MINISWHITE, 2, SAMPLEFORMAT_UINT, 1, -1, PLANARCONFIG_CONTIG, {{0x20}});
         },
         pixels<uint8_t>(2, 1, 8, 1, {255, 85})},
        {"planar float RGB TIFF",
         [](const std::string& p) {
             // One row per colour, to be woven into RGB pixels. The values 2.0 and -1.0 show that
             // floats outside 0 to 1 are not clamped.
             writeTiffRaw(p, PHOTOMETRIC_RGB, 32, SAMPLEFORMAT_IEEEFP, 3, -1, PLANARCONFIG_SEPARATE,
                          {bytesOf<float>({0.5f, 2.0f}), bytesOf<float>({0.25f, -1.0f}), bytesOf<float>({0.0f, 1.0f})});
         },
         pixels<float>(2, 1, 32, 3, {0.5f, 0.25f, 0.0f, 2.0f, -1.0f, 1.0f})},
        {"premultiplied 8-bit RGBA TIFF",
         [](const std::string& p) {
             // Colours are divided by alpha: 50 * 255 / 100 = 127.5 rounds to 128, and 100 becomes
             // 255. The second pixel has alpha 0, where there is nothing to divide by, and its 9s
             // must come back as 0.
             writeTiffRaw(p, PHOTOMETRIC_RGB, 8, SAMPLEFORMAT_UINT, 4, EXTRASAMPLE_ASSOCALPHA, PLANARCONFIG_CONTIG,
                          {{50, 100, 0, 100, 9, 9, 9, 0}});
         },
         pixels<uint8_t>(2, 1, 8, 4, {128, 255, 0, 100, 0, 0, 0, 0})},
        {"tiled 8-bit RGB TIFF",
         [](const std::string& p) {
             writeTiffRaw(p, PHOTOMETRIC_RGB, 8, SAMPLEFORMAT_UINT, 3, -1, PLANARCONFIG_CONTIG, {{1, 2, 3, 4, 5, 6}}, {},
                          true);
         },
         pixels<uint8_t>(2, 1, 8, 3, {1, 2, 3, 4, 5, 6})},
        {"palette TIFF",
         [&](const std::string& p) {
             writeTiffRaw(p, PHOTOMETRIC_PALETTE, 8, SAMPLEFORMAT_UINT, 1, -1, PLANARCONFIG_CONTIG, {{1, 0}}, palette);
         },
         pixels<uint8_t>(2, 1, 8, 3, {200, 0, 255, 0, 255, 10})},
        {"CMYK 8-bit TIFF",
         [](const std::string& p) {
             // Ink takes light away: cyan 0, magenta 255 and yellow 128 without black give 255, 0,
             // 127. In the second pixel full black alone gives 0, 0, 0.
             writeTiffRaw(p, PHOTOMETRIC_SEPARATED, 8, SAMPLEFORMAT_UINT, 4, -1, PLANARCONFIG_CONTIG,
                          {{0, 255, 128, 0, 0, 0, 0, 255}});
         },
         pixels<uint8_t>(2, 1, 8, 3, {255, 0, 127, 0, 0, 0})},
        {"CMYK 16-bit TIFF with alpha",
         [](const std::string& p) {
             // The fifth sample is the alpha and passes through unchanged. Black 32768 leaves
             // 65535 - 32768 = 32767 of the light, so the first pixel is 32767, 0, 32767; the
             // second has no ink and is white with alpha 1000.
             writeTiffRaw(p, PHOTOMETRIC_SEPARATED, 16, SAMPLEFORMAT_UINT, 5, EXTRASAMPLE_UNASSALPHA,
                          PLANARCONFIG_CONTIG, {bytesOf<uint16_t>({0, 65535, 0, 32768, 65535, 0, 0, 0, 0, 1000})});
         },
         pixels<uint16_t>(2, 1, 16, 4, {32767, 0, 32767, 65535, 65535, 65535, 65535, 1000})},
        {"YCbCr TIFF, not subsampled",
         [](const std::string& p) {
             // Chroma 128 is neutral, so luma alone decides: 128 gives mid grey and 255 white. The
             // subsampling has to be set to 1, 1 because TIFF's default is 2, 2, which would need
             // the samples grouped differently.
             writeTiffRaw(p, PHOTOMETRIC_YCBCR, 8, SAMPLEFORMAT_UINT, 3, -1, PLANARCONFIG_CONTIG,
                          {{128, 128, 128, 255, 128, 128}},
                          [](TIFF* t) { TIFFSetField(t, TIFFTAG_YCBCRSUBSAMPLING, 1, 1); });
         },
         pixels<uint8_t>(2, 1, 8, 3, {128, 128, 128, 255, 255, 255})},
        {"grey half-float EXR",
         [](const std::string& p) { writeExrHalf(p, {{"Y", {0.5f, 3.0f}}}); },
         pixels<float>(2, 1, 32, 1, {0.5f, 3.0f})},
        {"OpenEXR with R, G and A only",
         [](const std::string& p) { writeExrHalf(p, {{"A", {1.0f, 0.25f}}, {"G", {2.0f, 0.5f}}, {"R", {0.125f, -1.0f}}}); },
         pixels<float>(2, 1, 32, 4, {0.125f, 2.0f, 0.0f, 1.0f, -1.0f, 0.5f, 0.0f, 0.25f})},
    };
    TempDir dir;
    int k = 0;
    for (const Foreign& c : cases) {
        SCOPED_TRACE(c.name);
        // The names f0, f1 and so on carry no extension, so the format has to be recognised from
        // the contents.
        const std::string path = dir.file("f" + std::to_string(k++));
        c.write(path);
        FileImage got;
        std::string error;
        ASSERT_TRUE(ocli::readImage(path, &got, &error)) << error;
        ocli::ImageInfo info;
        ASSERT_TRUE(ocli::probeImage(path, &info, &error)) << error;
        EXPECT_EQ(info.channels, c.want.channels);
        EXPECT_EQ(info.depth, c.want.depth);
        EXPECT_EQ(got.width, c.want.width);
        EXPECT_EQ(got.height, c.want.height);
        ASSERT_EQ(got.depth, c.want.depth);
        ASSERT_EQ(got.channels, c.want.channels);
        EXPECT_TRUE(got.data == c.want.data);
        // Prints the samples to show which ones are off. It is limited to 8-bit images, where one
        // byte is one sample.
        if (got.data != c.want.data && got.depth == 8)
            for (std::size_t i = 0; i < got.data.size(); ++i) ADD_FAILURE() << i << ": " << int(got.data[i]);
    }
}

// A flat 16x16 CMYK JPEG (libjpeg writes the Adobe marker; the samples are stored inverted,
// as Photoshop stores them), and the chroma sampling of a JPEG file's first component.
void writeCmykJpeg(const std::string& path, const uint8_t ink[4]) {
    // Serves as every one of the 16 rows. Full magenta (255) is stored as 0 and no ink as 255.
    std::vector<JSAMPLE> row(16 * 4);
    for (int x = 0; x < 16; ++x)
        for (int k = 0; k < 4; ++k) row[4 * x + k] = static_cast<JSAMPLE>(255 - ink[k]);
    clitest::putFile(path, clitest::libjpegBytes(16, 16, 4, JCS_CMYK, [&](int) { return row.data(); },
                                                 [](jpeg_compress_struct& c) { jpeg_set_quality(&c, 100, TRUE); }));
}

int lumaSampling(const std::string& path) {
    // Stays 0 if the header callback never runs, which matches neither of the expected values 11
    // and 22.
    int h = 0;
    clitest::libjpegHeader(path, [&](jpeg_decompress_struct& d) {
        // Packs both factors into one number, horizontal in the tens: 2 by 2 becomes 22.
        h = d.comp_info[0].h_samp_factor * 10 + d.comp_info[0].v_samp_factor;
    });
    return h;
}

// `want` is one pixel, repeated over the image, so its length must be the channel count of `a`.
// With three values, index 4 is compared with want[1], the green of the second pixel. An empty
// image gives 0, so callers check the layout separately.
int largestDifference(const FileImage& a, const std::vector<int>& want) {
    int worst = 0;
    for (std::size_t i = 0; i < a.data.size(); ++i) worst = std::max(worst, std::abs(a.data[i] - want[i % want.size()]));
    return worst;
}

// JPEG keeps grey as grey, holds no alpha (flattened over black), and samples chroma fully from
// quality 90 up. Flat images: what comes back is the colour written, give or take rounding.
TEST(ImageFile, JpegLayoutsQualityAndAlpha) {
    struct Case {
        const char* name;
        int channels;
        std::vector<int> pixel;  // every pixel of the written image
        int quality;
        int readChannels;
        std::vector<int> want;
        int sampling;  // luma's: 11 for 4:4:4, 22 for 4:2:0
    };
    // Flattening multiplies by alpha: grey 200 at 128 gives 200 * 128 / 255 = 100, and 250, 10,
    // 128 at 102 gives 100, 4, 51. Qualities 89 and 90 sit on either side of the step from 4:2:0
    // to 4:4:4.
    const Case cases[] = {
        {"grey.jpg", 1, {77}, 92, 1, {77}, 11},
        {"grey-alpha.JPEG", 2, {200, 128}, 92, 1, {100}, 11},
        {"rgb.jpeg", 3, {250, 10, 128}, 95, 3, {250, 10, 128}, 11},
        {"rgb-low.jpg", 3, {250, 10, 128}, 50, 3, {250, 10, 128}, 22},
        {"transparent.jpg", 4, {250, 10, 128, 0}, 90, 3, {0, 0, 0}, 11},
        {"half.jpg", 4, {250, 10, 128, 102}, 89, 3, {100, 4, 51}, 22},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileFormat format;
        ASSERT_TRUE(ocli::formatForName(c.name, &format));
        ASSERT_EQ(format, FileFormat::Jpeg);
        FileImage img(32, 24, 8, c.channels);
        for (std::size_t i = 0; i < img.data.size(); ++i) img.data[i] = static_cast<uint8_t>(c.pixel[i % c.pixel.size()]);
        ocli::WriteOptions options;
        options.quality = c.quality;
        std::string error;
        ASSERT_TRUE(ocli::writeImage(dir.file(c.name), format, img, options, &error)) << error;
        FileImage back;
        ASSERT_TRUE(ocli::readImage(dir.file(c.name), &back, &error)) << error;
        EXPECT_EQ(back.channels, c.readChannels);
        // Coarser quantisation below quality 90 gets a wider margin, 4 levels instead of 2.
        EXPECT_LE(largestDifference(back, c.want), c.quality >= 90 ? 2 : 4);
        EXPECT_EQ(lumaSampling(dir.file(c.name)), c.sampling);
    }
    EXPECT_FALSE(ocli::formatHoldsAlpha(FileFormat::Jpeg));
    EXPECT_TRUE(ocli::formatHoldsAlpha(FileFormat::Png));
    EXPECT_FALSE(ocli::formatHoldsDepth(FileFormat::Jpeg, 16));
    // CMYK: cyan 0, magenta full, yellow half, no black; read as RGB.
    const uint8_t ink[4] = {0, 255, 128, 0};
    writeCmykJpeg(dir.file("cmyk.jpg"), ink);
    ocli::ImageInfo info;
    std::string error;
    ASSERT_TRUE(ocli::probeImage(dir.file("cmyk.jpg"), &info, &error)) << error;
    EXPECT_EQ(info.channels, 3);
    FileImage cmyk;
    ASSERT_TRUE(ocli::readImage(dir.file("cmyk.jpg"), &cmyk, &error)) << error;
    EXPECT_EQ(cmyk.channels, 3);
    EXPECT_LE(largestDifference(cmyk, {255, 0, 127}), 2);
    // Arithmetic coding: a flat 3000x2000 file of a few hundred bytes is under the floor that
    // such files may decode to whatever their size (the 30000x30000 one is in the damaged table).
    const std::vector<JSAMPLE> flat(3000 * 3, 90);
    // One row is handed out for all 2000 lines. Decoded, the picture takes 3000 * 2000 * 3 =
    // 18,000,000 bytes, so a limit based on the file's size alone would turn it away.
    clitest::putFile(dir.file("arith.jpg"), clitest::libjpegBytes(3000, 2000, 3, JCS_RGB, [&](int) { return flat.data(); },
                                                                 [](jpeg_compress_struct& c) { c.arith_code = TRUE; }));
    FileImage arith;
    ASSERT_TRUE(ocli::readImage(dir.file("arith.jpg"), &arith, &error)) << error;
    EXPECT_EQ(arith.width, 3000);
    EXPECT_LE(largestDifference(arith, {90, 90, 90}), 1);
}

TEST(ImageFile, BrokenFilesAreRefused) {
    TempDir dir;
    // The float image serves TIFF and EXR; PNG holds no 32-bit samples and gets the 8-bit one.
    const FileImage img = randomImage(64, 48, 32, 4, 5);
    const FileImage img8 = randomImage(64, 48, 8, 4, 6);
    std::string error;
    ASSERT_TRUE(ocli::writeImage(dir.file("x.png"), FileFormat::Png, img8, &error));
    ASSERT_TRUE(ocli::writeImage(dir.file("x.tif"), FileFormat::Tiff, img, &error));
    ASSERT_TRUE(ocli::writeImage(dir.file("x.exr"), FileFormat::Exr, img, &error));
    for (const char* name : {"x.png", "x.tif", "x.exr"}) {
        SCOPED_TRACE(name);
        std::FILE* f = std::fopen(dir.file(name).c_str(), "rb");
        // The buffer is far larger than needed: the float image is 64 * 48 * 4 * 4 = 49152 bytes
        // before encoding. A single fread therefore gets the whole file, and its count becomes the
        // size.
        std::vector<char> bytes(1 << 20);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
        // Cut off the pixel data, and separately scramble it past the header.
        std::vector<char> cut(bytes.begin(), bytes.begin() + bytes.size() / 2);
        std::vector<char> scrambled = bytes;
        // XOR with a non-zero value changes every byte it touches, so the damage cannot happen to
        // leave the file as it was. Starting at 200 spares the beginning, so that the file is
        // still recognised.
        for (std::size_t i = 200; i < scrambled.size(); i += 7) scrambled[i] = static_cast<char>(scrambled[i] ^ 0x5A);
        int v = 0;
        for (const std::vector<char>* b : {&cut, &scrambled}) {
            const std::string path = dir.file(std::to_string(v++) + name);
            std::FILE* o = std::fopen(path.c_str(), "wb");
            std::fwrite(b->data(), 1, b->size(), o);
            std::fclose(o);
            FileImage got;
            // Cleared so that a message left by the file before cannot satisfy the check below.
            error.clear();
            EXPECT_FALSE(ocli::readImage(path, &got, &error)) << path;
            EXPECT_FALSE(error.empty());
        }
    }
    FileImage got;
    EXPECT_FALSE(ocli::readImage(dir.file("missing.png"), &got, &error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

TEST(ImageFile, FormatsHoldOnlyTheirDepthsAndFailedWritesLeaveNoFile) {
    TempDir dir;
    std::string error;
    EXPECT_FALSE(ocli::writeImage(dir.file("f.png"), FileFormat::Png, FileImage(2, 2, 32), &error));
    EXPECT_FALSE(ocli::writeImage(dir.file("i.exr"), FileFormat::Exr, FileImage(2, 2, 16), &error));
    EXPECT_FALSE(ocli::writeImage(dir.file("no/such/dir.png"), FileFormat::Png, FileImage(2, 2, 8), &error));
    // Checked after all three failures, so a leftover from any of them is caught.
    EXPECT_EQ(entries(dir.path).size(), 0u) << "files left behind";
}

// A FIFO with no writer would block an ordinary open and a device would feed endless data.
TEST(ImageFile, OnlyRegularFilesAreRead) {
    TempDir dir;
    // Mode 0600 lets the test's own user open it, so a refusal comes from the kind of file and not
    // from its permissions. If that check were lost, the test would hang here instead of failing.
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    for (const std::string& path : {dir.file("fifo"), std::string("/dev/zero"), dir.path}) {
        SCOPED_TRACE(path);
        std::string error;
        ocli::ImageInfo info;
        EXPECT_FALSE(ocli::probeImage(path, &info, &error));
        FileImage img;
        std::string readError;
        EXPECT_FALSE(ocli::readImage(path, &img, &readError));
        // Probe and read have to refuse with the same words, so a user sees one message whichever
        // comes first.
        EXPECT_EQ(error, readError);
        EXPECT_TRUE(error == "not a regular file" || error == "is a folder") << error;
    }
}

}  // namespace

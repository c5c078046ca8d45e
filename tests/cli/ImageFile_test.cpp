// The image-file module: round trips per format and depth, the layouts other programs write
// (grey, no alpha, planar, premultiplied, half float) read back as straight RGBA, and broken
// files refused without a crash.
#include <gtest/gtest.h>

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfOutputFile.h>
#include <spng.h>
#include <tiffio.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "cli/ImageFile.h"

namespace {

using ocli::FileFormat;
using ocli::FileImage;

struct TempDir {
    std::string path;
    TempDir() {
        char t[] = "/tmp/orvane-image-XXXXXX";
        path = ::mkdtemp(t);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string file(const std::string& name) const { return path + "/" + name; }
};

// Random samples over the whole range, with both ends present; float samples also beyond [0, 1].
FileImage randomImage(int w, int h, int depth, unsigned seed) {
    FileImage img(w, h, depth);
    std::mt19937 rng(seed);
    const std::size_t n = static_cast<std::size_t>(w) * h * 4;
    for (std::size_t i = 0; i < n; ++i) {
        const uint32_t r = rng();
        if (depth == 8) img.data[i] = i < 4 ? 0 : i < 8 ? 255 : static_cast<uint8_t>(r);
        else if (depth == 16) reinterpret_cast<uint16_t*>(img.data.data())[i] = i < 4 ? 0 : i < 8 ? 65535 : static_cast<uint16_t>(r);
        else reinterpret_cast<float*>(img.data.data())[i] = static_cast<float>((r % 100000) / 37000.0 - 0.3);
    }
    return img;
}

struct RoundTrip {
    FileFormat format;
    const char* name;
    int depth;
};

TEST(ImageFile, RoundTripsEveryFormatAndDepth) {
    const RoundTrip cases[] = {{FileFormat::Png, "a.png", 8},   {FileFormat::Png, "b.png", 16},
                               {FileFormat::Tiff, "c.tif", 8},  {FileFormat::Tiff, "d.tiff", 16},
                               {FileFormat::Tiff, "e.TIF", 32}, {FileFormat::Exr, "f.exr", 32}};
    TempDir dir;
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        FileFormat byName;
        ASSERT_TRUE(ocli::formatForName(c.name, &byName));
        EXPECT_EQ(byName, c.format);
        const FileImage img = randomImage(7, 5, c.depth, static_cast<unsigned>(c.depth) * 31 + 1);
        std::string error;
        ASSERT_TRUE(ocli::writeImage(dir.file(c.name), c.format, img, &error)) << error;
        ocli::ImageInfo info;
        ASSERT_TRUE(ocli::probeImage(dir.file(c.name), &info, &error)) << error;
        EXPECT_EQ(info.format, c.format);
        EXPECT_EQ(info.width, 7);
        EXPECT_EQ(info.height, 5);
        EXPECT_EQ(info.depth, c.depth);
        FileImage back;
        ASSERT_TRUE(ocli::readImage(dir.file(c.name), &back, &error)) << error;
        EXPECT_EQ(back.width, 7);
        EXPECT_EQ(back.height, 5);
        EXPECT_EQ(back.depth, c.depth);
        EXPECT_TRUE(back.data == img.data);
    }
}

// 16-bit PNG samples are big-endian in the file: a reader and writer that both swapped wrongly
// would still round-trip, so look at the bytes another decoder sees.
TEST(ImageFile, SixteenBitPngSamplesAreBigEndianInTheFile) {
    TempDir dir;
    FileImage img(1, 1, 16);
    const uint16_t px[4] = {0x0102, 0x0304, 0x0506, 0xFFFE};
    std::memcpy(img.data.data(), px, sizeof px);
    std::string error;
    ASSERT_TRUE(ocli::writeImage(dir.file("x.png"), FileFormat::Png, img, &error)) << error;
    std::FILE* f = std::fopen(dir.file("x.png").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_file(ctx, f);
    unsigned char raw[8] = {};
    ASSERT_EQ(spng_decode_image(ctx, raw, sizeof raw, SPNG_FMT_RAW, 0), 0);  // the file's own bytes
    spng_ctx_free(ctx);
    std::fclose(f);
    const unsigned char want[8] = {1, 2, 3, 4, 5, 6, 0xFF, 0xFE};
    EXPECT_EQ(std::memcmp(raw, want, 8), 0);
}

// Files laid out the way other programs write them, each with the straight RGBA it holds.
struct Foreign {
    const char* name;
    std::function<void(const std::string&)> write;
    FileImage want;
};

template <class T>
FileImage pixels(int w, int h, int depth, std::vector<T> rgba) {
    FileImage img(w, h, depth);
    std::memcpy(img.data.data(), rgba.data(), img.data.size());
    return img;
}

void writePngRaw(const std::string& path, int colorType, int bits, int w, int h, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_png_file(ctx, f);
    spng_ihdr ihdr{static_cast<uint32_t>(w), static_cast<uint32_t>(h), static_cast<uint8_t>(bits),
                   static_cast<uint8_t>(colorType), 0, 0, 0};
    spng_set_ihdr(ctx, &ihdr);
    ASSERT_EQ(spng_encode_image(ctx, bytes.data(), bytes.size(), SPNG_FMT_RAW, SPNG_ENCODE_FINALIZE), 0);
    spng_ctx_free(ctx);
    std::fclose(f);
}

// A 2x1 TIFF; `planes` holds the sample rows (one for interleaved, one per sample for planar).
void writeTiffRaw(const std::string& path, uint16_t photometric, uint16_t bits, uint16_t format, uint16_t spp,
                  int extra, uint16_t planar, const std::vector<std::vector<uint8_t>>& planes) {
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
    for (std::size_t s = 0; s < planes.size(); ++s) {
        std::vector<uint8_t> row = planes[s];
        ASSERT_GE(TIFFWriteScanline(t, row.data(), 0, static_cast<uint16_t>(s)), 0);
    }
    TIFFClose(t);
}

template <class T>
std::vector<uint8_t> bytesOf(std::vector<T> v) {
    std::vector<uint8_t> b(v.size() * sizeof(T));
    std::memcpy(b.data(), v.data(), b.size());
    return b;
}

TEST(ImageFile, ForeignLayoutsReadAsStraightRgba) {
    const Foreign cases[] = {
        {"grey 8-bit PNG",
         [](const std::string& p) { writePngRaw(p, SPNG_COLOR_TYPE_GRAYSCALE, 8, 2, 1, {10, 250}); },
         pixels<uint8_t>(2, 1, 8, {10, 10, 10, 255, 250, 250, 250, 255})},
        {"RGB 16-bit PNG",
         [](const std::string& p) { writePngRaw(p, SPNG_COLOR_TYPE_TRUECOLOR, 16, 1, 1, {0x12, 0x34, 0, 1, 0xFF, 0xFF}); },
         pixels<uint16_t>(1, 1, 16, {0x1234, 1, 0xFFFF, 0xFFFF})},
        {"grey+alpha 16-bit TIFF",
         [](const std::string& p) {
             writeTiffRaw(p, PHOTOMETRIC_MINISBLACK, 16, SAMPLEFORMAT_UINT, 2, EXTRASAMPLE_UNASSALPHA,
                          PLANARCONFIG_CONTIG, {bytesOf<uint16_t>({1000, 65535, 0, 7})});
         },
         pixels<uint16_t>(2, 1, 16, {1000, 1000, 1000, 65535, 0, 0, 0, 7})},
        {"white-is-zero 8-bit TIFF",
         [](const std::string& p) {
             writeTiffRaw(p, PHOTOMETRIC_MINISWHITE, 8, SAMPLEFORMAT_UINT, 1, -1, PLANARCONFIG_CONTIG, {{0, 200}});
         },
         pixels<uint8_t>(2, 1, 8, {255, 255, 255, 255, 55, 55, 55, 255})},
        {"planar float RGB TIFF",
         [](const std::string& p) {
             writeTiffRaw(p, PHOTOMETRIC_RGB, 32, SAMPLEFORMAT_IEEEFP, 3, -1, PLANARCONFIG_SEPARATE,
                          {bytesOf<float>({0.5f, 2.0f}), bytesOf<float>({0.25f, -1.0f}), bytesOf<float>({0.0f, 1.0f})});
         },
         pixels<float>(2, 1, 32, {0.5f, 0.25f, 0.0f, 1.0f, 2.0f, -1.0f, 1.0f, 1.0f})},
        {"premultiplied 8-bit RGBA TIFF",
         [](const std::string& p) {
             writeTiffRaw(p, PHOTOMETRIC_RGB, 8, SAMPLEFORMAT_UINT, 4, EXTRASAMPLE_ASSOCALPHA, PLANARCONFIG_CONTIG,
                          {{50, 100, 0, 100, 9, 9, 9, 0}});
         },
         pixels<uint8_t>(2, 1, 8, {128, 255, 0, 100, 0, 0, 0, 0})},
        {"grey half-float EXR",
         [](const std::string& p) {
             Imf::Header h(2, 1);
             h.channels().insert("Y", Imf::Channel(Imf::HALF));
             Imf::OutputFile f(p.c_str(), h);
             half y[2] = {half(0.5f), half(3.0f)};
             Imf::FrameBuffer fb;
             fb.insert("Y", Imf::Slice(Imf::HALF, reinterpret_cast<char*>(y), sizeof(half), 2 * sizeof(half)));
             f.setFrameBuffer(fb);
             f.writePixels(1);
         },
         pixels<float>(2, 1, 32, {0.5f, 0.5f, 0.5f, 1.0f, 3.0f, 3.0f, 3.0f, 1.0f})},
    };
    TempDir dir;
    int k = 0;
    for (const Foreign& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("f" + std::to_string(k++));
        c.write(path);
        FileImage got;
        std::string error;
        ASSERT_TRUE(ocli::readImage(path, &got, &error)) << error;
        EXPECT_EQ(got.width, c.want.width);
        EXPECT_EQ(got.height, c.want.height);
        ASSERT_EQ(got.depth, c.want.depth);
        EXPECT_TRUE(got.data == c.want.data);
    }
}

TEST(ImageFile, BrokenFilesAreRefused) {
    TempDir dir;
    const FileImage img = randomImage(64, 48, 32, 5);
    const FileImage img8 = randomImage(64, 48, 8, 6);
    std::string error;
    ASSERT_TRUE(ocli::writeImage(dir.file("x.png"), FileFormat::Png, img8, &error));
    ASSERT_TRUE(ocli::writeImage(dir.file("x.tif"), FileFormat::Tiff, img, &error));
    ASSERT_TRUE(ocli::writeImage(dir.file("x.exr"), FileFormat::Exr, img, &error));
    for (const char* name : {"x.png", "x.tif", "x.exr"}) {
        SCOPED_TRACE(name);
        std::FILE* f = std::fopen(dir.file(name).c_str(), "rb");
        std::vector<char> bytes(1 << 20);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
        // Cut off the pixel data, and separately scramble it past the header.
        std::vector<char> cut(bytes.begin(), bytes.begin() + bytes.size() / 2);
        std::vector<char> scrambled = bytes;
        for (std::size_t i = 200; i < scrambled.size(); i += 7) scrambled[i] = static_cast<char>(scrambled[i] ^ 0x5A);
        int v = 0;
        for (const std::vector<char>* b : {&cut, &scrambled}) {
            const std::string path = dir.file(std::to_string(v++) + name);
            std::FILE* o = std::fopen(path.c_str(), "wb");
            std::fwrite(b->data(), 1, b->size(), o);
            std::fclose(o);
            FileImage got;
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
    EXPECT_EQ(std::system(("test -z \"$(ls -A '" + dir.path + "')\"").c_str()), 0) << "files left behind";
}

}  // namespace

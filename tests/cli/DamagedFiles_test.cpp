// Damaged files through the real command, a table per reader (PNG, TIFF, OpenEXR, JPEG): cut at several points, corrupt
// compressed data, missing strips, tiles or chunks, bad CRCs, and headers claiming 30000x30000
// with (next to) no data behind them. Each must stop the command with status 2 and one line
// naming the file, write nothing, and cost little memory: the command's peak resident size is
// measured (wait4) and must stay under 64 MB, whatever the header claims. The damaged files are
// made here from good ones, written by our writers or, for layouts ours do not write, by the
// codec libraries.
#include <gtest/gtest.h>
#include <zlib.h>

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfTiledOutputFile.h>
#include <tiffio.h>

#include <cstdio>
// jpeglib.h needs FILE and size_t first.
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "CliSpawn.h"
#include "ImageSamples.h"
#include "JpegSamples.h"

namespace {

using namespace clitest;
using ocli::FileFormat;
using ocli::FileImage;

constexpr long kPeakLimitKb = 64 * 1024;

struct Damaged {
    std::string name;  // also the file's name; its extension picks the output's
    std::string bytes;
};

// A smooth picture with a little noise: real compressed data (not stored blocks), so that a
// corrupted byte breaks the stream instead of only changing a pixel.
FileImage picture(int w, int h, int depth, int channels, unsigned seed, bool noise = true) {
    FileImage img(w, h, depth, channels);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c) {
                const double v = c == channels - 1 && img.hasAlpha()
                                     ? 0.5 + 0.5 * std::sin(x * 0.05)
                                     : 0.5 + 0.4 * std::sin((x + 2 * y) * 0.03 + c) + (noise ? (rng() % 64) / 2000.0 : 0.0);
                const std::size_t i = (static_cast<std::size_t>(y) * w + x) * channels + c;
                if (depth == 8) img.data[i] = static_cast<uint8_t>(std::lround(v * 255));
                else if (depth == 16) reinterpret_cast<uint16_t*>(img.data.data())[i] = static_cast<uint16_t>(std::lround(v * 65535));
                else reinterpret_cast<float*>(img.data.data())[i] = static_cast<float>(v);
            }
    return img;
}

// The file's bytes, the file itself removed: the damaged copies are made in memory.
std::string takeFile(const std::string& path) {
    const std::string bytes = fileBytes(path);
    std::remove(path.c_str());
    return bytes;
}

std::string written(const TempDir& dir, const std::string& name, const FileImage& img) {
    FileFormat format;
    EXPECT_TRUE(ocli::formatForName(name, &format));
    std::string error;
    EXPECT_TRUE(ocli::writeImage(dir.file(name), format, img, &error)) << error;
    return takeFile(dir.file(name));
}

// A good file's image, and the stem of its damaged copies' names.
struct Good {
    const char* stem;
    FileImage img;
};

void addCuts(std::vector<Damaged>* out, const std::string& stem, const std::string& ext, const std::string& good) {
    for (int percent : {3, 30, 60, 97})
        out->push_back({stem + "-cut" + std::to_string(percent) + ext, good.substr(0, good.size() * percent / 100)});
    out->push_back({stem + "-without-last-byte" + ext, good.substr(0, good.size() - 1)});
}

void flip(std::string* b, std::size_t at, std::size_t n) {
    for (std::size_t i = at; i < at + n && i < b->size(); ++i) (*b)[i] = static_cast<char>((*b)[i] ^ 0x5A);
}

uint32_t get32(const std::string& b, std::size_t at, bool big) {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= uint32_t{static_cast<uint8_t>(b[at + k])} << (big ? 24 - 8 * k : 8 * k);
    return v;
}
uint16_t get16(const std::string& b, std::size_t at) {  // little-endian: the TIFFs made here
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}
void put32(std::string* b, std::size_t at, uint32_t v, bool big) {
    for (int k = 0; k < 4; ++k) (*b)[at + k] = static_cast<char>(v >> (big ? 24 - 8 * k : 8 * k));
}

// --- PNG ------------------------------------------------------------------------------------

struct Chunk {
    std::size_t at;
    uint32_t length;
    std::string type;
};

std::vector<Chunk> chunksOf(const std::string& png) {
    std::vector<Chunk> out;
    for (std::size_t i = 8; i + 12 <= png.size(); i += 12 + get32(png, i, true))
        out.push_back({i, get32(png, i, true), png.substr(i + 4, 4)});
    return out;
}

std::string pngChunk(const std::string& type, const std::string& data) {
    std::string c(4, '\0');
    put32(&c, 0, static_cast<uint32_t>(data.size()), true);
    c += type + data + std::string(4, '\0');
    const auto* p = reinterpret_cast<const Bytef*>(c.data() + 4);
    put32(&c, c.size() - 4, static_cast<uint32_t>(crc32(0, p, static_cast<uInt>(4 + data.size()))), true);
    return c;
}

const std::string kPngSignature = "\x89PNG\r\n\x1a\n";

// The image data cut into three IDAT chunks, a tEXt chunk before and one after them.
std::string reChunked(const std::string& png) {
    std::string head, idat, tail;
    for (const Chunk& c : chunksOf(png)) {
        const std::string whole = png.substr(c.at, 12 + c.length);
        if (c.type == "IDAT") idat += png.substr(c.at + 8, c.length);
        else if (idat.empty()) head += whole;
        else tail += whole;
    }
    const std::size_t third = idat.size() / 3;
    return kPngSignature + head + pngChunk("tEXt", std::string("Comment\0before", 14)) +
           pngChunk("IDAT", idat.substr(0, third)) + pngChunk("IDAT", idat.substr(third, third)) +
           pngChunk("IDAT", idat.substr(2 * third)) + pngChunk("tEXt", std::string("Comment\0after", 13)) + tail;
}

// The n-th chunk of the type (-1: the last).
Chunk find(const std::string& png, const std::string& type, int n) {
    std::vector<Chunk> all;
    for (const Chunk& c : chunksOf(png))
        if (c.type == type) all.push_back(c);
    return all.at(n < 0 ? all.size() - 1 : static_cast<std::size_t>(n));
}

std::string deflated(const std::string& raw, int level = Z_DEFAULT_COMPRESSION) {
    uLongf n = compressBound(raw.size());
    std::string z(n, '\0');
    compress2(reinterpret_cast<Bytef*>(&z[0]), &n, reinterpret_cast<const Bytef*>(raw.data()), raw.size(), level);
    z.resize(n);
    return z;
}

std::string pngClaim(int colourType, int bits, bool interlaced, bool withData) {
    std::string ihdr(13, '\0');
    put32(&ihdr, 0, 30000, true);
    put32(&ihdr, 4, 30000, true);
    ihdr[8] = static_cast<char>(bits), ihdr[9] = static_cast<char>(colourType), ihdr[12] = interlaced ? 1 : 0;
    std::string png = kPngSignature + pngChunk("IHDR", ihdr);
    if (colourType == 3) png += pngChunk("PLTE", std::string(6, '\x40'));
    if (!withData) return png;
    return png + pngChunk("IDAT", deflated(std::string(100, '\0'))) + pngChunk("IEND", "");
}

std::string inflated(const std::string& z) {
    z_stream s{};
    inflateInit(&s);
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(z.data()));
    s.avail_in = static_cast<uInt>(z.size());
    std::string out;
    char buf[1 << 16];
    for (int r = Z_OK; r == Z_OK;) {
        s.next_out = reinterpret_cast<Bytef*>(buf);
        s.avail_out = sizeof buf;
        r = inflate(&s, Z_NO_FLUSH);
        out.append(buf, sizeof buf - s.avail_out);
    }
    inflateEnd(&s);
    return out;
}

// The file's image data inflated (its rows with their filter bytes).
std::string rowsOf(const std::string& png) {
    std::string z;
    for (const Chunk& c : chunksOf(png))
        if (c.type == "IDAT") z += png.substr(c.at + 8, c.length);
    return inflated(z);
}

// The file with `z` as its image data, in one IDAT chunk.
std::string withImageData(const std::string& png, const std::string& z) {
    const Chunk first = find(png, "IDAT", 0), last = find(png, "IDAT", -1);
    return png.substr(0, first.at) + pngChunk("IDAT", z) + png.substr(last.at + 12 + last.length);
}

// Image data that inflate well but do not make the rows: a filter type PNG has not, a row too
// many or too few, bytes after the stream's end; and image data split by another chunk.
void addImageDataDamage(std::vector<Damaged>* out, const std::string& stem, const std::string& good) {
    const std::string raw = rowsOf(good);
    const std::size_t stride = raw.size() / get32(good, 20, true);
    std::string b = raw;
    b[5 * stride] = 5;
    out->push_back({stem + "-unknown-filter.png", withImageData(good, deflated(b))});
    out->push_back({stem + "-extra-row.png", withImageData(good, deflated(raw + raw.substr(0, stride)))});
    out->push_back({stem + "-missing-row.png", withImageData(good, deflated(raw.substr(0, raw.size() - stride)))});
    out->push_back({stem + "-bytes-after-data.png", withImageData(good, deflated(raw) + std::string(4, '\0'))});
    const std::size_t second = find(good, "IDAT", 1).at;
    out->push_back({stem + "-split-data.png",
                    good.substr(0, second) + pngChunk("tEXt", std::string("Comment\0between", 15)) + good.substr(second)});
}

std::vector<Damaged> damagedPngs(const TempDir& dir) {
    std::vector<Damaged> out;
    const Good goods[] = {{"rgba8", picture(160, 120, 8, 4, 1)}, {"grey16", picture(150, 100, 16, 1, 2)},
                 {"rgb16", picture(90, 70, 16, 3, 3)}};
    for (const auto& g : goods) {
        const std::string stem = std::string("png-") + g.stem;
        const std::string good = reChunked(written(dir, "good.png", g.img));
        addCuts(&out, stem, ".png", good);
        const auto crcFlipped = [&](const std::string& type, int n) {
            std::string b = good;
            const Chunk c = find(good, type, n);
            flip(&b, c.at + 8 + c.length, 1);
            return b;
        };
        out.push_back({stem + "-bad-ihdr-crc.png", crcFlipped("IHDR", 0)});
        out.push_back({stem + "-bad-first-idat-crc.png", crcFlipped("IDAT", 0)});
        out.push_back({stem + "-bad-last-idat-crc.png", crcFlipped("IDAT", -1)});
        out.push_back({stem + "-bad-iend-crc.png", crcFlipped("IEND", 0)});
        out.push_back({stem + "-bad-text-crc-before-data.png", crcFlipped("tEXt", 0)});
        out.push_back({stem + "-bad-text-crc-after-data.png", crcFlipped("tEXt", 1)});
        {
            // Corrupt deflate data under a CRC that matches it.
            std::string b = good;
            const Chunk c = find(good, "IDAT", 1);
            flip(&b, c.at + 8 + c.length / 2, 16);
            b.replace(c.at, 12 + c.length, pngChunk("IDAT", b.substr(c.at + 8, c.length)));
            out.push_back({stem + "-corrupt-data.png", b});
        }
        {
            std::string b = good;
            const Chunk c = find(good, "IDAT", 1);
            b.erase(c.at, 12 + c.length);
            out.push_back({stem + "-missing-idat.png", b});
        }
        {
            std::string b = good;
            const Chunk c = find(good, "IEND", 0);
            b.erase(c.at);
            out.push_back({stem + "-without-iend.png", b});
        }
        addImageDataDamage(&out, stem, good);
    }
    {
        // An ICC profile inflating to 64 MB from a file of 64 KB: past the metadata limit.
        const std::string good = written(dir, "good.png", picture(8, 8, 8, 3, 4));
        const std::string z = deflated(std::string(64 << 20, '\0'), 9);
        const std::size_t idat = find(good, "IDAT", 0).at;
        out.push_back({"png-huge-profile.png",
                       good.substr(0, idat) + pngChunk("iCCP", std::string("big\0\0", 5) + z) + good.substr(idat)});
    }
    const struct {
        int colourType, bits;
    } claims[] = {{0, 1}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
    for (const auto& c : claims) {
        const std::string stem = "png-claim-type" + std::to_string(c.colourType) + "-" + std::to_string(c.bits) + "bit";
        out.push_back({stem + "-header-only.png", pngClaim(c.colourType, c.bits, false, false)});
        out.push_back({stem + "-short-data.png", pngClaim(c.colourType, c.bits, false, true)});
        out.push_back({stem + "-interlaced-short-data.png", pngClaim(c.colourType, c.bits, true, true)});
    }
    return out;
}

// --- TIFF -----------------------------------------------------------------------------------

struct TiffSpec {
    const char* stem;
    uint16_t photometric, bits, format, spp, planar;
    bool tiled;
    uint32_t width, height, rowsPerStrip;  // rowsPerStrip 0: the default
};

// A file of the layout; with `data` false only the directory is written (every strip or tile
// empty), which is what a header claiming its size with nothing behind it looks like.
std::string libtiffFile(const TempDir& dir, const TiffSpec& s, bool data) {
    const std::string path = dir.file("spec.tif");
    TIFF* t = TIFFOpen(path.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, s.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, s.height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, s.bits);
    TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, s.format);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, s.spp);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, s.photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, s.planar);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    if (s.photometric == PHOTOMETRIC_PALETTE) {
        std::vector<uint16_t> r(256), g(256), b(256);
        for (int i = 0; i < 256; ++i) r[i] = static_cast<uint16_t>(i * 257), g[i] = static_cast<uint16_t>(65535 - i * 257), b[i] = 0x8000;
        TIFFSetField(t, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
    }
    if (s.tiled) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, 32u);
        TIFFSetField(t, TIFFTAG_TILELENGTH, 32u);
    } else {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, s.rowsPerStrip ? s.rowsPerStrip : 8u);
    }
    if (data) {
        const tmsize_t unit = s.tiled ? TIFFTileSize(t) : TIFFStripSize(t);
        const uint32_t units = s.tiled ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t);
        std::vector<uint8_t> buf(static_cast<std::size_t>(unit));
        for (uint32_t u = 0; u < units; ++u) {
            for (std::size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<uint8_t>((i / 3 + u * 7) ^ (i % 5));
            if (s.format == SAMPLEFORMAT_IEEEFP)
                for (std::size_t i = 0; i + 4 <= buf.size(); i += 4) {
                    const float f = 0.001f * static_cast<float>((i + u) % 1000);
                    std::memcpy(&buf[i], &f, 4);
                }
            if (s.tiled) TIFFWriteEncodedTile(t, u, buf.data(), unit);
            else TIFFWriteEncodedStrip(t, u, buf.data(), unit);
        }
    }
    TIFFWriteDirectory(t);
    TIFFClose(t);
    return takeFile(path);
}

// The offsets and byte counts of a little-endian classic TIFF's strips or tiles: where they
// are listed in the file, and whether as SHORT or LONG values.
struct Units {
    std::size_t offsets = 0, counts = 0;
    bool shortCounts = false;
    uint32_t n = 0;
};

Units unitsOf(const std::string& tif) {
    Units u;
    const std::size_t ifd = get32(tif, 4, false);
    for (int e = 0; e < get16(tif, ifd); ++e) {
        const std::size_t at = ifd + 2 + 12 * static_cast<std::size_t>(e);
        const int tag = get16(tif, at), type = get16(tif, at + 2);
        const uint32_t count = get32(tif, at + 4, false);
        const std::size_t where = count * (type == 3 ? 2 : 4) <= 4 ? at + 8 : get32(tif, at + 8, false);
        if (tag == TIFFTAG_STRIPOFFSETS || tag == TIFFTAG_TILEOFFSETS) u.offsets = where, u.n = count;
        if (tag == TIFFTAG_STRIPBYTECOUNTS || tag == TIFFTAG_TILEBYTECOUNTS) u.counts = where, u.shortCounts = type == 3;
    }
    return u;
}

void addUnitDamage(std::vector<Damaged>* out, const std::string& stem, const std::string& good) {
    const Units u = unitsOf(good);
    if (u.n < 3 || u.offsets == 0 || u.counts == 0) {
        ADD_FAILURE() << stem << ": no strips or tiles found";
        return;
    }
    const uint32_t k = u.n / 2;
    const std::size_t countAt = u.counts + (u.shortCounts ? 2 : 4) * k;
    const std::size_t offset = get32(good, u.offsets + 4 * k, false);
    const std::size_t count = u.shortCounts ? get32(good, countAt, false) & 0xFFFF : get32(good, countAt, false);
    std::string b = good;
    b[countAt] = b[countAt + 1] = 0;
    if (!u.shortCounts) b[countAt + 2] = b[countAt + 3] = 0;
    out->push_back({stem + "-empty-unit.tif", b});
    b = good;
    put32(&b, u.offsets + 4 * k, static_cast<uint32_t>(good.size() + 4096), false);
    out->push_back({stem + "-unit-past-the-end.tif", b});
    b = good;
    flip(&b, offset + count / 2, 16);
    out->push_back({stem + "-corrupt-unit.tif", b});
    b = good;
    flip(&b, offset, 2);
    out->push_back({stem + "-corrupt-unit-header.tif", b});
}

std::vector<Damaged> damagedTiffs(const TempDir& dir) {
    std::vector<Damaged> out;
    const Good ours[] = {{"rgba8", picture(120, 90, 8, 4, 4)}, {"rgb16", picture(100, 80, 16, 3, 5)},
                {"greyfloat", picture(90, 70, 32, 1, 6)}};
    for (const auto& g : ours) {
        const std::string stem = std::string("tiff-") + g.stem;
        const std::string good = written(dir, "good.tif", g.img);
        addCuts(&out, stem, ".tif", good);
        addUnitDamage(&out, stem, good);
    }
    const TiffSpec layouts[] = {
        {"tiff-tiled-rgb8", PHOTOMETRIC_RGB, 8, SAMPLEFORMAT_UINT, 3, PLANARCONFIG_CONTIG, true, 100, 70, 0},
        {"tiff-tiled-planar-float", PHOTOMETRIC_RGB, 32, SAMPLEFORMAT_IEEEFP, 3, PLANARCONFIG_SEPARATE, true, 70, 70, 0},
        {"tiff-planar-rgba16", PHOTOMETRIC_RGB, 16, SAMPLEFORMAT_UINT, 4, PLANARCONFIG_SEPARATE, false, 60, 40, 0},
        {"tiff-palette8", PHOTOMETRIC_PALETTE, 8, SAMPLEFORMAT_UINT, 1, PLANARCONFIG_CONTIG, false, 80, 60, 0},
        {"tiff-cmyk8", PHOTOMETRIC_SEPARATED, 8, SAMPLEFORMAT_UINT, 4, PLANARCONFIG_CONTIG, false, 80, 60, 0},
        {"tiff-grey2", PHOTOMETRIC_MINISBLACK, 2, SAMPLEFORMAT_UINT, 1, PLANARCONFIG_CONTIG, false, 200, 60, 0},
    };
    for (const TiffSpec& s : layouts) {
        const std::string good = libtiffFile(dir, s, true);
        addCuts(&out, s.stem, ".tif", good);
        addUnitDamage(&out, s.stem, good);
    }
    // Directories claiming 30000x30000 with every strip or tile empty: one strip, a strip per
    // row, or tiles; at every depth and colour model read.
    const TiffSpec claims[] = {
        {"rgb8", PHOTOMETRIC_RGB, 8, SAMPLEFORMAT_UINT, 3, PLANARCONFIG_CONTIG, false, 30000, 30000, 30000},
        {"rgba16", PHOTOMETRIC_RGB, 16, SAMPLEFORMAT_UINT, 4, PLANARCONFIG_CONTIG, false, 30000, 30000, 30000},
        {"rgbafloat", PHOTOMETRIC_RGB, 32, SAMPLEFORMAT_IEEEFP, 4, PLANARCONFIG_CONTIG, false, 30000, 30000, 30000},
        {"rgbafloat-strip-per-row", PHOTOMETRIC_RGB, 32, SAMPLEFORMAT_IEEEFP, 4, PLANARCONFIG_CONTIG, false, 30000, 30000, 1},
        {"grey1", PHOTOMETRIC_MINISBLACK, 1, SAMPLEFORMAT_UINT, 1, PLANARCONFIG_CONTIG, false, 30000, 30000, 30000},
        {"palette8", PHOTOMETRIC_PALETTE, 8, SAMPLEFORMAT_UINT, 1, PLANARCONFIG_CONTIG, false, 30000, 30000, 30000},
        {"cmyk16", PHOTOMETRIC_SEPARATED, 16, SAMPLEFORMAT_UINT, 4, PLANARCONFIG_CONTIG, false, 30000, 30000, 30000},
        {"planar-rgb16", PHOTOMETRIC_RGB, 16, SAMPLEFORMAT_UINT, 3, PLANARCONFIG_SEPARATE, false, 30000, 30000, 64},
        {"tiled-rgbafloat", PHOTOMETRIC_RGB, 32, SAMPLEFORMAT_IEEEFP, 4, PLANARCONFIG_CONTIG, true, 30000, 30000, 0},
    };
    for (const TiffSpec& s : claims) out.push_back({std::string("tiff-claim-") + s.stem + ".tif", libtiffFile(dir, s, false)});
    // Uncompressed tiles, the offsets' count cut to 2 of 4: libtiff reads the others as zeros.
    {
        const std::string path = dir.file("tiles.tif");
        TIFF* t = TIFFOpen(path.c_str(), "w");
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 64u);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, 64u);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_TILEWIDTH, 32u);
        TIFFSetField(t, TIFFTAG_TILELENGTH, 32u);
        std::vector<uint8_t> tile(32 * 32 * 3, 200);
        for (uint32_t k = 0; k < 4; ++k) TIFFWriteEncodedTile(t, k, tile.data(), static_cast<tmsize_t>(tile.size()));
        TIFFWriteDirectory(t);
        TIFFClose(t);
        std::string b = takeFile(path);
        const std::size_t ifd = get32(b, 4, false);
        for (int e = 0; e < get16(b, ifd); ++e) {
            const std::size_t at = ifd + 2 + 12 * static_cast<std::size_t>(e);
            if (get16(b, at) == TIFFTAG_TILEOFFSETS) put32(&b, at + 4, 2, false);
        }
        out.push_back({"tiff-tile-offsets-cut-short.tif", b});
    }
    // Valid, but a bomb: 30000 one-row strips of 30000 grey samples that all share one strip's
    // data (about 270 KB for 858 MB).
    {
        const std::string path = dir.file("shared.tif");
        TIFF* t = TIFFOpen(path.c_str(), "w");
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 30000u);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, 30000u);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 1u);
        std::vector<uint8_t> row(30000, 77);
        TIFFWriteEncodedStrip(t, 0, row.data(), 30000);
        TIFFWriteDirectory(t);
        TIFFClose(t);
        std::string b = takeFile(path);
        const Units u = unitsOf(b);
        const uint32_t first = get32(b, u.offsets, false);
        for (uint32_t k = 1; k < u.n; ++k) {
            put32(&b, u.offsets + 4 * k, first, false);
            if (u.shortCounts) b[u.counts + 2 * k] = static_cast<char>(30000 & 0xFF), b[u.counts + 2 * k + 1] = static_cast<char>(30000 >> 8);
            else put32(&b, u.counts + 4 * k, 30000, false);
        }
        out.push_back({"tiff-shared-strip-bomb.tif", b});
    }
    return out;
}

// --- OpenEXR --------------------------------------------------------------------------------

// Where the (single-part) header ends: the chunk offset table starts there.
std::size_t exrHeaderEnd(const std::string& exr) {
    std::size_t i = 8;
    while (exr[i] != '\0') {
        i = exr.find('\0', i) + 1;  // name
        i = exr.find('\0', i) + 1;  // type
        i += 4 + get32(exr, i, false);
    }
    return i + 1;
}

// The header with its data window changed to w x h, followed by `chunks` empty offsets.
std::string exrClaim(const std::string& good, int w, int h, std::size_t chunks) {
    std::string head = good.substr(0, exrHeaderEnd(good));
    const std::size_t at = head.find(std::string("dataWindow\0box2i\0", 17));
    const std::size_t box = at + 17 + 4;
    put32(&head, box + 8, static_cast<uint32_t>(w - 1), false);
    put32(&head, box + 12, static_cast<uint32_t>(h - 1), false);
    const std::size_t display = head.find(std::string("displayWindow\0box2i\0", 20)) + 20 + 4;
    put32(&head, display + 8, static_cast<uint32_t>(w - 1), false);
    put32(&head, display + 12, static_cast<uint32_t>(h - 1), false);
    return head + std::string(8 * chunks, '\0');
}

std::string tiledExr(const TempDir& dir, int w, int h, int tile) {
    const std::string path = dir.file("tiled.exr");
    Imf::Header header(w, h);
    header.setTileDescription(Imf::TileDescription(tile, tile, Imf::ONE_LEVEL));
    header.compression() = Imf::ZIP_COMPRESSION;
    for (const char* n : {"R", "G", "B"}) header.channels().insert(n, Imf::Channel(Imf::HALF));
    std::vector<half> px(static_cast<std::size_t>(w) * h * 3);
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = half(static_cast<float>(std::sin(i * 0.01) * 0.5 + 0.5));
    {
        Imf::TiledOutputFile file(path.c_str(), header);
        Imf::FrameBuffer fb;
        for (int c = 0; c < 3; ++c)
            fb.insert(c == 0 ? "R" : c == 1 ? "G" : "B",
                      Imf::Slice(Imf::HALF, reinterpret_cast<char*>(px.data() + c), 3 * sizeof(half), 3 * sizeof(half) * w));
        file.setFrameBuffer(fb);
        file.writeTiles(0, file.numXTiles() - 1, 0, file.numYTiles() - 1);
    }
    return takeFile(path);
}

std::vector<Damaged> damagedExrs(const TempDir& dir) {
    std::vector<Damaged> out;
    const struct {
        const char* stem;
        std::string good;
        std::size_t chunks;
        bool tiled;
    } goods[] = {{"exr-rgba", written(dir, "good.exr", picture(90, 80, 32, 4, 7, false)), 5, false},
                 {"exr-grey", written(dir, "good.exr", picture(70, 64, 32, 1, 8, false)), 4, false},
                 {"exr-tiled", tiledExr(dir, 96, 64, 32), 6, true}};
    for (const auto& g : goods) {
        const std::string stem = g.stem;
        addCuts(&out, stem, ".exr", g.good);
        // A chunk: its coordinates (y, or four for a tile), its size, its data.
        const std::size_t table = exrHeaderEnd(g.good), k = table + 8 * (g.chunks / 2);
        const uint32_t chunk = get32(g.good, k, false);
        const std::size_t head = g.tiled ? 20 : 8, size = get32(g.good, chunk + head - 4, false);
        std::string b = g.good;
        b.erase(chunk, head + size);
        out.push_back({stem + "-missing-chunk.exr", b});
        b = g.good;
        flip(&b, chunk + head + size / 2, 16);
        out.push_back({stem + "-corrupt-chunk.exr", b});
    }
    {
        // An attribute claiming 2 GB.
        std::string b = goods[0].good;
        const std::size_t at = b.find(std::string("channels\0chlist\0", 16)) + 16;
        put32(&b, at, 0x7FFFFFF0, false);
        out.push_back({"exr-huge-attribute.exr", b});
    }
    // 30000 rows in chunks of 16 (zip), or 256-pixel tiles: the offsets all there, the data not.
    out.push_back({"exr-claim-scanlines.exr", exrClaim(goods[0].good, 30000, 30000, 30000 / 16)});
    out.push_back({"exr-claim-tiles.exr", exrClaim(tiledExr(dir, 512, 512, 256), 30000, 30000, 118 * 118)});
    return out;
}

// --- JPEG -------------------------------------------------------------------------------------

// A JPEG of the picture by libjpeg itself: progressive, or with a restart marker every row of
// blocks, which our writer does not write.
std::string libjpegFile(const FileImage& img, bool progressive, bool restarts) {
    return libjpegBytes(img.width, img.height, img.channels, img.channels == 1 ? JCS_GRAYSCALE : JCS_RGB,
                        [&](int y) { return img.row(y); },
                        [&](jpeg_compress_struct& c) {
                            if (progressive) jpeg_simple_progression(&c);
                            if (restarts) c.restart_in_rows = 1;
                        });
}

// Where the first segment of one of the markers starts (its FF), and where the first scan's
// data starts.
std::size_t segment(const std::string& jpg, std::initializer_list<uint8_t> markers) {
    for (std::size_t i = 2; i + 4 <= jpg.size();) {
        for (uint8_t m : markers)
            if (static_cast<uint8_t>(jpg[i + 1]) == m) return i;
        i += 2 + (static_cast<uint8_t>(jpg[i + 2]) << 8 | static_cast<uint8_t>(jpg[i + 3]));
    }
    ADD_FAILURE() << "no such marker";
    return 0;
}
std::size_t scanData(const std::string& jpg) {
    const std::size_t sos = segment(jpg, {0xDA});
    return sos + 2 + (static_cast<uint8_t>(jpg[sos + 2]) << 8 | static_cast<uint8_t>(jpg[sos + 3]));
}

// The frame header changed to 30000x30000: with nothing after the first scan's header, or with
// the small image's data and EOI.
void addJpegClaims(std::vector<Damaged>* out, const std::string& stem, const std::string& good) {
    std::string claim = good;
    const std::size_t sof = segment(good, {0xC0, 0xC2});  // baseline or progressive
    for (std::size_t at : {sof + 5, sof + 7}) claim[at] = static_cast<char>(30000 >> 8), claim[at + 1] = static_cast<char>(30000 & 0xFF);
    out->push_back({stem + "-claim-header-only.jpg", claim.substr(0, scanData(claim))});
    out->push_back({stem + "-claim-small-data.jpg", claim});
}

std::vector<Damaged> damagedJpegs(const TempDir& dir) {
    std::vector<Damaged> out;
    ocli::WriteOptions low;
    low.quality = 60;
    std::string error;
    EXPECT_TRUE(ocli::writeImage(dir.file("low.jpg"), FileFormat::Jpeg, picture(130, 90, 8, 3, 9), low, &error));
    const struct {
        const char* stem;
        std::string good;
    } goods[] = {{"jpeg-rgb", written(dir, "good.jpg", picture(140, 100, 8, 3, 10))},
                 {"jpeg-grey", written(dir, "good.jpg", picture(120, 90, 8, 1, 11))},
                 {"jpeg-rgb420", fileBytes(dir.file("low.jpg"))},
                 {"jpeg-progressive", libjpegFile(picture(150, 110, 8, 3, 12), true, false)},
                 {"jpeg-restarts", libjpegFile(picture(100, 80, 8, 3, 13), false, true)}};
    std::remove(dir.file("low.jpg").c_str());
    for (const auto& g : goods) {
        const std::string stem = g.stem;
        addCuts(&out, stem, ".jpg", g.good);
        const std::size_t data = scanData(g.good), middle = data + (g.good.size() - data) / 2;
        std::string b = g.good;
        flip(&b, middle, 16);
        out.push_back({stem + "-corrupt-data.jpg", b});
        b = g.good;
        b.erase(middle, 300);
        out.push_back({stem + "-missing-data.jpg", b});
        addJpegClaims(&out, stem, g.good);
    }
    // Valid, but arithmetic-coded: 208 bytes for 30000x30000 flat pixels (2.5 GB decoded).
    const std::vector<JSAMPLE> flat(30000 * 3, 128);
    out.push_back({"jpeg-arithmetic-flat-30000.jpg",
                   libjpegBytes(30000, 30000, 3, JCS_RGB, [&](int) { return flat.data(); },
                                [](jpeg_compress_struct& c) { c.arith_code = TRUE; })});
    return out;
}

// --- The table ------------------------------------------------------------------------------

void expectRefused(const std::vector<Damaged>& files) {
    TempDir dir;
    for (const Damaged& d : files) putFile(dir.file(d.name), d.bytes);
#ifdef ORVANE_SANITIZED
    // The sanitizers' own memory dwarfs a read's: what counts there is the peak above that of a
    // command that reads nothing (a file that is no image).
    putFile(dir.file("no-image.png"), "not an image\n");
    const long baseKb = runOrvane(dir, {"render", "no-image.png", "out.png", "--radius", "1", "--memory", "1T"}).peakKb;
    std::remove(dir.file("no-image.png").c_str());
#else
    const long baseKb = 0;
#endif
    long worstKb = 0;
    std::string worst;
    for (const Damaged& d : files) {
        SCOPED_TRACE(d.name + " (" + std::to_string(d.bytes.size()) + " bytes)");
        const std::string ext = d.name.substr(d.name.rfind('.'));
        const std::string out = "out" + (ext == ".tif" ? std::string(".tif") : ext);
        // A radius (no warning that nothing blurs) and a budget that lets every claimed size
        // through to its reader: the reader has to refuse it.
        const Child c = runOrvane(dir, {"render", d.name, out, "--radius", "1", "--memory", "1T"});
        EXPECT_EQ(c.code(), 2) << c.err;
        EXPECT_EQ(c.err.rfind("orvane: " + d.name + ": ", 0), 0u) << c.err;
        EXPECT_EQ(std::count(c.err.begin(), c.err.end(), '\n'), 1) << c.err;
        EXPECT_FALSE(dir.has(out)) << "an output was written";
        std::remove(dir.file(out).c_str());
        EXPECT_LT(c.peakKb - baseKb, kPeakLimitKb) << c.err;
        if (c.peakKb > worstKb) worstKb = c.peakKb, worst = d.name;
    }
    std::printf("%zu damaged files, largest peak %ld KB (%s)\n", files.size(), worstKb, worst.c_str());
    std::size_t entries = 0;
    for (const Damaged& d : files) entries += dir.has(d.name);
    EXPECT_EQ(entries, files.size());
    // Qualified: the count above is a local of the same name.
    EXPECT_EQ(clitest::entries(dir.path).size(), files.size()) << "stray files";
}

TEST(DamagedFiles, PngIsRefusedInLittleMemory) {
    TempDir dir;
    expectRefused(damagedPngs(dir));
}

TEST(DamagedFiles, TiffIsRefusedInLittleMemory) {
    TempDir dir;
    expectRefused(damagedTiffs(dir));
}

TEST(DamagedFiles, OpenExrIsRefusedInLittleMemory) {
    TempDir dir;
    expectRefused(damagedExrs(dir));
}

TEST(DamagedFiles, JpegIsRefusedInLittleMemory) {
    TempDir dir;
    expectRefused(damagedJpegs(dir));
}

}  // namespace

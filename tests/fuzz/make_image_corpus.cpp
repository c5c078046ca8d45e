// Writes the seed inputs of the image readers' fuzz corpora, one folder per reader: small good
// files of every layout each reader takes, and the inputs of the defects the readers once had
// (headers claiming 30000x30000 with no data behind them, a profile inflating past the metadata
// limit, corrupt data under a valid frame). Usage: fuzz_make_image_corpus <folder>
#include <fcntl.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfStandardAttributes.h>
#include <ImfTiledOutputFile.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/ImageFile.h"
#include "cli/ImagePng.h"

namespace {

using ocli::FileFormat;
using ocli::FileImage;

// Set once by main before anything calls path(), which prefixes it to each name.
std::string root;

std::string path(const char* reader, const std::string& name) { return root + "/" + reader + "/" + name; }

// A file that cannot be opened gives an empty string, not an error.
std::string bytesOf(const std::string& file) {
    std::ifstream f(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void put(const char* reader, const std::string& name, const std::string& bytes) {
    std::ofstream(path(reader, name), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Samples follow a sine between 0.05 and 0.95 of full scale, so 8-bit values stay within 12 to
// 242. The index runs over samples, not pixels, so the channels of one pixel differ. data.size()
// counts bytes, hence the division by the bytes per sample.
FileImage wave(int w, int h, int depth, int channels) {
    FileImage img(w, h, depth, channels);
    for (std::size_t i = 0; i < img.data.size() / (depth / 8); ++i) {
        const double v = 0.5 + 0.45 * std::sin(static_cast<double>(i) * 0.7);
        if (depth == 8) img.data[i] = static_cast<uint8_t>(v * 255);
        else if (depth == 16) reinterpret_cast<uint16_t*>(img.data.data())[i] = static_cast<uint16_t>(v * 65535);
        else reinterpret_cast<float*>(img.data.data())[i] = static_cast<float>(v);
    }
    return img;
}

// Writes a seed with the project's own writer, adding a 300-byte filler profile and, except for
// EXR, metadata entries in the format's own terms. A failure is printed and returned, so main can
// go on with the other seeds.
bool ours(const char* reader, const std::string& name, FileFormat f, FileImage img, int quality = 92) {
    img.metadata.format = f;
    img.metadata.icc = std::string(300, '\x5a');
    // The length is explicit because the text holds zero bytes, where a plain literal would end;
    // the same goes for the 16 bytes of Exif below.
    if (f == FileFormat::Png) img.metadata.entries = {{"tEXt", "Title", "seed"}, {"iTXt", "Author", std::string("\1en\0\0me", 7)}};
    if (f == FileFormat::Tiff) img.metadata.entries = {{"270", "", "seed"}};
    if (f == FileFormat::Jpeg) img.metadata.entries = {{"APP1", "", std::string("Exif\0\0II*\0\x08\0\0\0\0\0", 16)}};
    ocli::WriteOptions o;
    o.quality = quality;
    std::string error;
    if (ocli::writeImage(path(reader, name), f, img, o, &error)) return true;
    std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
    return false;
}

// A PNG with every row under the filter (the command's files have one filter throughout).
bool pngFiltered(const std::string& name, const FileImage& img, int filter) {
    const int fd = ::open(path("png", name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string error;
    const bool ok = fd >= 0 && ocli::codec::png::writeFile(fd, img, {5, filter, 1}, &error);
    if (fd >= 0) ::close(fd);
    if (!ok) std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
    return ok;
}

// PNG stores integers with the high byte first: 30000 is 0x7530 and becomes 00 00 75 30.
std::string be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

// The length field counts the data alone, while the CRC covers type and data but not the length.
// An empty IEND thus has length 0 and a CRC over its four letters.
std::string pngChunk(const std::string& type, const std::string& data) {
    const std::string body = type + data;
    return be32(static_cast<uint32_t>(data.size())) + body +
           be32(static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// n goes in as the buffer's capacity and comes back as the compressed size; without the resize,
// the unused end of the buffer would follow the stream as zeros.
std::string deflated(const std::string& raw) {
    uLongf n = compressBound(raw.size());
    std::string z(n, '\0');
    compress2(reinterpret_cast<Bytef*>(&z[0]), &n, reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 9);
    z.resize(n);
    return z;
}

// sig, IHDR (30000x30000 of the type), a PLTE for palettes, a few bytes of image data, IEND.
std::string pngClaim(int colourType, int bits) {
    // IHDR is 13 bytes: two sides, depth, colour type, and three zeros for compression, filter and
    // interlace. Colour type 6 is RGBA, so at 8 bits the header claims 3.6 GB of samples, while
    // the image data inflates to 20 bytes. The chunks and their CRCs are valid, so the lie is in
    // the size and not in the framing.
    const std::string ihdr = be32(30000) + be32(30000) + char(bits) + char(colourType) + std::string(3, '\0');
    return "\x89PNG\r\n\x1a\n" + pngChunk("IHDR", ihdr) + (colourType == 3 ? pngChunk("PLTE", std::string(6, '\x40')) : "") +
           pngChunk("IDAT", deflated(std::string(20, '\0'))) + pngChunk("IEND", "");
}

// A directory claiming the size; every strip empty unless `data` (then one row per strip).
void libtiff(const std::string& file, uint32_t w, uint32_t h, uint16_t photometric, uint16_t bits, uint16_t spp,
             uint16_t format, bool data, uint16_t compression = COMPRESSION_ADOBE_DEFLATE, bool tiled = false) {
    TIFF* t = TIFFOpen(file.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, format);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    // libtiff assumes 2 by 2 chroma subsampling unless told otherwise; 1 by 1 gives every pixel
    // its own three samples.
    if (photometric == PHOTOMETRIC_YCBCR) TIFFSetField(t, TIFFTAG_YCBCRSUBSAMPLING, 1, 1);
    // This tag belongs to the JPEG codec, so it can be set only after the compression is chosen.
    // It makes libtiff take RGB samples and convert them to YCbCr itself.
    if (compression == COMPRESSION_JPEG) TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    if (photometric == PHOTOMETRIC_PALETTE) {
        // The map is three runs of 1 << bits entries, red, green, then blue: 48 values for 4 bits,
        // 768 for 8. The products wrap at 16 bits.
        std::vector<uint16_t> map(std::size_t{3} << bits);
        for (std::size_t i = 0; i < map.size(); ++i) map[i] = static_cast<uint16_t>(i * 977);
        TIFFSetField(t, TIFFTAG_COLORMAP, map.data(), map.data() + (1 << bits), map.data() + (2 << bits));
    }
    if (tiled) {
        // TIFF tile sides must be multiples of 16. A 20x16 image takes two tiles, the second with
        // just 4 of its 16 columns inside the image.
        TIFFSetField(t, TIFFTAG_TILEWIDTH, 16u);
        TIFFSetField(t, TIFFTAG_TILELENGTH, 16u);
    } else {
        // A JPEG strip needs a multiple of 8 rows here, so 16 rows make two strips; other data
        // gets a strip for each row. Without data, one strip spans the whole height.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, data ? (compression == COMPRESSION_JPEG ? 8u : 1u) : h);
    }
    if (data) {
        // The count and the size follow from the tags set above, so they are asked for last. A
        // 20-pixel row takes 3 bytes at 1 bit, 10 at 4 bits and 160 as 16-bit CMYK.
        const uint32_t units = tiled ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t);
        const tmsize_t size = tiled ? TIFFTileSize(t) : TIFFStripSize(t);
        std::vector<uint8_t> buf(static_cast<std::size_t>(size));
        for (uint32_t u = 0; u < units; ++u) {
            for (std::size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<uint8_t>(i * 13 + u * 5);
            if (tiled) TIFFWriteEncodedTile(t, u, buf.data(), size);
            else TIFFWriteEncodedStrip(t, u, buf.data(), size);
        }
    }
    TIFFWriteDirectory(t);
    TIFFClose(t);
}

// 20x12 in 8x8 tiles gives 3 by 2 tiles, with the right column and the bottom row cut short by the
// image's edge. A and Y alternate in one buffer, so a pixel step is 2 halves and a row step 40.
// The file is completed when f is destroyed, at the end of the function.
void tiledExr(const std::string& file) {
    Imf::Header h(20, 12);
    h.setTileDescription(Imf::TileDescription(8, 8, Imf::ONE_LEVEL));
    for (const char* n : {"A", "Y"}) h.channels().insert(n, Imf::Channel(Imf::HALF));
    Imf::addComments(h, "seed");
    std::vector<half> px(20 * 12 * 2, half(0.25f));
    Imf::TiledOutputFile f(file.c_str(), h);
    Imf::FrameBuffer fb;
    fb.insert("A", Imf::Slice(Imf::HALF, reinterpret_cast<char*>(px.data()), 2 * sizeof(half), 40 * sizeof(half)));
    fb.insert("Y", Imf::Slice(Imf::HALF, reinterpret_cast<char*>(px.data() + 1), 2 * sizeof(half), 40 * sizeof(half)));
    f.setFrameBuffer(fb);
    f.writeTiles(0, f.numXTiles() - 1, 0, f.numYTiles() - 1);
}

// Our OpenEXR's header with its windows set to 30000x30000 and an offset table of zeros.
std::string exrClaim(const std::string& good) {
    // Attributes start after the 4-byte magic and the 4-byte version. Each is a name and a type,
    // both ended by a zero, then a little-endian size and that many bytes. The loop skips from one
    // to the next until an empty name, the zero that ends the header; the substr below keeps that
    // zero.
    std::size_t i = 8;
    while (good[i] != '\0') {
        i = good.find('\0', good.find('\0', i) + 1) + 1;
        i += 4 + (uint8_t(good[i]) | uint8_t(good[i + 1]) << 8 | uint8_t(good[i + 2]) << 16 | uint32_t(uint8_t(good[i + 3])) << 24);
    }
    std::string head = good.substr(0, i + 1);
    for (const char* window : {"dataWindow", "displayWindow"}) {
        // The 11 bytes after the name are its zero, "box2i" with its zero, and the 4-byte size.
        // The box holds xMin, yMin, xMax and yMax, so the maxima lie at 8 and 12. They are
        // inclusive, hence 29999, stored as 2F 75 00 00.
        const std::size_t at = head.find(std::string(window) + '\0' + "box2i") + std::strlen(window) + 11;
        for (std::size_t k : {at + 8, at + 12}) head[k] = char(29999 & 0xFF), head[k + 1] = char(29999 >> 8), head[k + 2] = head[k + 3] = 0;
    }
    // One 8-byte offset for every 16 rows: 1875 entries, 15000 bytes.
    return head + std::string(8 * (30000 / 16), '\0');
}

}  // namespace

// Writes the good seeds first, then the damaged files, several of which are made by patching a
// seed read back from disk; those seeds must therefore exist before the patching starts.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    root = argv[1];
    // The empty entry creates the root itself, which has to exist before its subfolders. A folder
    // that is already there makes mkdir fail, which does no harm.
    for (const char* r : {"", "/png", "/tiff", "/exr", "/jpeg"}) ::mkdir((root + r).c_str(), 0755);
    bool ok = true;
    for (int c = 1; c <= 4; ++c) {
        const std::string n = std::to_string(c);
        ok &= ours("png", "seed-" + n + "ch-8bit.png", FileFormat::Png, wave(6, 5, 8, c));
        ok &= ours("png", "seed-" + n + "ch-16bit.png", FileFormat::Png, wave(5, 4, 16, c));
        ok &= ours("tiff", "seed-" + n + "ch-8bit.tif", FileFormat::Tiff, wave(6, 5, 8, c));
        ok &= ours("tiff", "seed-" + n + "ch-16bit.tif", FileFormat::Tiff, wave(5, 4, 16, c));
        ok &= ours("tiff", "seed-" + n + "ch-float.tif", FileFormat::Tiff, wave(4, 3, 32, c));
        ok &= ours("exr", "seed-" + n + "ch.exr", FileFormat::Exr, wave(5, 4, 32, c));
    }
    // The position in this list is PNG's own filter number, 0 for none to 4 for Paeth, and is
    // passed on as such.
    const char* const filters[] = {"none", "sub", "up", "average", "paeth"};
    for (int f = 0; f < 5; ++f) ok &= pngFiltered(std::string("seed-filter-") + filters[f] + "-3ch-8bit.png", wave(9, 7, 8, 3), f);
    ok &= pngFiltered("seed-filter-paeth-4ch-16bit.png", wave(5, 4, 16, 4), 4);
    // Sides such as 17x9 and 19x11 are no multiples of 8, so the last JPEG blocks in each
    // direction are partly outside the image.
    ok &= ours("jpeg", "seed-grey.jpg", FileFormat::Jpeg, wave(17, 9, 8, 1));
    ok &= ours("jpeg", "seed-rgb-444.jpg", FileFormat::Jpeg, wave(17, 9, 8, 3), 95);
    ok &= ours("jpeg", "seed-rgb-420.jpg", FileFormat::Jpeg, wave(19, 11, 8, 3), 50);
    // Reused for each libtiff file and removed further down. The replay test takes every entry of
    // the folder as an input, so a leftover would be replayed too.
    const std::string tmp = root + "/tiff/.tmp.tif";
    const struct {
        const char* name;
        uint16_t photometric, bits, spp, compression;
        bool tiled;
    } tiffs[] = {{"seed-palette4.tif", PHOTOMETRIC_PALETTE, 4, 1, COMPRESSION_LZW, false},
                 {"seed-grey1-packbits.tif", PHOTOMETRIC_MINISWHITE, 1, 1, COMPRESSION_PACKBITS, false},
                 {"seed-cmyk16.tif", PHOTOMETRIC_SEPARATED, 16, 4, COMPRESSION_ADOBE_DEFLATE, false},
                 {"seed-tiled-rgba8.tif", PHOTOMETRIC_RGB, 8, 4, COMPRESSION_ADOBE_DEFLATE, true},
                 {"seed-ycbcr.tif", PHOTOMETRIC_YCBCR, 8, 3, COMPRESSION_NONE, false},
                 {"seed-jpeg-ycbcr.tif", PHOTOMETRIC_YCBCR, 8, 3, COMPRESSION_JPEG, false}};
    for (const auto& t : tiffs) {
        libtiff(tmp, 20, 16, t.photometric, t.bits, t.spp, SAMPLEFORMAT_UINT, true, t.compression, t.tiled);
        put("tiff", t.name, bytesOf(tmp));
    }
    tiledExr(root + "/exr/seed-tiled-grey-alpha.exr");
    // The defects' inputs.
    put("png", "defect-claim-30000-8bit.png", pngClaim(6, 8));
    put("png", "defect-claim-30000-16bit.png", pngClaim(6, 16));
    put("png", "defect-claim-30000-palette.png", pngClaim(3, 8));
    {
        const std::string plain = root + "/png/.plain.png";
        std::string error;
        ok &= ocli::writeImage(plain, FileFormat::Png, wave(8, 8, 8, 3), &error);
        const std::string good = bytesOf(plain);
        std::remove(plain.c_str());
        // find lands on the chunk's type; its length field starts 4 bytes earlier, and a new chunk
        // has to go in before that.
        const std::size_t idat = good.find("IDAT") - 4;
        // An iCCP chunk holds a name, a zero, a compression method (0 for deflate) and the stream,
        // and must come before the image data. 64 MB of zeros deflate to well under 1 MB, so the
        // file stays small while the profile does not.
        put("png", "defect-profile-inflating-to-64mb.png",
            good.substr(0, idat) + pngChunk("iCCP", std::string("big\0\0", 5) + deflated(std::string(64 << 20, '\0'))) +
                good.substr(idat));
        // IEND ends the file with length, type and CRC; cutting 4 bytes leaves the first two.
        put("png", "defect-iend-without-crc.png", good.substr(0, good.size() - 4));
    }
    libtiff(tmp, 30000, 30000, PHOTOMETRIC_PALETTE, 8, 1, SAMPLEFORMAT_UINT, false);
    put("tiff", "defect-claim-30000-palette.tif", bytesOf(tmp));
    // Four 32-bit floats make 16 bytes per pixel, so this directory claims 14.4 GB.
    libtiff(tmp, 30000, 30000, PHOTOMETRIC_RGB, 32, 4, SAMPLEFORMAT_IEEEFP, false);
    put("tiff", "defect-claim-30000-float.tif", bytesOf(tmp));
    {
        // Noise deflates to stored blocks: a changed byte in one inflates without a fault, and
        // only the stream's checksum, which libtiff never reaches, tells.
        FileImage noise(16, 16, 8, 4);
        // A fixed start makes the same noise on every run. The top byte is taken because the low
        // bits of such a generator repeat after short periods.
        uint32_t x = 12345;
        for (uint8_t& b : noise.data) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
        std::string error;
        ok &= ocli::writeImage(tmp, FileFormat::Tiff, noise, &error);
        std::string t = bytesOf(tmp);
        t[8 + 500] = static_cast<char>(t[8 + 500] ^ 0x40);  // the strip's data starts after the 8-byte header
        put("tiff", "defect-deflate-checksum.tif", t);
    }
    std::remove(tmp.c_str());
    const std::string exr = bytesOf(path("exr", "seed-4ch.exr"));
    put("exr", "defect-claim-30000.exr", exrClaim(exr));
    {
        std::string b = exr;
        // The name and type with their zeros are 16 bytes, so at is the size field. The bytes f0
        // ff ff 7f read as 0x7FFFFFF0, 16 below 2 GB and still positive as a signed 32-bit number.
        const std::size_t at = b.find(std::string("channels\0chlist\0", 16)) + 16;
        b[at] = '\xf0', b[at + 1] = b[at + 2] = '\xff', b[at + 3] = '\x7f';
        put("exr", "defect-attribute-claiming-2gb.exr", b);
    }
    {
        std::string j = bytesOf(path("jpeg", "seed-rgb-444.jpg"));
        // The marker FF C0 opens the baseline frame header: 2 bytes of length and 1 of precision
        // follow, so height is at 5 and width at 7, high byte first.
        const std::size_t sof = j.find("\xff\xc0");
        for (std::size_t k : {sof + 5, sof + 7}) j[k] = char(30000 >> 8), j[k + 1] = char(30000 & 0xFF);
        put("jpeg", "defect-claim-30000.jpg", j);
    }
    // A failed seed does not stop the run; it shows in the exit code.
    return ok ? 0 : 1;
}

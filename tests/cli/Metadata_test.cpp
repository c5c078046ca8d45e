// Metadata is copied as it is: each format's own (PNG's colour and text chunks, TIFF's profile,
// resolution and descriptive tags, OpenEXR's attributes, JPEG's ICC and Exif segments), written
// by the codec library, read by us, written again by us and read back by the library, comes back
// the same; the ICC profile also crosses formats; through the command, a JPEG keeps its ICC and
// Exif and an OpenEXR's data window moves with the expansion.
#include <gtest/gtest.h>

#include <ImfChannelList.h>
#include <ImfChromaticitiesAttribute.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <ImfIntAttribute.h>
#include <ImfOutputFile.h>
#include <ImfStandardAttributes.h>
#include <ImfStringAttribute.h>
#include <spng.h>
#include <tiffio.h>

#include <cstdio>
// jpeglib.h needs FILE and size_t first.
#include <jpeglib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CliRun.h"
#include "ImageSamples.h"
#include "JpegSamples.h"

namespace {

using namespace clitest;
using ocli::FileFormat;
using ocli::FileImage;

// A stand-in profile: the bytes only have to come back.
std::string profile(std::size_t n) {
    std::string p(n, '\0');
    // i * 7 alone would repeat every 256 bytes; i / 251 makes the pattern drift. Byte 0 is 0,
    // while byte 256 is 1792 + 1 = 1793, which leaves 1 in the low eight bits.
    for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<char>(i * 7 + i / 251);
    return p;
}

// Our reader, then our writer, to a file of the same format.
void throughUs(const std::string& in, const std::string& out) {
    FileImage img;
    std::string error;
    // A failed ASSERT returns from this helper only, which is why it is void; the calling test
    // runs on and fails later at the missing output.
    ASSERT_TRUE(ocli::readImage(in, &img, &error)) << error;
    FileFormat format;
    // The format follows the output's name and not the input, so the same call also converts, for
    // example from in.jpg to out.png.
    ASSERT_TRUE(ocli::formatForName(out, &format));
    ASSERT_TRUE(ocli::writeImage(out, format, img, &error)) << error;
}

// --- PNG ------------------------------------------------------------------------------------

struct PngMeta {
    std::string icc, iccName;
    uint32_t gamma = 0;
    spng_chrm_int chrm{};
    spng_phys phys{};
    // Selects the sRGB chunk with intent in place of the ICC profile when writing; after reading,
    // tells whether the file had that chunk.
    bool srgb = false;
    uint8_t intent = 0;
    std::vector<std::vector<std::string>> texts;  // type, keyword, text, language, translated, flag
};

void writePngWith(const std::string& path, const PngMeta& m) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_png_file(ctx, f);
    spng_ihdr ihdr{4, 3, 8, SPNG_COLOR_TYPE_TRUECOLOR, 0, 0, 0};
    spng_set_ihdr(ctx, &ihdr);
    // One or the other, since PNG advises against a file that carries both an sRGB and an iCCP
    // chunk.
    if (m.srgb) {
        spng_set_srgb(ctx, m.intent);
    } else {
        spng_iccp iccp{};
        std::strcpy(iccp.profile_name, m.iccName.c_str());
        iccp.profile_len = m.icc.size();
        iccp.profile = const_cast<char*>(m.icc.data());
        spng_set_iccp(ctx, &iccp);
    }
    // Copies, because m is const and the setters take pointers to non-const.
    spng_chrm_int chrm = m.chrm;
    spng_phys phys = m.phys;
    spng_set_gama_int(ctx, m.gamma);
    spng_set_chrm_int(ctx, &chrm);
    spng_set_phys(ctx, &phys);
    std::vector<spng_text> texts;
    for (const auto& t : m.texts) {
        spng_text s{};
        // A type that is neither tEXt nor zTXt is written as iTXt. The strings stay owned by m,
        // which outlives the encoding below.
        s.type = t[0] == "tEXt" ? SPNG_TEXT : t[0] == "zTXt" ? SPNG_ZTXT : SPNG_ITXT;
        std::strcpy(s.keyword, t[1].c_str());
        s.text = const_cast<char*>(t[2].c_str());
        s.length = t[2].size();
        s.language_tag = const_cast<char*>(t[3].c_str());
        s.translated_keyword = const_cast<char*>(t[4].c_str());
        s.compression_flag = static_cast<uint8_t>(t[5] == "1");
        texts.push_back(s);
    }
    spng_set_text(ctx, texts.data(), static_cast<uint32_t>(texts.size()));
    // SPNG_FMT_PNG means the samples already have the layout the header declares: 4 x 3 pixels of
    // 3 bytes, 36 in all.
    const std::vector<uint8_t> px(4 * 3 * 3, 90);
    ASSERT_EQ(spng_encode_image(ctx, px.data(), px.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE), 0);
    spng_ctx_free(ctx);
    std::fclose(f);
}

PngMeta readPngWith(const std::string& path) {
    PngMeta m;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_file(ctx, f);
    // The decoder is asked for RGBA whatever the file stores, so the buffer is 4 * 3 * 4 = 48
    // bytes. This fits only the 4 x 3 pictures of writePngWith.
    std::vector<uint8_t> px(4 * 3 * 4);
    EXPECT_EQ(spng_decode_image(ctx, px.data(), px.size(), SPNG_FMT_RGBA8, 0), 0);
    // Reads on to the end of the file; text placed behind the image data is found only after this.
    spng_decode_chunks(ctx);
    spng_iccp iccp{};
    // Without a profile both strings stay empty, which the sRGB case relies on.
    if (spng_get_iccp(ctx, &iccp) == 0) m.icc.assign(iccp.profile, iccp.profile_len), m.iccName = iccp.profile_name;
    m.srgb = spng_get_srgb(ctx, &m.intent) == 0;
    spng_get_gama_int(ctx, &m.gamma);
    spng_get_chrm_int(ctx, &m.chrm);
    spng_get_phys(ctx, &m.phys);
    uint32_t n = 0;
    // The first call, with no array, only asks for the count; the second fills an array of that
    // size.
    spng_get_text(ctx, nullptr, &n);
    std::vector<spng_text> texts(n);
    if (n) spng_get_text(ctx, texts.data(), &n);
    // Only iTXt has a language and a translated keyword; the other types get empty strings, so
    // that whole entries can be compared. The length is passed along to keep the text exact.
    for (const spng_text& t : texts)
        m.texts.push_back({t.type == SPNG_TEXT ? "tEXt" : t.type == SPNG_ZTXT ? "zTXt" : "iTXt", t.keyword,
                           std::string(t.text, t.length), t.type == SPNG_ITXT ? t.language_tag : "",
                           t.type == SPNG_ITXT ? t.translated_keyword : "", t.compression_flag ? "1" : "0"});
    spng_ctx_free(ctx);
    std::fclose(f);
    return m;
}

// The file with its first chunk of the type moved to just before IEND: text may follow the image data.
std::string movedToTheEnd(const std::string& png, const std::string& type) {
    // Chunk lengths are big-endian. The cast to unsigned keeps a byte of 0x80 or more from being
    // sign-extended into the higher bits.
    const auto length = [&](std::size_t at) {
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) v = v << 8 | static_cast<uint8_t>(png[at + k]);
        return v;
    };
    // Chunks begin after the 8-byte signature. Each has 4 bytes of length, 4 of type, its data and
    // 4 of CRC, hence the step of 12 + length: past the 13 bytes of IHDR the next one starts at 8
    // + 25 = 33. The type has to occur in the file.
    std::size_t at = 8;
    while (png.compare(at + 4, 4, type) != 0) at += 12 + length(at);
    const std::string chunk = png.substr(at, 12 + length(at));
    std::string out = png.substr(0, at) + png.substr(at + chunk.size());
    // IEND has no data, so it is exactly the last 12 bytes. The moved chunk keeps a valid CRC, as
    // that covers its type and data but not its position.
    return out.insert(out.size() - 12, chunk);
}

TEST(Metadata, PngChunksComeBack) {
    TempDir dir;
    PngMeta m;
    m.icc = profile(5000);
    m.iccName = "Display P3";
    // PNG stores gamma and chromaticities in steps of 1/100000: 45455 is about 1 / 2.2, and a
    // white point x of 31270 is 0.3127.
    m.gamma = 45455;
    m.chrm = {31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000};
    // Pixels per metre, about 300 and 150 per inch; they differ so that exchanged axes would show.
    m.phys = {11811, 5905, 1};
    m.texts = {{"tEXt", "Title", "Night lights", "", "", "0"},
               {"zTXt", "Comment", std::string(3000, 'z') + " long", "", "", "0"},
               {"iTXt", "Author", "\xE5\xB1\xB1\xE7\x94\xB0", "ja", "\xE8\x91\x97\xE8\x80\x85", "1"}};
    for (bool srgb : {false, true}) {
        SCOPED_TRACE(srgb ? "sRGB" : "iCCP");
        m.srgb = srgb;
        m.intent = 1;
        writePngWith(dir.file("in.png"), m);
        // With tEXt behind the pixels, a reader that stops at the end of the image data would lose
        // the title.
        putFile(dir.file("in.png"), movedToTheEnd(fileBytes(dir.file("in.png")), "tEXt"));
        throughUs(dir.file("in.png"), dir.file("out.png"));
        // The expected texts are read from the input file instead of taken from m, because the
        // move above can change their order.
        const PngMeta got = readPngWith(dir.file("out.png")), want = readPngWith(dir.file("in.png"));
        // Guards the comparison below: if the input's texts were not found, two empty lists would
        // count as equal.
        ASSERT_EQ(want.texts.size(), 3u);
        EXPECT_EQ(got.texts, want.texts);
        EXPECT_EQ(got.srgb, srgb);
        // m still holds a profile in this pass, but writePngWith left it out, so none may turn up
        // in the output.
        if (srgb) {
            EXPECT_EQ(got.intent, 1);
            EXPECT_TRUE(got.icc.empty());
        } else {
            EXPECT_EQ(got.icc, m.icc);
            EXPECT_EQ(got.iccName, m.iccName);
        }
        EXPECT_EQ(got.gamma, m.gamma);
        EXPECT_EQ(std::memcmp(&got.chrm, &m.chrm, sizeof m.chrm), 0);
        EXPECT_EQ(std::memcmp(&got.phys, &m.phys, sizeof m.phys), 0);
    }
}

// --- TIFF -----------------------------------------------------------------------------------

TEST(Metadata, TiffTagsComeBack) {
    TempDir dir;
    const std::string icc = profile(7000);
    const std::vector<std::pair<uint32_t, std::string>> texts = {
        {TIFFTAG_IMAGEDESCRIPTION, "Street lights"}, {TIFFTAG_DOCUMENTNAME, "night.tif"}, {TIFFTAG_ARTIST, "Someone"},
        {TIFFTAG_COPYRIGHT, "(c) 2024"},            {TIFFTAG_DATETIME, "2024:05:01 21:30:00"},
        {TIFFTAG_SOFTWARE, "A program"},            {TIFFTAG_MAKE, "Maker"},  {TIFFTAG_MODEL, "Camera"},
        {TIFFTAG_HOSTCOMPUTER, "host"}};
    {
        TIFF* t = TIFFOpen(dir.file("in.tif").c_str(), "w");
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 3u);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, 2u);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(t, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(icc.size()), icc.data());
        // The two values differ, so exchanged axes would show, and 150.5 is exact both as a float
        // and as a TIFF ratio (301/2), which allows the exact comparison below.
        TIFFSetField(t, TIFFTAG_XRESOLUTION, 300.0);
        TIFFSetField(t, TIFFTAG_YRESOLUTION, 150.5);
        // Centimetre and bottom-left are not TIFF's defaults (inch and top-left), so a tag dropped
        // on the way cannot pass by falling back to its default.
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
        TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_BOTLEFT);
        for (const auto& [tag, text] : texts) TIFFSetField(t, tag, text.c_str());
        std::vector<uint16_t> row(3, 1000);
        for (uint32_t y = 0; y < 2; ++y) TIFFWriteScanline(t, row.data(), y, 0);
        // Closing writes out the directory with the tags, so it has to come before throughUs opens
        // the file.
        TIFFClose(t);
    }
    throughUs(dir.file("in.tif"), dir.file("out.tif"));
    TIFF* t = TIFFOpen(dir.file("out.tif").c_str(), "r");
    ASSERT_NE(t, nullptr);
    uint32_t size = 0;
    void* data = nullptr;
    ASSERT_TRUE(TIFFGetField(t, TIFFTAG_ICCPROFILE, &size, &data));
    // The data belongs to the TIFF handle and is valid only while that is open, so it is copied
    // and compared before TIFFClose.
    EXPECT_EQ(std::string(static_cast<const char*>(data), size), icc);
    float x = 0, y = 0;
    // Zero is none of the expected values, so a tag that is missing and leaves its variable
    // untouched fails the checks.
    uint16_t unit = 0, orientation = 0;
    TIFFGetField(t, TIFFTAG_XRESOLUTION, &x);
    TIFFGetField(t, TIFFTAG_YRESOLUTION, &y);
    TIFFGetField(t, TIFFTAG_RESOLUTIONUNIT, &unit);
    TIFFGetField(t, TIFFTAG_ORIENTATION, &orientation);
    EXPECT_EQ(x, 300.0f);
    EXPECT_EQ(y, 150.5f);
    EXPECT_EQ(unit, RESUNIT_CENTIMETER);
    EXPECT_EQ(orientation, ORIENTATION_BOTLEFT);
    for (const auto& [tag, text] : texts) {
        char* got = nullptr;
        ASSERT_TRUE(TIFFGetField(t, tag, &got)) << tag;
        EXPECT_EQ(std::string(got), text);
    }
    TIFFClose(t);
}

// --- OpenEXR --------------------------------------------------------------------------------

void writeExrWith(const std::string& path, const Imath::Box2i& data, const Imath::Box2i& display) {
    // The display window comes first in this constructor and the data window second, the reverse
    // of this function's own parameters.
    Imf::Header h(display, data);
    h.channels().insert("Y", Imf::Channel(Imf::HALF));
    Imf::addChromaticities(h, Imf::Chromaticities(Imath::V2f(0.68f, 0.32f), Imath::V2f(0.265f, 0.69f),
                                                  Imath::V2f(0.15f, 0.06f), Imath::V2f(0.3127f, 0.329f)));
    Imf::addComments(h, "a comment");
    Imf::addOwner(h, "someone");
    h.pixelAspectRatio() = 2.0f;
    // Not one of OpenEXR's standard attributes, so it tests that names a reader has no special
    // knowledge of are carried over too.
    h.insert("shotNumber", Imf::IntAttribute(42));
    // The file takes its header here, so each attribute has to be in h before this line.
    Imf::OutputFile f(path.c_str(), h);
    // Both corners of a window are inclusive, hence the + 1: x from 10 to 13 is 4 pixels and y
    // from 20 to 22 is 3 rows, so n is 12.
    const int w = data.max.x - data.min.x + 1, n = w * (data.max.y - data.min.y + 1);
    std::vector<half> px(static_cast<std::size_t>(n), half(0.5f));
    Imf::FrameBuffer fb;
    // OpenEXR addresses pixels by absolute coordinates. Given the window, Make shifts the base
    // pointer so that px[0] is the pixel at data.min and not the one at (0, 0).
    fb.insert("Y", Imf::Slice::Make(Imf::HALF, px.data(), data, sizeof(half), sizeof(half) * w));
    f.setFrameBuffer(fb);
    f.writePixels(data.max.y - data.min.y + 1);
}

TEST(Metadata, OpenExrAttributesAndDataWindowComeBack) {
    TempDir dir;
    // The data window starts away from the origin and is smaller than the display window, so a
    // writer that ignored either would be caught.
    const Imath::Box2i data(Imath::V2i(10, 20), Imath::V2i(13, 22)), display(Imath::V2i(0, 0), Imath::V2i(99, 49));
    writeExrWith(dir.file("in.exr"), data, display);
    throughUs(dir.file("in.exr"), dir.file("out.exr"));
    Imf::InputFile in(dir.file("in.exr").c_str()), out(dir.file("out.exr").c_str());
    EXPECT_EQ(out.header().dataWindow(), data);
    EXPECT_EQ(out.header().displayWindow(), display);
    int compared = 0;
    for (auto i = in.header().begin(); i != in.header().end(); ++i) {
        const std::string name = i.name();
        // These three describe how the pixels are stored, which the writer may choose anew, so
        // they are not compared.
        if (name == "channels" || name == "compression" || name == "lineOrder") continue;
        const Imf::Attribute* got = out.header().findTypedAttribute<Imf::Attribute>(name);
        ASSERT_NE(got, nullptr) << name;
        // The loop checks presence and type for each remaining attribute; chosen values are
        // compared after it.
        EXPECT_STREQ(got->typeName(), i.attribute().typeName());
        ++compared;
    }
    // Keeps the loop from passing on next to nothing: besides the four attributes added by
    // writeExrWith, an OpenEXR header must have five that are not skipped.
    EXPECT_GE(compared, 8);
    EXPECT_EQ(Imf::comments(out.header()), "a comment");
    EXPECT_EQ(Imf::owner(out.header()), "someone");
    EXPECT_EQ(Imf::chromaticities(out.header()).red, Imath::V2f(0.68f, 0.32f));
    EXPECT_EQ(out.header().typedAttribute<Imf::IntAttribute>("shotNumber").value(), 42);
    EXPECT_EQ(out.header().pixelAspectRatio(), 2.0f);
}

// --- JPEG -----------------------------------------------------------------------------------

const std::string kExif = std::string("Exif\0\0MM\0*\0\0\0\x08\0\0", 16) + std::string(200, '\x11');

void writeJpegWith(const std::string& path, const std::string& icc, const std::string& exif) {
    const std::vector<JSAMPLE> row(16 * 3, 100);
    // One row serves all 8 lines. The markers go in through the last callback because libjpeg
    // accepts them only between the start of compression and the first scanline.
    putFile(path, libjpegBytes(16, 8, 3, JCS_RGB, [&](int) { return row.data(); }, {}, [&](jpeg_compress_struct& c) {
        jpeg_write_marker(&c, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif.data()), static_cast<unsigned>(exif.size()));
        jpeg_write_icc_profile(&c, reinterpret_cast<const JOCTET*>(icc.data()), static_cast<unsigned>(icc.size()));
    }));
}

// The ICC profile and the Exif segments of a JPEG file, as libjpeg finds them.
std::pair<std::string, std::vector<std::string>> jpegSegments(const std::string& path) {
    std::pair<std::string, std::vector<std::string>> r;
    // The decompressor lives only as long as the callback, so everything wanted from it is copied
    // into r there.
    libjpegHeader(path, [&](jpeg_decompress_struct& d) {
        JOCTET* icc = nullptr;
        unsigned int size = 0;
        if (jpeg_read_icc_profile(&d, &icc, &size)) r.first.assign(reinterpret_cast<char*>(icc), size);
        // jpeg_read_icc_profile joins the APP2 chunks into a buffer the caller must free; when
        // there is no profile the pointer is null, and freeing that does nothing.
        std::free(icc);
        for (jpeg_saved_marker_ptr m = d.marker_list; m; m = m->next)
            if (m->marker == JPEG_APP0 + 1) r.second.emplace_back(reinterpret_cast<char*>(m->data), m->data_length);
    });
    return r;
}

// A profile of 150 KB takes three APP2 chunks.
TEST(Metadata, JpegProfileAndExifComeBackAlsoThroughTheCommand) {
    TempDir dir;
    // One APP2 chunk holds at most 65519 profile bytes, as its sequence header takes 14: two full
    // chunks carry 131038 and the third the remaining 18962. Chunks lost or joined in the wrong
    // order would change the bytes.
    const std::string icc = profile(150000);
    writeJpegWith(dir.file("in.jpg"), icc, kExif);
    throughUs(dir.file("in.jpg"), dir.file("out.jpg"));
    const auto direct = jpegSegments(dir.file("out.jpg"));
    EXPECT_EQ(direct.first, icc);
    // Comparing the whole list also requires that there is exactly one Exif segment; a duplicate
    // would fail.
    EXPECT_EQ(direct.second, std::vector<std::string>{kExif});
    // Starts again from in.jpg, so this result does not depend on the copy made above.
    const Outcome r = orvane(dir, {"render", "in.jpg", "blurred.jpg", "--radius", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rendered = jpegSegments(dir.file("blurred.jpg"));
    EXPECT_EQ(rendered.first, icc);
    EXPECT_EQ(rendered.second, std::vector<std::string>{kExif});
}

// The profile crosses formats (same bytes); what is a format's own stays with it.
TEST(Metadata, TheProfileCrossesFormats) {
    TempDir dir;
    const std::string icc = profile(9000);
    writeJpegWith(dir.file("in.jpg"), icc, kExif);
    for (const char* out : {"out.png", "out.tif", "again.jpg"}) {
        SCOPED_TRACE(out);
        throughUs(dir.file("in.jpg"), dir.file(out));
        FileImage back;
        std::string error;
        ASSERT_TRUE(ocli::readImage(dir.file(out), &back, &error)) << error;
        EXPECT_EQ(back.metadata.icc, icc);
        int exif = 0;
        // A JPEG's Exif is kept as an entry named APP1; each match adds 1, so the check below also
        // catches a second copy.
        for (const ocli::Metadata::Entry& e : back.metadata.entries) exif += e.name == "APP1";
        EXPECT_EQ(exif, std::string(out) == "again.jpg" ? 1 : 0);
    }
}

// An OpenEXR's pixels keep their place: the data window's corner moves by the expansion, the
// display window stays.
TEST(Metadata, TheExpansionMovesTheDataWindow) {
    TempDir dir;
    // 40 pixels wide and 30 high, the two sizes subtracted below.
    const Imath::Box2i data(Imath::V2i(10, 20), Imath::V2i(49, 49)), display(Imath::V2i(0, 0), Imath::V2i(99, 79));
    writeExrWith(dir.file("in.exr"), data, display);
    const Outcome r = orvane(dir, {"render", "in.exr", "out.exr", "--radius", "6", "--edge", "expand"});
    ASSERT_EQ(r.status, 0) << r.err;
    Imf::InputFile out(dir.file("out.exr").c_str());
    const Imath::Box2i got = out.header().dataWindow();
    // The growth is not fixed here but derived from the output, half of it on each side: a width
    // of 52 would give (52 - 40) / 2 = 6 and a left edge at 10 - 6 = 4.
    const int grow = (got.max.x - got.min.x + 1 - 40) / 2;
    // Without any growth the corner check below would hold for an unmoved window and prove
    // nothing.
    EXPECT_GT(grow, 0);
    EXPECT_EQ(got.min, Imath::V2i(10 - grow, 20 - (got.max.y - got.min.y + 1 - 30) / 2));
    EXPECT_EQ(out.header().displayWindow(), display);
}

}  // namespace

// JPEG read through libjpeg(-turbo): grey stays grey, YCbCr and RGB read as RGB, CMYK and YCCK as
// RGB through the unmanaged conversion (Adobe's inverted CMYK recognised by its marker; the CMYK
// profile is dropped). The ICC profile and Exif segments are kept. Rows are appended as they are decoded; any warning (corrupt or missing
// data) fails the read, and so does a file that ends before its EOI marker.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cli/ImageCodecs.h"
#include "cli/ImageJpeg.h"

namespace ocli::codec {

using jpeg::Errors;

namespace {

// Real progressive files have a dozen scans; thousands of tiny ones only burn time.
constexpr int kMaxScans = 500;

// With Huffman coding every block costs at least a bit of the file, and a multi-scan file keeps
// every block's coefficients (128 bytes) until its last scan.
constexpr uint64_t kMostBlocksPerByte = 8;
constexpr uint64_t kCoefficientBytesPerBlock = 128;

void limitScans(j_common_ptr cinfo) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxScans) {
        char text[64];
        std::snprintf(text, sizeof text, "more than %d scans", kMaxScans);
        jpeg::stop(cinfo, text);
    }
}

struct Destroy {
    jpeg_decompress_struct* cinfo;
    ~Destroy() { jpeg_destroy_decompress(cinfo); }
};

// Everything the decoder holds, set up before the long-jump point so that no object with a
// destructor is skipped by a jump.
struct Decoder {
    jpeg_decompress_struct cinfo{};
    Errors errors;
    jpeg_progress_mgr progress{};
    Destroy destroy{&cinfo};
    std::vector<JSAMPLE> inks;  // a CMYK row
    Metadata metadata;
    int channels = 3;
    bool cmyk = false;
};

// The ICC profile (its APP2 chunks joined; not for CMYK, which is read as RGB) and the Exif
// segments (APP1), as they are.
void keepMetadata(Decoder& d) {
    d.metadata.format = FileFormat::Jpeg;
    JOCTET* icc = nullptr;
    unsigned int size = 0;
    if (!d.cmyk && jpeg_read_icc_profile(&d.cinfo, &icc, &size)) d.metadata.icc.assign(reinterpret_cast<char*>(icc), size);
    std::free(icc);
    for (jpeg_saved_marker_ptr m = d.cinfo.marker_list; m; m = m->next)
        if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0)
            d.metadata.entries.push_back({"APP1", "", std::string(reinterpret_cast<char*>(m->data), m->data_length)});
}

// After jpeg_read_header: the layout, and the memory a multi-scan file's coefficients take
// checked against what the file can hold.
bool describe(Decoder& d, const Input& in, std::string* error) {
    jpeg_decompress_struct& c = d.cinfo;
    if (!checkSize(c.image_width, c.image_height, error)) return false;
    if (c.num_components == 1) {
        c.out_color_space = JCS_GRAYSCALE;
        d.channels = 1;
    } else if (c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK) {
        c.out_color_space = JCS_CMYK;
        d.cmyk = true;
    } else {
        c.out_color_space = JCS_RGB;
    }
    // A multi-scan Huffman file holds no more blocks than its bits.
    uint64_t blocks = 0;
    for (int i = 0; i < c.num_components; ++i)
        blocks += uint64_t{c.comp_info[i].width_in_blocks} * c.comp_info[i].height_in_blocks;
    const uint64_t decoded = uint64_t{c.image_width} * c.image_height * static_cast<uint64_t>(c.num_components);
    // Arithmetic coding has no least cost per block: 208 bytes make a valid flat 30000x30000 file.
    const bool tooShort = c.arith_code ? !decodesWithinFile(decoded, in)
                                       : jpeg_has_multiple_scans(&c) && blocks > in.size * kMostBlocksPerByte;
    if (tooShort) {
        *error = tooShortFor("JPEG", c.image_width, c.image_height) +
                 (c.arith_code ? " (arithmetic-coded in " + std::to_string(in.size) + " bytes)" : "");
        return false;
    }
    return true;
}

// Sets up the decoder and reads the header (libjpeg's failures jump to the caller's set-up
// point).
void start(Decoder& d, const Input& in) {
    jpeg_create_decompress(&d.cinfo);
    d.progress.progress_monitor = limitScans;
    d.cinfo.progress = &d.progress;
    jpeg_stdio_src(&d.cinfo, in.file);
    jpeg_save_markers(&d.cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&d.cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&d.cinfo, TRUE);
    // What a multi-scan file's coefficients may take (see describe), over a floor for the rest;
    // arithmetic-coded files get the codec buffer limit.
    const uint64_t limit = d.cinfo.arith_code ? kMaxCodecBuffer : (uint64_t{64} << 20) + in.size * kMostBlocksPerByte * kCoefficientBytesPerBlock;
    d.cinfo.mem->max_memory_to_use = static_cast<long>(std::min<uint64_t>(limit, LONG_MAX));
}

bool failed(const Decoder& d, std::string* error) {
    *error = "JPEG: " + d.errors.message;
    return false;
}

}  // namespace

bool probeJpeg(Input& in, ImageInfo* info, std::string* error) {
    Decoder d;
    jpeg::installErrors(reinterpret_cast<j_common_ptr>(&d.cinfo), &d.errors, true);
    if (setjmp(d.errors.jump)) return failed(d, error);
    start(d, in);
    if (!describe(d, in, error)) return false;
    info->format = FileFormat::Jpeg;
    info->width = static_cast<int>(d.cinfo.image_width);
    info->height = static_cast<int>(d.cinfo.image_height);
    info->depth = 8;
    info->channels = d.channels;
    return true;
}

bool readJpeg(Input& in, FileImage* image, std::string* error) {
    Decoder d;
    jpeg::installErrors(reinterpret_cast<j_common_ptr>(&d.cinfo), &d.errors, true);
    if (setjmp(d.errors.jump)) return failed(d, error);
    start(d, in);
    if (!describe(d, in, error)) return false;
    keepMetadata(d);
    jpeg_start_decompress(&d.cinfo);
    const uint32_t w = d.cinfo.output_width, h = d.cinfo.output_height;
    if (!beginImage(image, w, h, 8, d.channels, in.size * kDeflateMaxRatio, error)) return false;
    if (d.cmyk) d.inks.resize(std::size_t{w} * 4);
    // Adobe's writers store CMYK inverted (0 is full ink).
    const bool inverted = d.cinfo.saw_Adobe_marker;
    while (d.cinfo.output_scanline < h) {
        JSAMPLE* row = appendRows(image, 1);
        JSAMPROW target = d.cmyk ? d.inks.data() : row;
        if (jpeg_read_scanlines(&d.cinfo, &target, 1) != 1) jpeg::stop(reinterpret_cast<j_common_ptr>(&d.cinfo), "no more rows");
        if (!d.cmyk) continue;
        for (uint32_t x = 0; x < w; ++x) {
            const JSAMPLE* k = &d.inks[4 * x];
            for (int c = 0; c < 3; ++c)
                row[3 * x + c] = inverted ? cmykToRgb<uint8_t>(255 - k[c], 255 - k[3], 255) : cmykToRgb<uint8_t>(k[c], k[3], 255);
        }
    }
    jpeg_finish_decompress(&d.cinfo);
    image->metadata = std::move(d.metadata);
    return true;
}

}  // namespace ocli::codec

// PNG read through libspng, in the file's own layout: grey, grey + alpha, RGB or RGBA. A palette
// reads as RGB (RGBA with a tRNS chunk), a tRNS chunk on grey or RGB adds alpha, 1- to 7-bit grey
// reads as 8-bit, 16-bit stays 16-bit (host byte order). Rows are decoded one at a time onto the
// growing image, and every chunk's CRC is checked, up to IEND's.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/ImageCodecs.h"
#include "cli/ImagePng.h"

namespace ocli::codec {

using png::Ctx;
using png::fail;

namespace {

struct Layout {
    int fmt = SPNG_FMT_RGBA8;  // what libspng decodes to
    int flags = 0;             // SPNG_DECODE_TRNS where tRNS makes the alpha
    int depth = 8;
    int channels = 4;
};

// Where the file's own samples are the layout read (8 or 16 bits, no palette, no tRNS), they
// come as they are (SPNG_FMT_PNG, in host byte order).
Layout layoutOf(const spng_ihdr& h, bool trns) {
    const bool wide = h.bit_depth == 16;
    const int depth = wide ? 16 : 8;
    const int own = h.bit_depth >= 8 ? SPNG_FMT_PNG : SPNG_FMT_G8;
    switch (h.color_type) {
        case SPNG_COLOR_TYPE_GRAYSCALE:
            if (trns) return {wide ? SPNG_FMT_GA16 : SPNG_FMT_GA8, SPNG_DECODE_TRNS, depth, 2};
            return {own, 0, depth, 1};
        case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA: return {own, 0, depth, 2};
        case SPNG_COLOR_TYPE_TRUECOLOR:
            if (trns) return {wide ? SPNG_FMT_RGBA16 : SPNG_FMT_RGBA8, SPNG_DECODE_TRNS, depth, 4};
            return {own, 0, depth, 3};
        case SPNG_COLOR_TYPE_INDEXED:
            return {trns ? SPNG_FMT_RGBA8 : SPNG_FMT_RGB8, trns ? SPNG_DECODE_TRNS : 0, 8, trns ? 4 : 3};
        default: return {own, 0, depth, 4};
    }
}

int samplesOf(int colorType) {
    switch (colorType) {
        case SPNG_COLOR_TYPE_TRUECOLOR: return 3;
        case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA: return 2;
        case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA: return 4;
        default: return 1;
    }
}

struct Decoder {
    Ctx ctx;
    spng_ihdr ihdr{};
    Layout layout;
};

// The header and every chunk before the image data (their CRCs and the chunk limits checked).
bool openDecoder(Input& in, Decoder* d, std::string* error) {
    d->ctx.reset(spng_ctx_new(0));
    spng_ctx* ctx = d->ctx.get();
    if (!ctx) {
        *error = "not enough memory";
        return false;
    }
    spng_set_crc_action(ctx, SPNG_CRC_ERROR, SPNG_CRC_ERROR);
    spng_set_image_limits(ctx, kMaxImageSide, kMaxImageSide);
    spng_set_chunk_limits(ctx, kMaxMetadataBytes, kMaxMetadataBytes);
    if (int r = spng_set_png_file(ctx, in.file)) return fail(error, "PNG", r);
    if (int r = spng_get_ihdr(ctx, &d->ihdr)) {
        if (r == SPNG_EWIDTH || r == SPNG_EHEIGHT || r == SPNG_EUSER_WIDTH || r == SPNG_EUSER_HEIGHT) {
            // The limit is the likely cause; say the size the way the other formats do.
            *error = std::string("PNG header: ") + spng_strerror(r) + " (the hosts' limit is " +
                     std::to_string(kMaxImageSide) + " pixels a side)";
            return false;
        }
        return fail(error, "PNG header", r);
    }
    if (!checkSize(d->ihdr.width, d->ihdr.height, error)) return false;
    spng_trns trns{};
    const int r = spng_get_trns(ctx, &trns);
    if (r == SPNG_ECHUNK_LIMITS) {
        *error = "PNG: metadata past the " + std::to_string(kMaxMetadataBytes >> 20) + " MB limit";
        return false;
    }
    if (r != 0 && r != SPNG_ECHUNKAVAIL) return fail(error, "PNG", r);
    d->layout = layoutOf(d->ihdr, r == 0);
    return true;
}

}  // namespace

bool probePng(Input& in, ImageInfo* info, std::string* error) {
    Decoder d;
    if (!openDecoder(in, &d, error)) return false;
    info->format = FileFormat::Png;
    info->width = static_cast<int>(d.ihdr.width);
    info->height = static_cast<int>(d.ihdr.height);
    info->depth = d.layout.depth;
    info->channels = d.layout.channels;
    return true;
}

bool readPng(Input& in, FileImage* image, std::string* error) {
    Decoder d;
    if (!openDecoder(in, &d, error)) return false;
    spng_ctx* ctx = d.ctx.get();
    const Layout& l = d.layout;
    const uint32_t h = d.ihdr.height;
    if (!beginImage(image, d.ihdr.width, h, l.depth, l.channels, in.size * kDeflateMaxRatio, error)) return false;
    std::size_t size = 0;
    if (int r = spng_decoded_image_size(ctx, l.fmt, &size)) return fail(error, "PNG", r);
    const std::size_t rowBytes = image->rowBytes();
    if (size != rowBytes * h) {
        *error = "PNG: unexpected decoded size";
        return false;
    }
    if (d.ihdr.interlace_method == SPNG_INTERLACE_NONE) {
        if (int r = spng_decode_image(ctx, nullptr, 0, l.fmt, l.flags | SPNG_DECODE_PROGRESSIVE))
            return fail(error, "PNG", r);
        for (uint32_t y = 0;; ++y) {
            const int r = spng_decode_row(ctx, appendRows(image, 1), rowBytes);
            if (r == SPNG_EOI) break;
            if (r != 0) return fail(error, "PNG data (row " + std::to_string(y + 1) + " of " + std::to_string(h) + ")", r);
        }
    } else {
        // Every pass of Adam7 spans the whole frame, so the frame is taken at once; a file too
        // short to hold that much deflated data is refused before.
        const uint64_t bits = uint64_t{d.ihdr.bit_depth} * samplesOf(d.ihdr.color_type);
        const uint64_t filtered = uint64_t{h} * (1 + (uint64_t{d.ihdr.width} * bits + 7) / 8);
        if (filtered > in.size * kDeflateMaxRatio) {
            *error = "PNG: the file is too short for its " + std::to_string(d.ihdr.width) + "x" + std::to_string(h) +
                     " pixels";
            return false;
        }
        if (int r = spng_decode_image(ctx, appendRows(image, static_cast<int>(h)), size, l.fmt, l.flags))
            return fail(error, "PNG data", r);
    }
    // The chunks after the image data, up to IEND: the last CRCs are checked only here.
    if (int r = spng_decode_chunks(ctx)) return fail(error, "PNG data", r);
    // libspng accepts an IEND whose CRC the file ends in; IEND's 12 bytes never change.
    static const unsigned char iend[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    unsigned char last[12] = {};
    const long end = std::ftell(in.file);
    if (end < 12 || ::pread(in.fd, last, 12, end - 12) != 12 || std::memcmp(last, iend, 12) != 0) {
        *error = "PNG data: the file ends inside its IEND chunk";
        return false;
    }
    return png::readMetadata(ctx, &image->metadata, error);
}

}  // namespace ocli::codec

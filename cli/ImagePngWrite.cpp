// PNG written through libspng in the image's layout and depth, straight to the output's descriptor
// so that a failed write keeps the system's reason.
#include <cerrno>

#include "cli/ImageCodecs.h"
#include "cli/ImagePng.h"

namespace ocli::codec {

using png::Ctx;
using png::fail;

namespace {

int writeToFd(spng_ctx*, void* user, void* data, std::size_t length) {
    return static_cast<Sink*>(user)->write(data, length) ? 0 : SPNG_IO_ERROR;
}

uint8_t colorTypeOf(int channels) {
    switch (channels) {
        case 1: return SPNG_COLOR_TYPE_GRAYSCALE;
        case 2: return SPNG_COLOR_TYPE_GRAYSCALE_ALPHA;
        case 3: return SPNG_COLOR_TYPE_TRUECOLOR;
        default: return SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    }
}

}  // namespace

bool writePng(int fd, const FileImage& image, const WriteOptions& options, std::string* error) {
    Ctx ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) {
        *error = "not enough memory";
        return false;
    }
    Sink sink{fd, 0};
    if (int r = spng_set_png_stream(ctx.get(), writeToFd, &sink)) return fail(error, "PNG", r);
    // The fastest setting whose files stay within 10 % of ImageMagick's for the same images
    // (docs/BENCHMARKS.md, "PNG encoding"): deflate level 5 and the "up" filter on every row,
    // instead of trying all five filters per row.
    spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, options.compression >= 0 ? options.compression : 5);
    spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_UP);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<uint32_t>(image.width);
    ihdr.height = static_cast<uint32_t>(image.height);
    ihdr.bit_depth = static_cast<uint8_t>(image.depth);
    ihdr.color_type = colorTypeOf(image.channels);
    if (int r = spng_set_ihdr(ctx.get(), &ihdr)) return fail(error, "PNG header", r);
    png::TextStore store;
    if (!png::writeMetadata(ctx.get(), image.metadata, &store, error)) return false;
    const int r = spng_encode_image(ctx.get(), image.data.data(), image.data.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    if (sink.err != 0) {
        *error = writeFailure(sink.err);
        return false;
    }
    return r == 0 || fail(error, "PNG", r);
}

}  // namespace ocli::codec

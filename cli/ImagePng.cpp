// PNG through libspng: decoded straight to RGBA8 or RGBA16 (host byte order), which also expands
// grey, palette and tRNS transparency.
#include <spng.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "cli/ImageCodecs.h"

namespace ocli::codec {

namespace {

struct CtxFree {
    void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};
struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using Ctx = std::unique_ptr<spng_ctx, CtxFree>;
using File = std::unique_ptr<std::FILE, FileClose>;

bool fail(std::string* error, const char* what, int code) {
    *error = std::string(what) + ": " + spng_strerror(code);
    return false;
}

// Opens the file and reads the header; the decoder refuses anything past the size limit itself.
bool openDecoder(const std::string& path, File* file, Ctx* ctx, spng_ihdr* ihdr, std::string* error) {
    file->reset(std::fopen(path.c_str(), "rb"));
    if (!*file) {
        *error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    ctx->reset(spng_ctx_new(0));
    if (!*ctx) {
        *error = "not enough memory";
        return false;
    }
    spng_set_image_limits(ctx->get(), kMaxImageSide, kMaxImageSide);
    if (int r = spng_set_png_file(ctx->get(), file->get())) return fail(error, "PNG", r);
    if (int r = spng_get_ihdr(ctx->get(), ihdr)) {
        if (r == SPNG_EWIDTH || r == SPNG_EHEIGHT || r == SPNG_EUSER_WIDTH || r == SPNG_EUSER_HEIGHT) {
            // The limit is the likely cause; say the size the way the other formats do.
            *error = std::string("PNG header: ") + spng_strerror(r) + " (the hosts' limit is " +
                     std::to_string(kMaxImageSide) + " pixels a side)";
            return false;
        }
        return fail(error, "PNG header", r);
    }
    return checkSize(ihdr->width, ihdr->height, error);
}

}  // namespace

bool probePng(const std::string& path, ImageInfo* info, std::string* error) {
    File file;
    Ctx ctx;
    spng_ihdr ihdr{};
    if (!openDecoder(path, &file, &ctx, &ihdr, error)) return false;
    info->format = FileFormat::Png;
    info->width = static_cast<int>(ihdr.width);
    info->height = static_cast<int>(ihdr.height);
    info->depth = ihdr.bit_depth == 16 ? 16 : 8;
    return true;
}

bool readPng(const std::string& path, FileImage* image, std::string* error) {
    File file;
    Ctx ctx;
    spng_ihdr ihdr{};
    if (!openDecoder(path, &file, &ctx, &ihdr, error)) return false;
    const int depth = ihdr.bit_depth == 16 ? 16 : 8;
    const int fmt = depth == 16 ? SPNG_FMT_RGBA16 : SPNG_FMT_RGBA8;
    FileImage img;
    if (!allocate(&img, static_cast<int>(ihdr.width), static_cast<int>(ihdr.height), depth, error)) return false;
    std::size_t size = 0;
    if (int r = spng_decoded_image_size(ctx.get(), fmt, &size)) return fail(error, "PNG", r);
    if (size != img.data.size()) {
        *error = "PNG: unexpected decoded size";
        return false;
    }
    if (int r = spng_decode_image(ctx.get(), img.data.data(), size, fmt, SPNG_DECODE_TRNS))
        return fail(error, "PNG data", r);
    *image = std::move(img);
    return true;
}

bool writePng(std::FILE* file, const FileImage& image, std::string* error) {
    Ctx ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) {
        *error = "not enough memory";
        return false;
    }
    if (int r = spng_set_png_file(ctx.get(), file)) return fail(error, "PNG", r);
    // Speed over size: fast deflate, and the "up" filter on every row instead of trying all five
    // per row (about five times faster on an HD frame, files a few per cent larger).
    spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 1);
    spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_UP);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<uint32_t>(image.width);
    ihdr.height = static_cast<uint32_t>(image.height);
    ihdr.bit_depth = static_cast<uint8_t>(image.depth);
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    if (int r = spng_set_ihdr(ctx.get(), &ihdr)) return fail(error, "PNG header", r);
    if (int r = spng_encode_image(ctx.get(), image.data.data(), image.data.size(), SPNG_FMT_PNG,
                                  SPNG_ENCODE_FINALIZE))
        return fail(error, "PNG", r);
    return true;
}

}  // namespace ocli::codec

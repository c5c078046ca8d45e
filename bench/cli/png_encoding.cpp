// PNG encoding time and size of images, for every deflate level and filter choice libspng
// offers, as the PNG writer encodes them (same layout, same library, to memory). Prints a table
// row per setting: level, filter, best time of N encodings (ms), size (bytes), per image.
// Usage: cli_png_encoding [-n RUNS] IMAGE...   (see png_encoding.sh)
#include <spng.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/ImageFile.h"

namespace {

struct Setting {
    int level;
    const char* filter;
    int choice;
};

// Encodes the image once; returns the size, or 0 on failure.
std::size_t encode(const ocli::FileImage& img, const Setting& s) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, s.level);
    spng_set_option(ctx, SPNG_FILTER_CHOICE, s.choice);
    static const uint8_t types[5] = {0, SPNG_COLOR_TYPE_GRAYSCALE, SPNG_COLOR_TYPE_GRAYSCALE_ALPHA,
                                     SPNG_COLOR_TYPE_TRUECOLOR, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA};
    spng_ihdr ihdr{static_cast<uint32_t>(img.width), static_cast<uint32_t>(img.height),
                   static_cast<uint8_t>(img.depth), types[img.channels], 0, 0, 0};
    spng_set_ihdr(ctx, &ihdr);
    std::size_t size = 0;
    if (spng_encode_image(ctx, img.data.data(), img.data.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) == 0) {
        int error = 0;
        void* png = spng_get_png_buffer(ctx, &size, &error);
        std::free(png);
        if (error) size = 0;
    }
    spng_ctx_free(ctx);
    return size;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5, first = 1;
    if (argc > 2 && std::strcmp(argv[1], "-n") == 0) runs = std::atoi(argv[2]), first = 3;
    std::vector<ocli::FileImage> images;
    for (int i = first; i < argc; ++i) {
        ocli::FileImage img;
        std::string error;
        if (!ocli::readImage(argv[i], &img, &error)) {
            std::fprintf(stderr, "%s: %s\n", argv[i], error.c_str());
            return 2;
        }
        images.push_back(std::move(img));
    }
    const Setting filters[] = {{0, "none", SPNG_FILTER_CHOICE_NONE}, {0, "sub", SPNG_FILTER_CHOICE_SUB},
                               {0, "up", SPNG_FILTER_CHOICE_UP},     {0, "average", SPNG_FILTER_CHOICE_AVG},
                               {0, "paeth", SPNG_FILTER_CHOICE_PAETH}, {0, "adaptive", SPNG_FILTER_CHOICE_ALL}};
    for (int level = 0; level <= 9; ++level)
        for (Setting s : filters) {
            s.level = level;
            std::printf("%d\t%s", level, s.filter);
            for (const ocli::FileImage& img : images) {
                double best = 1e30;
                std::size_t size = 0;
                for (int r = 0; r < runs; ++r) {
                    const auto t0 = std::chrono::steady_clock::now();
                    size = encode(img, s);
                    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
                }
                std::printf("\t%.1f\t%zu", best, size);
            }
            std::printf("\n");
            std::fflush(stdout);
        }
    return 0;
}

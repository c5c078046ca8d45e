#pragma once
// JPEG files written by libjpeg itself, in ways our writer does not write them.
#include <cstdio>
#include <cstdlib>
// jpeglib.h needs FILE and size_t first.
#include <jpeglib.h>

#include <functional>
#include <string>

namespace clitest {

// A w x h JPEG of `components` samples a pixel in `space`, row y from row(y); `setUp` changes
// the compressor's settings, `markers` writes markers once it has started.
inline std::string libjpegBytes(int w, int h, int components, J_COLOR_SPACE space,
                                const std::function<const JSAMPLE*(int)>& row,
                                const std::function<void(jpeg_compress_struct&)>& setUp = {},
                                const std::function<void(jpeg_compress_struct&)>& markers = {}) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = components;
    c.in_color_space = space;
    jpeg_set_defaults(&c);
    if (setUp) setUp(c);
    jpeg_start_compress(&c, TRUE);
    if (markers) markers(c);
    for (int y = 0; y < h; ++y) {
        JSAMPROW p = const_cast<JSAMPROW>(row(y));
        jpeg_write_scanlines(&c, &p, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string bytes(reinterpret_cast<char*>(mem), size);
    std::free(mem);
    return bytes;
}

// Reads a JPEG file's header (APP1 and APP2 markers kept) and hands the decompressor to `look`.
inline void libjpegHeader(const std::string& path, const std::function<void(jpeg_decompress_struct&)>& look) {
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    jpeg_stdio_src(&d, f);
    jpeg_save_markers(&d, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&d, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&d, TRUE);
    look(d);
    jpeg_destroy_decompress(&d);
    std::fclose(f);
}

}  // namespace clitest

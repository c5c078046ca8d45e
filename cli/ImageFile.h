#pragma once
// Image files as the command line reads and writes them: PNG (8/16-bit), TIFF (8/16-bit and
// 32-bit float) and OpenEXR (float). The codecs sit behind this one interface so the rest of the
// command line never sees a codec library.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ocli {

// The hosts refuse layers larger than this on either side; bigger files are refused before any
// pixel memory is taken.
constexpr int kMaxImageSide = 30000;

// R, G, B, A interleaved, rows top-down and tightly packed, samples in native byte order. 8-bit
// and 16-bit samples use their full range (white 255 / 65535); float white is 1.0 and alpha is
// straight (not premultiplied).
struct FileImage {
    int width = 0;
    int height = 0;
    int depth = 8;              // bits per sample: 8, 16 or 32 (float)
    std::vector<uint8_t> data;  // height * rowBytes()

    FileImage() = default;
    FileImage(int w, int h, int d)
        : width(w), height(h), depth(d), data(rowBytes() * static_cast<std::size_t>(h)) {}
    std::size_t bytesPerPixel() const { return static_cast<std::size_t>(depth / 8) * 4; }
    std::size_t rowBytes() const { return bytesPerPixel() * static_cast<std::size_t>(width); }
    uint8_t* row(int y) { return data.data() + rowBytes() * static_cast<std::size_t>(y); }
    const uint8_t* row(int y) const { return data.data() + rowBytes() * static_cast<std::size_t>(y); }
};

enum class FileFormat { Png, Tiff, Exr };

struct ImageInfo {
    FileFormat format = FileFormat::Png;
    int width = 0;
    int height = 0;
    int depth = 8;     // what readImage will return
    int channels = 4;  // samples per pixel readImage will return
};

// The file's header only; the format comes from the file's first bytes, not its name. On failure
// *error says why (without the file name).
bool probeImage(const std::string& path, ImageInfo* info, std::string* error);

// The whole file. Grey files expand to RGB, files without alpha get an opaque one; 1- to 7-bit
// files read as 8-bit, half-float EXR channels as float.
bool readImage(const std::string& path, FileImage* image, std::string* error);

// The format a name asks for by its extension (.png, .tif, .tiff, .exr, any case).
bool formatForName(const std::string& path, FileFormat* format);
const char* formatName(FileFormat format);
// PNG holds 8 and 16 bits, TIFF 8, 16 and float, EXR float.
bool formatHoldsDepth(FileFormat format, int depth);

// How an output file is encoded: the deflate level of PNG, TIFF and OpenEXR (0 to 9; -1 the
// default), and the quality of JPEG (1 to 100).
struct WriteOptions {
    int compression = -1;
    int quality = 92;
};

// Whether every pixel of the image is fully opaque (also when it has no alpha at all).
bool isOpaque(const FileImage& image);

// Writes RGBA in the image's depth. The file appears complete or not at all: the codec writes a
// temporary file beside it, which replaces the target only when everything went well.
bool writeImage(const std::string& path, FileFormat format, const FileImage& image, const WriteOptions& options,
                std::string* error);
inline bool writeImage(const std::string& path, FileFormat format, const FileImage& image, std::string* error) {
    return writeImage(path, format, image, WriteOptions{}, error);
}

}  // namespace ocli

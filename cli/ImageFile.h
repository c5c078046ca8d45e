#pragma once
// Image files as the command line reads and writes them: PNG (8/16-bit), TIFF (8/16-bit and
// 32-bit float), OpenEXR (float) and JPEG (8-bit). The codecs sit behind this one interface so the rest of the
// command line never sees a codec library.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/PixelBuffer.h"

namespace ocli {

// The hosts refuse layers larger than this on either side; bigger files are refused before any
// pixel memory is taken.
constexpr int kMaxImageSide = 30000;

enum class FileFormat { Png, Tiff, Exr, Jpeg };

// What a file says beside its pixels, kept so that the output says it too (the effect converts no
// colours). The ICC profile goes to any format that holds one; the entries are in the terms of
// the format they came from and are written only to that format.
struct Metadata {
    struct Entry {
        std::string name;   // PNG chunk type, TIFF tag number, OpenEXR attribute name
        std::string type;   // PNG text keyword or profile name, OpenEXR attribute type
        std::string value;  // the bytes, as the format's codec keeps them
    };
    FileFormat format = FileFormat::Png;  // where the entries come from
    std::string icc;                      // ICC profile, empty: none
    std::vector<Entry> entries;
    // OpenEXR: where pixel (0, 0) sits in the file's pixel space (its data window's corner).
    int originX = 0, originY = 0;
};

// Samples interleaved per pixel, rows top-down and tightly packed, in native byte order; 1 to 4
// channels: grey, grey + alpha, RGB or RGBA. 8-bit and 16-bit samples use their full range (white
// 255 / 65535); float white is 1.0 and alpha is straight (not premultiplied).
struct FileImage {
    int width = 0;
    int height = 0;
    int depth = 8;              // bits per sample: 8, 16 or 32 (float)
    int channels = 4;           // samples per pixel: 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA
    // height * rowBytes(); growing it clears nothing (see PixelBuffer), so the decoders' rows and
    // the host's frames move in and out without a clearing pass.
    ohost::PixelBuffer data;
    Metadata metadata;

    FileImage() = default;
    FileImage(int w, int h, int d, int c = 4)  // zero-filled
        : width(w), height(h), depth(d), channels(c), data(rowBytes() * static_cast<std::size_t>(h), 0) {}
    bool hasAlpha() const { return channels == 2 || channels == 4; }
    std::size_t bytesPerPixel() const { return static_cast<std::size_t>(depth / 8) * static_cast<std::size_t>(channels); }
    std::size_t rowBytes() const { return bytesPerPixel() * static_cast<std::size_t>(width); }
    uint8_t* row(int y) { return data.data() + rowBytes() * static_cast<std::size_t>(y); }
    const uint8_t* row(int y) const { return data.data() + rowBytes() * static_cast<std::size_t>(y); }
};

struct ImageInfo {
    FileFormat format = FileFormat::Png;
    int width = 0;
    int height = 0;
    int depth = 8;     // what readImage will return
    int channels = 4;  // samples per pixel readImage will return (1 grey, 2 grey + alpha, 3 RGB, 4 RGBA)
    bool hasAlpha() const { return channels == 2 || channels == 4; }
};

// The file's header only, in bounded memory; the format comes from the file's first bytes, not
// its name. Anything but a regular file is refused without waiting on it. On failure *error says
// why (without the file name).
bool probeImage(const std::string& path, ImageInfo* info, std::string* error);

// The whole file, in the file's own channel layout (palettes read as RGB or RGBA, 1- to 7-bit
// samples as 8-bit, half-float EXR channels as float) and with its metadata. Damage of any kind
// fails the read; memory grows with the data actually decoded, not with the size the header claims.
bool readImage(const std::string& path, FileImage* image, std::string* error);

// The format a name asks for by its extension (.png, .tif, .tiff, .exr, .jpg, .jpeg, any case).
bool formatForName(const std::string& path, FileFormat* format);
const char* formatName(FileFormat format);
// PNG holds 8 and 16 bits, TIFF 8, 16 and float, EXR float, JPEG 8 bits.
bool formatHoldsDepth(FileFormat format, int depth);
// JPEG holds no alpha: an image with alpha is written flattened over black (as vips does).
bool formatHoldsAlpha(FileFormat format);

// How an output file is encoded: the deflate level of PNG, TIFF and OpenEXR (0 to 9; -1 the
// default), the quality of JPEG (1 to 100), and the threads a PNG may be deflated with (0: one
// per core; PNGs written at once share the cores, never taking more threads together).
struct WriteOptions {
    int compression = -1;
    int quality = 92;
    int threads = 0;
};

// The deflate level a format is written with when none is given: PNG's the fastest that keeps
// files within 10 % of ImageMagick's size (docs/BENCHMARKS.md, "PNG encoding"); TIFF's and
// OpenEXR's speed over size.
constexpr int kPngDefaultLevel = 4;
constexpr int kTiffExrDefaultLevel = 1;
// The level `options` asks of a format whose default is `fallback`.
inline int deflateLevel(const WriteOptions& options, int fallback) {
    return options.compression >= 0 ? options.compression : fallback;
}

// Float alpha this close to 1 counts as full: within half a 16-bit step, where the effect's
// float sums over an opaque neighbourhood land (a rounding error short of 1).
constexpr float kFullFloatAlpha = 1.0f - 1.0f / 131072;

// Whether every pixel of the image is fully opaque (also when it has no alpha at all).
bool isOpaque(const FileImage& image);

// Writes the image in its depth and channel layout, with its metadata. The file appears complete
// or not at all, also when the process is stopped by a signal (see OutputFile.h); a failure leaves
// an earlier file of that name as it was and says the system's reason.
bool writeImage(const std::string& path, FileFormat format, const FileImage& image, const WriteOptions& options,
                std::string* error);
inline bool writeImage(const std::string& path, FileFormat format, const FileImage& image, std::string* error) {
    return writeImage(path, format, image, WriteOptions{}, error);
}

}  // namespace ocli

#pragma once
// The codec back ends of ImageFile, one per format, and what they share: the input file, the rows
// of an image as they are decoded, the limits a file's header cannot lift. Each returns false with
// *error set; none prints anything.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

#include "cli/ImageFile.h"

namespace ocli::codec {

// The most one buffer of a codec's own may take, whatever a file claims (a strip, a tile, a band
// of rows); also the codec libraries' own allocation limit where they take one.
constexpr std::size_t kMaxCodecBuffer = std::size_t{256} << 20;
// The most metadata one file may bring (ICC profile, text, attributes), each item and in all.
constexpr std::size_t kMaxMetadataBytes = std::size_t{16} << 20;
// Deflate's largest expansion, 1032 bytes out per byte in: what a deflated file can at most
// decode to.
constexpr uint64_t kDeflateMaxRatio = 1032;

// An input opened for reading; only regular files are accepted, so that a FIFO or a device
// neither hangs the command nor feeds it endless data.
struct Input {
    int fd = -1;
    std::FILE* file = nullptr;  // over fd, for the codecs that read through stdio
    uint64_t size = 0;          // bytes in the file
    Input() = default;
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    ~Input();
};

// What a file may decode to where its format sets no bound of its own (arithmetic-coded JPEG,
// TIFF's other codecs, strips that share their data): deflate's bound, or 64 MB whatever its
// size. Real photos compress 10 to 50 times; past this a small file is a decompression bomb.
constexpr uint64_t kDecodeFloorBytes = uint64_t{64} << 20;
inline bool decodesWithinFile(uint64_t decodedBytes, const Input& in) {
    return decodedBytes <= kDecodeFloorBytes || decodedBytes / kDeflateMaxRatio <= in.size;
}
// "<format>: the file is too short for its WxH pixels": a header claiming more than its data can hold.
std::string tooShortFor(const char* format, uint64_t width, uint64_t height);
bool openInput(const std::string& path, Input* in, std::string* error);

// Writes every byte (retrying short writes); false with errno set by the failed call.
bool writeAll(int fd, const void* data, std::size_t size);
// "cannot write: <the system's reason>" for errno `err`.
std::string writeFailure(int err);

// An output descriptor the codecs write through; it keeps the errno of the first failed write,
// which the codec libraries would lose.
struct Sink {
    int fd = -1;
    int err = 0;
    bool write(const void* data, std::size_t size) {
        if (writeAll(fd, data, size)) return true;
        if (err == 0) err = errno;
        return false;
    }
};

// Refuses sizes the hosts cannot take (and that would make the pixel buffer's size overflow).
bool checkSize(long long width, long long height, std::string* error);

// An image of the size and layout without rows yet: rows are appended as they are decoded, so
// the memory taken follows the data. `expectedBytes` (what the file can hold at most, or a guess)
// sizes the first reservation.
bool beginImage(FileImage* image, long long width, long long height, int depth, int channels, uint64_t expectedBytes,
                std::string* error);
// Room for `rows` more rows at the end of the image; returns the first of them. Throws
// std::bad_alloc when memory runs out.
uint8_t* appendRows(FileImage* image, int rows);
// How many rows the image holds so far.
int rowsDone(const FileImage& image);

// CMYK to RGB as an unmanaged screen shows it: each colour is (white - ink) * (white - black) /
// white, rounded; what ImageMagick and libtiff do without a colour profile.
template <class T>
T cmykToRgb(T ink, T black, T white) {
    const uint64_t w = white;
    return static_cast<T>(((w - ink) * (w - black) + w / 2) / w);
}

bool probePng(Input& in, ImageInfo* info, std::string* error);
bool readPng(Input& in, FileImage* image, std::string* error);
bool writePng(int fd, const FileImage& image, const WriteOptions& options, std::string* error);

bool probeTiff(Input& in, const std::string& path, ImageInfo* info, std::string* error);
bool readTiff(Input& in, const std::string& path, FileImage* image, std::string* error);
bool writeTiff(int fd, const FileImage& image, const WriteOptions& options, std::string* error);

bool probeExr(Input& in, ImageInfo* info, std::string* error);
bool readExr(Input& in, FileImage* image, std::string* error);
bool writeExr(int fd, const FileImage& image, const WriteOptions& options, std::string* error);

bool probeJpeg(Input& in, ImageInfo* info, std::string* error);
bool readJpeg(Input& in, FileImage* image, std::string* error);
bool writeJpeg(int fd, const FileImage& image, const WriteOptions& options, std::string* error);

}  // namespace ocli::codec

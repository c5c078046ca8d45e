/*
 * Runs one input through read, probe, write and a second read of the same format, and turns the
 * first disagreement into a sentence; an empty result means none was found or the first read
 * refused the bytes. The bytes pass through two memory files, one for the input and one for what
 * the writer makes, so code that opens files by path needs no disk. Both files are static and
 * rewritten by each call, so calls must not overlap within a process.
 */
#include "tests/fuzz/ImageReadHarness.h"

#include <sys/mman.h>
#include <unistd.h>

#include <new>

#include "cli/ImageCodecs.h"

namespace orvfuzz {

namespace {

using ocli::FileFormat;
using ocli::FileImage;
using ocli::ImageInfo;
namespace codec = ocli::codec;

// A file in memory, rewritten for every input; the readers open it by its /proc name.
struct MemoryFile {
    // path is built from fd, and members are initialised in the order declared, so fd has to stay
    // first.
    int fd = ::memfd_create("orvane-fuzz", 0);
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    // Truncating leaves the file offset where the last write ended; without the seek, new bytes
    // would land behind a gap of zeros.
    bool replace(const uint8_t* data, std::size_t size) {
        return ::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0 && codec::writeAll(fd, data, size);
    }
};

bool probe(FileFormat f, const std::string& path, ImageInfo* info, std::string* error) {
    codec::Input in;
    if (!codec::openInput(path, &in, error)) return false;
    switch (f) {
        case FileFormat::Png: return codec::probePng(in, info, error);
        case FileFormat::Tiff: return codec::probeTiff(in, path, info, error);
        case FileFormat::Exr: return codec::probeExr(in, info, error);
        case FileFormat::Jpeg: return codec::probeJpeg(in, info, error);
    }
    return false;
}

bool read(FileFormat f, const std::string& path, FileImage* image, std::string* error) {
    codec::Input in;
    if (!codec::openInput(path, &in, error)) return false;
    // An allocation that fails counts as a refused file; any other exception leaves this function
    // uncaught.
    try {
        switch (f) {
            case FileFormat::Png: return codec::readPng(in, image, error);
            case FileFormat::Tiff: return codec::readTiff(in, path, image, error);
            case FileFormat::Exr: return codec::readExr(in, image, error);
            case FileFormat::Jpeg: return codec::readJpeg(in, image, error);
        }
    } catch (const std::bad_alloc&) {
        *error = "not enough memory";
    }
    return false;
}

bool write(FileFormat f, int fd, const FileImage& image, std::string* error) {
    const ocli::WriteOptions options;
    switch (f) {
        case FileFormat::Png: return codec::writePng(fd, image, options, error);
        case FileFormat::Tiff: return codec::writeTiff(fd, image, options, error);
        case FileFormat::Exr: return codec::writeExr(fd, image, options, error);
        case FileFormat::Jpeg: return codec::writeJpeg(fd, image, options, error);
    }
    return false;
}

std::string describe(const char* what, const FileImage& i) {
    return std::string(what) + " " + std::to_string(i.width) + "x" + std::to_string(i.height) + ", depth " +
           std::to_string(i.depth) + ", " + std::to_string(i.channels) + " channels, " + std::to_string(i.data.size()) +
           " bytes";
}

// The side checks come first, so a negative height never reaches the cast to size_t.
bool whole(const FileImage& i) {
    return i.width >= 1 && i.height >= 1 && i.width <= ocli::kMaxImageSide && i.height <= ocli::kMaxImageSide &&
           (i.depth == 8 || i.depth == 16 || i.depth == 32) && i.channels >= 1 && i.channels <= 4 &&
           i.data.size() == i.rowBytes() * static_cast<std::size_t>(i.height);
}

}  // namespace

std::string readImageBytes(FileFormat format, const uint8_t* data, std::size_t size, bool* readOk) {
    static MemoryFile input, output;
    if (readOk) *readOk = false;
    if (!input.replace(data, size)) return "cannot fill the input file";
    FileImage image;
    std::string error;
    if (!read(format, input.path, &image, &error)) return "";
    if (readOk) *readOk = true;
    if (!whole(image)) return describe("read an image that is not whole:", image);
    ImageInfo info;
    if (!probe(format, input.path, &info, &error)) return "the read succeeded where the probe failed: " + error;
    // The read has finished by now, so the probe opens the same file afresh and must reach the
    // same layout by itself.
    if (info.width != image.width || info.height != image.height || info.depth != image.depth ||
        info.channels != image.channels)
        return describe("the probe said other than the read returned:", image);
    // Emptying the output first keeps the tail of a longer earlier file from trailing this one.
    if (!output.replace(nullptr, 0) || !write(format, output.fd, image, &error))
        return "what was read cannot be written: " + error;
    FileImage again;
    if (!read(format, output.path, &again, &error)) return "what was written cannot be read: " + error;
    // Samples are not compared, just the layout: JPEG is lossy, so its values may differ after a
    // round trip.
    if (again.width != image.width || again.height != image.height || again.depth != image.depth ||
        again.channels != image.channels)
        return describe("written, then read as", again);
    return "";
}

}  // namespace orvfuzz

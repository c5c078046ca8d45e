/*
 * Routes image files to the PNG, TIFF, OpenEXR and JPEG codecs and gives those codecs shared
 * helpers for opening input, checking sizes and growing the pixel buffer. Reading goes from
 * openInput through sniff, which picks the codec by content, to a codec that fills a FileImage;
 * readImage checks its byte count before handing it over. Writing checks depth, shape and buffer
 * size first, then lets a codec fill an OutputFile that is committed only on success. Read and
 * write failures return false with the reason in *error.
 */
#include "cli/ImageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <new>

#include "cli/ImageCodecs.h"
#include "cli/OutputFile.h"

namespace ocli {

namespace codec {

// Once fdopen succeeds the stream owns the descriptor, so only one of the two is closed; closing
// both could hit a descriptor number already reused elsewhere.
Input::~Input() {
    if (file) std::fclose(file);  // also closes fd
    else if (fd >= 0) ::close(fd);
}

bool openInput(const std::string& path, Input* in, std::string* error) {
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    in->fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in->fd < 0) {
        *error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // Asks the descriptor, not the path, so type and size belong to the file actually opened even
    // if the name is replaced meanwhile.
    if (::fstat(in->fd, &st) != 0) {
        *error = std::string("cannot read: ") + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = S_ISDIR(st.st_mode) ? "is a folder" : "not a regular file";
        return false;
    }
    ::fcntl(in->fd, F_SETFL, ::fcntl(in->fd, F_GETFL) & ~O_NONBLOCK);
    in->size = static_cast<uint64_t>(st.st_size);
    in->file = ::fdopen(in->fd, "rb");
    if (!in->file) {
        *error = std::string("cannot read: ") + std::strerror(errno);
        return false;
    }
    return true;
}

// Loops over short writes and restarts after EINTR. On false, errno still holds the cause and part
// of the data may already be written.
bool writeAll(int fd, const void* data, std::size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string tooShortFor(const char* format, uint64_t width, uint64_t height) {
    return std::string(format) + ": the file is too short for its " + std::to_string(width) + "x" + std::to_string(height) +
           " pixels";
}

std::string writeFailure(int err) { return std::string("cannot write: ") + std::strerror(err); }

// Takes long long so that 32-bit unsigned sizes from a header are tested before any narrowing to
// int; 1 and kMaxImageSide themselves pass.
bool checkSize(long long width, long long height, std::string* error) {
    if (width < 1 || height < 1) {
        *error = "empty image (" + std::to_string(width) + "x" + std::to_string(height) + ")";
        return false;
    }
    if (width > kMaxImageSide || height > kMaxImageSide) {
        *error = std::to_string(width) + "x" + std::to_string(height) + " is larger than the hosts' " +
                 std::to_string(kMaxImageSide) + "-pixel limit";
        return false;
    }
    return true;
}

// Starts *image afresh with no rows. It reserves the full size or, if smaller, the larger of
// expectedBytes and one row: a 30000x30000 8-bit RGBA header claims 3,600,000,000 bytes, but with
// expectedBytes at 1,000,000 only that much is reserved, a row being 120,000.
bool beginImage(FileImage* image, long long width, long long height, int depth, int channels, uint64_t expectedBytes,
                std::string* error) {
    if (!checkSize(width, height, error)) return false;
    FileImage img;
    img.width = static_cast<int>(width);
    img.height = static_cast<int>(height);
    img.depth = depth;
    img.channels = channels;
    const uint64_t all = static_cast<uint64_t>(img.rowBytes()) * static_cast<uint64_t>(height);
    try {
        img.data.reserve(static_cast<std::size_t>(std::min(all, std::max<uint64_t>(expectedBytes, img.rowBytes()))));
    } catch (const std::bad_alloc&) {
        // Rows are still appended one by one; they may find the memory the whole could not.
    }
    // Metadata gathered before this call must be moved across first, because the next assignment
    // replaces the whole image.
    img.metadata = std::move(image->metadata);
    *image = std::move(img);
    return true;
}

// Returns the first new row for the caller to fill. Growth may move the buffer, so a pointer from
// an earlier call must not be used after the next one.
uint8_t* appendRows(FileImage* image, int rows) {
    const std::size_t at = image->data.size();
    image->data.resize(at + image->rowBytes() * static_cast<std::size_t>(rows));
    return image->data.data() + at;
}

// Integer division drops a partial row: at 300 bytes a row, 750 bytes count as 2.
int rowsDone(const FileImage& image) {
    return image.rowBytes() == 0 ? 0 : static_cast<int>(image.data.size() / image.rowBytes());
}

}  // namespace codec

namespace {

enum class Magic { Png, Tiff, Exr, Jpeg, Unknown };

// pread leaves the file offset at the start for the codec. The tests on n keep a short or failed
// read from matching on the zero padding.
Magic sniff(const codec::Input& in) {
    unsigned char b[8] = {};
    const ssize_t n = ::pread(in.fd, b, sizeof b, 0);
    static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (n == 8 && std::memcmp(b, png, 8) == 0) return Magic::Png;
    // The byte order mark, then the version in that order: 42 for classic TIFF, 43 for BigTIFF.
    if (n >= 4 && ((b[0] == 'I' && b[1] == 'I' && (b[2] == 42 || b[2] == 43) && b[3] == 0) ||
                   (b[0] == 'M' && b[1] == 'M' && b[2] == 0 && (b[3] == 42 || b[3] == 43))))
        return Magic::Tiff;
    if (n >= 4 && b[0] == 0x76 && b[1] == 0x2f && b[2] == 0x31 && b[3] == 0x01) return Magic::Exr;
    if (n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return Magic::Jpeg;
    return Magic::Unknown;
}

const char* const kUnsupported = "unsupported file type (PNG, TIFF, OpenEXR and JPEG are read)";

std::string lowerExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder: "shots.v2/frame" has no extension,
    // "shots.v2/frame.TIF" gives "tif".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot + 1);
    // tolower is undefined for negative values, which a plain char can hold for non-ASCII bytes.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Steps through the last sample of each pixel, so the image must have alpha and T must match its
// depth.
template <class T>
bool alphaFull(const FileImage& image, T white) {
    const std::size_t n = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    const std::size_t c = static_cast<std::size_t>(image.channels);
    const T* p = reinterpret_cast<const T*>(image.data.data()) + (c - 1);
    // The negated comparison makes a NaN alpha count as not full, which a plain "less than" would
    // miss.
    for (std::size_t i = 0; i < n; ++i, p += c)
        if (!(*p >= white)) return false;
    return true;
}

}  // namespace

bool probeImage(const std::string& path, ImageInfo* info, std::string* error) {
    codec::Input in;
    if (!codec::openInput(path, &in, error)) return false;
    switch (sniff(in)) {
        case Magic::Png: return codec::probePng(in, info, error);
        case Magic::Tiff: return codec::probeTiff(in, path, info, error);
        case Magic::Exr: return codec::probeExr(in, info, error);
        case Magic::Jpeg: return codec::probeJpeg(in, info, error);
        default: *error = kUnsupported; return false;
    }
}

bool readImage(const std::string& path, FileImage* image, std::string* error) {
    codec::Input in;
    if (!codec::openInput(path, &in, error)) return false;
    // Decoding into a local image leaves *image untouched on every failure.
    FileImage img;
    bool ok = false;
    try {
        switch (sniff(in)) {
            case Magic::Png: ok = codec::readPng(in, &img, error); break;
            case Magic::Tiff: ok = codec::readTiff(in, path, &img, error); break;
            case Magic::Exr: ok = codec::readExr(in, &img, error); break;
            case Magic::Jpeg: ok = codec::readJpeg(in, &img, error); break;
            default: *error = kUnsupported; return false;
        }
    } catch (const std::bad_alloc&) {
        *error = "not enough memory for its pixels";
        return false;
    }
    // Catches a codec that reports success with fewer or more bytes than the height calls for.
    if (ok && img.data.size() != img.rowBytes() * static_cast<std::size_t>(img.height)) {
        *error = "incomplete image data";
        ok = false;
    }
    if (ok) *image = std::move(img);
    return ok;
}

bool formatForName(const std::string& path, FileFormat* format) {
    const std::string ext = lowerExtension(path);
    if (ext == "png") *format = FileFormat::Png;
    else if (ext == "tif" || ext == "tiff") *format = FileFormat::Tiff;
    else if (ext == "exr") *format = FileFormat::Exr;
    else if (ext == "jpg" || ext == "jpeg") *format = FileFormat::Jpeg;
    else return false;
    return true;
}

const char* formatName(FileFormat format) {
    switch (format) {
        case FileFormat::Png: return "PNG";
        case FileFormat::Tiff: return "TIFF";
        case FileFormat::Jpeg: return "JPEG";
        default: return "OpenEXR";
    }
}

bool formatHoldsDepth(FileFormat format, int depth) {
    switch (format) {
        case FileFormat::Png: return depth == 8 || depth == 16;
        case FileFormat::Tiff: return depth == 8 || depth == 16 || depth == 32;
        case FileFormat::Jpeg: return depth == 8;
        default: return depth == 32;
    }
}

bool formatHoldsAlpha(FileFormat format) { return format != FileFormat::Jpeg; }

bool isOpaque(const FileImage& image) {
    if (!image.hasAlpha()) return true;
    if (image.depth == 8) return alphaFull<uint8_t>(image, 255);
    if (image.depth == 16) return alphaFull<uint16_t>(image, 65535);
    // The threshold is about 0.9999924, so 0.999995 counts as full and 0.99999 does not.
    return alphaFull<float>(image, kFullFloatAlpha);
}

bool writeImage(const std::string& path, FileFormat format, const FileImage& image, const WriteOptions& options,
                std::string* error) {
    if (!formatHoldsDepth(format, image.depth)) {
        *error = std::string(formatName(format)) + " cannot hold " +
                 (image.depth == 32 ? std::string("float") : std::to_string(image.depth) + "-bit") + " images";
        return false;
    }
    // No upper limit here: "expand" legitimately grows a frame past the hosts' input limit.
    if (image.width < 1 || image.height < 1 || image.channels < 1 || image.channels > 4) {
        *error = "empty image";
        return false;
    }
    // The JPEG and OpenEXR writers find rows from the dimensions alone, so a shorter buffer would
    // be read past its end.
    if (image.data.size() != image.rowBytes() * static_cast<std::size_t>(image.height)) {
        *error = "pixel buffer does not match the image size";
        return false;
    }
    OutputFile out;
    if (!out.open(path, error)) return false;
    bool ok = false;
    switch (format) {
        case FileFormat::Png: ok = codec::writePng(out.fd(), image, options, error); break;
        case FileFormat::Tiff: ok = codec::writeTiff(out.fd(), image, options, error); break;
        case FileFormat::Exr: ok = codec::writeExr(out.fd(), image, options, error); break;
        case FileFormat::Jpeg: ok = codec::writeJpeg(out.fd(), image, options, error); break;
    }
    // The short circuit keeps a failed encoding from being committed.
    return ok && out.commit(error);
}

}  // namespace ocli

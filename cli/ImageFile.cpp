#include "cli/ImageFile.h"

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "cli/ImageCodecs.h"

namespace ocli {

namespace codec {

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

bool allocate(FileImage* image, int width, int height, int depth, std::string* error) {
    try {
        *image = FileImage(width, height, depth);
    } catch (const std::bad_alloc&) {
        *error = "not enough memory for " + std::to_string(width) + "x" + std::to_string(height) + " pixels";
        return false;
    }
    return true;
}

}  // namespace codec

namespace {

enum class Magic { Png, Tiff, Exr, Unknown, Unreadable };

Magic sniff(const std::string& path, std::string* error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        *error = std::string("cannot open: ") + std::strerror(errno);
        return Magic::Unreadable;
    }
    unsigned char b[8] = {};
    const std::size_t n = std::fread(b, 1, sizeof b, f);
    const bool readError = std::ferror(f) != 0;
    const int readErrno = errno;
    std::fclose(f);
    if (readError) {
        *error = std::string("cannot read: ") + std::strerror(readErrno);
        return Magic::Unreadable;
    }
    static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (n == 8 && std::memcmp(b, png, 8) == 0) return Magic::Png;
    if (n >= 4 && ((b[0] == 'I' && b[1] == 'I' && (b[2] == 42 || b[2] == 43) && b[3] == 0) ||
                   (b[0] == 'M' && b[1] == 'M' && b[2] == 0 && (b[3] == 42 || b[3] == 43))))
        return Magic::Tiff;
    if (n >= 4 && b[0] == 0x76 && b[1] == 0x2f && b[2] == 0x31 && b[3] == 0x01) return Magic::Exr;
    *error = "unsupported file type (PNG, TIFF and OpenEXR are read)";
    return Magic::Unknown;
}

std::string lowerExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Unique among the threads of this process and, through the pid, among processes.
std::string temporaryName(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    return path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

}  // namespace

bool probeImage(const std::string& path, ImageInfo* info, std::string* error) {
    switch (sniff(path, error)) {
        case Magic::Png: return codec::probePng(path, info, error);
        case Magic::Tiff: return codec::probeTiff(path, info, error);
        case Magic::Exr: return codec::probeExr(path, info, error);
        default: return false;
    }
}

bool readImage(const std::string& path, FileImage* image, std::string* error) {
    switch (sniff(path, error)) {
        case Magic::Png: return codec::readPng(path, image, error);
        case Magic::Tiff: return codec::readTiff(path, image, error);
        case Magic::Exr: return codec::readExr(path, image, error);
        default: return false;
    }
}

bool formatForName(const std::string& path, FileFormat* format) {
    const std::string ext = lowerExtension(path);
    if (ext == "png") *format = FileFormat::Png;
    else if (ext == "tif" || ext == "tiff") *format = FileFormat::Tiff;
    else if (ext == "exr") *format = FileFormat::Exr;
    else return false;
    return true;
}

const char* formatName(FileFormat format) {
    switch (format) {
        case FileFormat::Png: return "PNG";
        case FileFormat::Tiff: return "TIFF";
        default: return "OpenEXR";
    }
}

bool formatHoldsDepth(FileFormat format, int depth) {
    switch (format) {
        case FileFormat::Png: return depth == 8 || depth == 16;
        case FileFormat::Tiff: return depth == 8 || depth == 16 || depth == 32;
        default: return depth == 32;
    }
}

bool isOpaque(const FileImage& image) {
    const std::size_t n = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    if (image.depth == 8) {
        for (std::size_t i = 0; i < n; ++i)
            if (image.data[4 * i + 3] != 255) return false;
    } else if (image.depth == 16) {
        const auto* p = reinterpret_cast<const uint16_t*>(image.data.data());
        for (std::size_t i = 0; i < n; ++i)
            if (p[4 * i + 3] != 65535) return false;
    } else {
        const auto* p = reinterpret_cast<const float*>(image.data.data());
        for (std::size_t i = 0; i < n; ++i)
            if (!(p[4 * i + 3] >= 1.0f)) return false;
    }
    return true;
}

bool writeImage(const std::string& path, FileFormat format, const FileImage& image, const WriteOptions& options,
                std::string* error) {
    (void)options;  // the codecs' defaults for now
    if (!formatHoldsDepth(format, image.depth)) {
        *error = std::string(formatName(format)) + " cannot hold " +
                 (image.depth == 32 ? std::string("float") : std::to_string(image.depth) + "-bit") + " images";
        return false;
    }
    // No upper limit here: "expand" legitimately grows a frame past the hosts' input limit.
    if (image.width < 1 || image.height < 1) {
        *error = "empty image";
        return false;
    }
    if (image.data.size() != image.rowBytes() * static_cast<std::size_t>(image.height)) {
        *error = "pixel buffer does not match the image size";
        return false;
    }
    const std::string tmp = temporaryName(path);
    bool ok = false;
    if (format == FileFormat::Png) {
        std::FILE* f = std::fopen(tmp.c_str(), "wb");
        if (!f) {
            *error = std::string("cannot write: ") + std::strerror(errno);
            return false;
        }
        ok = codec::writePng(f, image, error);
        if (std::fclose(f) != 0 && ok) {
            *error = std::string("cannot write: ") + std::strerror(errno);
            ok = false;
        }
    } else if (format == FileFormat::Tiff) {
        ok = codec::writeTiff(tmp, image, error);
    } else {
        ok = codec::writeExr(tmp, image, error);
    }
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) {
        *error = std::string("cannot write: ") + std::strerror(errno);
        ok = false;
    }
    if (!ok) std::remove(tmp.c_str());
    return ok;
}

}  // namespace ocli

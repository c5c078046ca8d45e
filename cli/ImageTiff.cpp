// TIFF through libtiff. Grey and RGB files of 8-bit, 16-bit or float samples (with or without
// alpha, strips or tiles, interleaved or planar) are read sample by sample in their own depth;
// any other layout of up to 8 bits per sample (palette, YCbCr, CMYK, bilevel, ...) goes through
// libtiff's RGBA reader as 8-bit.
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "cli/ImageCodecs.h"

namespace ocli::codec {

namespace {

// libtiff reports through handlers; keep its first error for the message and drop warnings
// (they are about tags we do not use).
int onError(TIFF*, void* user, const char*, const char* fmt, va_list ap) {
    auto* message = static_cast<std::string*>(user);
    if (message->empty()) {
        char buf[512];
        std::vsnprintf(buf, sizeof buf, fmt, ap);
        *message = buf;
    }
    return 1;
}
int onWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffClose {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using Tiff = std::unique_ptr<TIFF, TiffClose>;

Tiff open(const std::string& path, const char* mode, std::string* message) {
    TIFFOpenOptions* o = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(o, onError, message);
    TIFFOpenOptionsSetWarningHandlerExtR(o, onWarning, nullptr);
    Tiff t(TIFFOpenExt(path.c_str(), mode, o));
    TIFFOpenOptionsFree(o);
    return t;
}

bool fail(std::string* error, const std::string& what, const std::string& message) {
    *error = message.empty() ? what : what + ": " + message;
    return false;
}

struct Layout {
    uint32_t width = 0, height = 0;
    uint16_t bits = 0, samples = 0, format = SAMPLEFORMAT_UINT, photometric = 0, planar = PLANARCONFIG_CONTIG;
    int colours = 0;      // 1 (grey) or 3 (RGB) for the direct path
    int alpha = -1;       // sample index of alpha, -1: none
    bool associated = false;
    bool direct = false;  // read sample by sample; otherwise the 8-bit RGBA reader
    int depth = 8;
};

bool describe(TIFF* t, Layout* l, std::string* error, std::string& message) {
    if (!TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &l->width) || !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &l->height))
        return fail(error, "TIFF without an image size", message);
    if (!checkSize(l->width, l->height, error)) return false;
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &l->bits);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &l->samples);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &l->format);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &l->planar);
    if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &l->photometric))
        l->photometric = l->samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;

    const bool grey = l->photometric == PHOTOMETRIC_MINISBLACK || l->photometric == PHOTOMETRIC_MINISWHITE;
    l->colours = grey ? 1 : l->photometric == PHOTOMETRIC_RGB ? 3 : 0;
    const bool intSamples = (l->bits == 8 || l->bits == 16) && l->format == SAMPLEFORMAT_UINT;
    const bool floatSamples = l->bits == 32 && l->format == SAMPLEFORMAT_IEEEFP;
    l->direct = l->colours > 0 && l->samples >= l->colours && (intSamples || floatSamples);
    if (l->direct) {
        l->depth = l->bits;
        if (l->samples > l->colours) {
            uint16_t count = 0;
            uint16_t* types = nullptr;
            l->alpha = l->colours;  // the first extra sample
            if (TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &count, &types) && count > 0)
                l->associated = types[0] == EXTRASAMPLE_ASSOCALPHA;
        }
        return true;
    }
    char emsg[1024] = "";
    if (l->bits <= 8 && TIFFRGBAImageOK(t, emsg)) {
        l->depth = 8;
        return true;
    }
    *error = "TIFF with " + std::to_string(l->bits) + "-bit samples of format " + std::to_string(l->format) +
             " and colour model " + std::to_string(l->photometric) + " is not supported";
    return false;
}

template <class T>
constexpr T whiteOf() {
    if constexpr (std::is_same_v<T, float>) return 1.0f;
    else return static_cast<T>(~T(0));
}

// Copies n pixels of samples [s0, s0 + stride) (stride samples per pixel) into the RGBA pixels.
template <class T>
void scatter(const Layout& l, const T* src, int stride, int s0, std::size_t n, T* dst) {
    for (int k = 0; k < stride; ++k) {
        const int s = s0 + k;
        const int ch = s == l.alpha ? 3 : s < l.colours ? s : -1;
        if (ch < 0) continue;
        for (std::size_t x = 0; x < n; ++x) dst[4 * x + ch] = src[x * stride + k];
    }
}

// Grey to RGB, white-is-zero, missing alpha, premultiplied alpha: all to straight RGBA.
template <class T>
void finish(const Layout& l, FileImage* img) {
    constexpr T white = whiteOf<T>();
    T* p = reinterpret_cast<T*>(img->data.data());
    const std::size_t n = static_cast<std::size_t>(img->width) * img->height;
    for (std::size_t i = 0; i < n; ++i, p += 4) {
        if (l.photometric == PHOTOMETRIC_MINISWHITE) p[0] = static_cast<T>(white - p[0]);
        if (l.colours == 1) p[1] = p[2] = p[0];
        if (l.alpha < 0) {
            p[3] = white;
        } else if (l.associated) {
            for (int c = 0; c < 3; ++c) {
                if constexpr (std::is_same_v<T, float>) {
                    p[c] = p[3] != 0 ? p[c] / p[3] : 0.0f;
                } else {
                    const double v = p[3] == 0 ? 0.0 : std::round(double(p[c]) * white / p[3]);
                    p[c] = static_cast<T>(std::min(v, double(white)));
                }
            }
        }
    }
}

template <class T>
bool readDirect(TIFF* t, const Layout& l, FileImage* img, std::string* error, const std::string& message) {
    const int planes = l.planar == PLANARCONFIG_SEPARATE ? l.samples : 1;
    const int stride = l.planar == PLANARCONFIG_SEPARATE ? 1 : l.samples;
    const std::size_t pixelBytes = sizeof(T) * 4;
    try {
        if (TIFFIsTiled(t)) {
            uint32_t tw = 0, th = 0;
            TIFFGetField(t, TIFFTAG_TILEWIDTH, &tw);
            TIFFGetField(t, TIFFTAG_TILELENGTH, &th);
            const tmsize_t tileSize = TIFFTileSize(t);
            if (tw == 0 || th == 0 || tileSize < static_cast<tmsize_t>(sizeof(T)) * tw * th * stride)
                return fail(error, "TIFF tile layout", message);
            std::vector<T> tile(static_cast<std::size_t>(tileSize) / sizeof(T) + 1);
            for (int s = 0; s < planes; ++s)
                for (uint32_t y0 = 0; y0 < l.height; y0 += th)
                    for (uint32_t x0 = 0; x0 < l.width; x0 += tw) {
                        if (TIFFReadTile(t, tile.data(), x0, y0, 0, static_cast<uint16_t>(s)) < 0)
                            return fail(error, "TIFF tile data", message);
                        const uint32_t rows = std::min(th, l.height - y0), cols = std::min(tw, l.width - x0);
                        for (uint32_t y = 0; y < rows; ++y)
                            scatter<T>(l, tile.data() + static_cast<std::size_t>(y) * tw * stride, stride, s, cols,
                                       reinterpret_cast<T*>(img->row(y0 + y) + x0 * pixelBytes));
                    }
        } else {
            const tmsize_t lineSize = TIFFScanlineSize(t);
            if (lineSize < static_cast<tmsize_t>(sizeof(T)) * l.width * stride)
                return fail(error, "TIFF strip layout", message);
            std::vector<T> line(static_cast<std::size_t>(lineSize) / sizeof(T) + 1);
            for (int s = 0; s < planes; ++s)
                for (uint32_t y = 0; y < l.height; ++y) {
                    if (TIFFReadScanline(t, line.data(), y, static_cast<uint16_t>(s)) < 0)
                        return fail(error, "TIFF data", message);
                    scatter<T>(l, line.data(), stride, s, l.width, reinterpret_cast<T*>(img->row(y)));
                }
        }
    } catch (const std::bad_alloc&) {
        *error = "not enough memory";
        return false;
    }
    finish<T>(l, img);
    return true;
}

bool readRgba(TIFF* t, const Layout& l, FileImage* img, std::string* error, const std::string& message) {
    std::vector<uint32_t> raster;
    try {
        raster.resize(static_cast<std::size_t>(l.width) * l.height);
    } catch (const std::bad_alloc&) {
        *error = "not enough memory";
        return false;
    }
    if (!TIFFReadRGBAImageOriented(t, l.width, l.height, raster.data(), ORIENTATION_TOPLEFT, 0))
        return fail(error, "TIFF data", message);
    uint8_t* p = img->data.data();
    for (uint32_t v : raster) {
        // The RGBA reader premultiplies; undo it so alpha stays straight like the other paths.
        const uint8_t a = static_cast<uint8_t>(TIFFGetA(v));
        const uint32_t rgb[3] = {TIFFGetR(v), TIFFGetG(v), TIFFGetB(v)};
        for (int c = 0; c < 3; ++c)
            p[c] = a == 255 ? static_cast<uint8_t>(rgb[c])
                   : a == 0 ? 0
                            : static_cast<uint8_t>(std::min(255u, (rgb[c] * 255u + a / 2u) / a));
        p[3] = a;
        p += 4;
    }
    return true;
}

}  // namespace

bool probeTiff(const std::string& path, ImageInfo* info, std::string* error) {
    std::string message;
    Tiff t = open(path, "r", &message);
    if (!t) return fail(error, "TIFF", message);
    Layout l;
    if (!describe(t.get(), &l, error, message)) return false;
    info->format = FileFormat::Tiff;
    info->width = static_cast<int>(l.width);
    info->height = static_cast<int>(l.height);
    info->depth = l.depth;
    return true;
}

bool readTiff(const std::string& path, FileImage* image, std::string* error) {
    std::string message;
    Tiff t = open(path, "r", &message);
    if (!t) return fail(error, "TIFF", message);
    Layout l;
    if (!describe(t.get(), &l, error, message)) return false;
    FileImage img;
    if (!allocate(&img, static_cast<int>(l.width), static_cast<int>(l.height), l.depth, error)) return false;
    bool ok;
    if (!l.direct) ok = readRgba(t.get(), l, &img, error, message);
    else if (l.depth == 8) ok = readDirect<uint8_t>(t.get(), l, &img, error, message);
    else if (l.depth == 16) ok = readDirect<uint16_t>(t.get(), l, &img, error, message);
    else ok = readDirect<float>(t.get(), l, &img, error, message);
    if (ok) *image = std::move(img);
    return ok;
}

bool writeTiff(const std::string& path, const FileImage& image, std::string* error) {
    std::string message;
    // Classic TIFF addresses 4 GB; larger frames (possible at float depth) need BigTIFF.
    const bool big = image.data.size() > (std::size_t{1} << 32) - (std::size_t{1} << 29);
    Tiff t = open(path, big ? "w8" : "w", &message);
    if (!t) return fail(error, "cannot write", message);
    TIFF* tf = t.get();
    const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tf, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(image.width));
    TIFFSetField(tf, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(image.height));
    TIFFSetField(tf, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(image.depth));
    TIFFSetField(tf, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(4));
    TIFFSetField(tf, TIFFTAG_SAMPLEFORMAT, image.depth == 32 ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT);
    TIFFSetField(tf, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tf, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tf, TIFFTAG_EXTRASAMPLES, 1, extra);
    TIFFSetField(tf, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // Fast deflate; the horizontal predictor costs little and helps integer images a lot.
    TIFFSetField(tf, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tf, TIFFTAG_ZIPQUALITY, 1);
    if (image.depth != 32) TIFFSetField(tf, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(tf, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tf, 0));
    // The encoder may change the row in place (predictor), so it gets a copy.
    std::vector<uint8_t> row(image.rowBytes());
    for (int y = 0; y < image.height; ++y) {
        std::memcpy(row.data(), image.row(y), row.size());
        if (TIFFWriteScanline(tf, row.data(), static_cast<uint32_t>(y), 0) < 0)
            return fail(error, "cannot write", message);
    }
    if (!TIFFFlush(tf) || !message.empty()) return fail(error, "cannot write", message);
    t.reset();
    return message.empty() ? true : fail(error, "cannot write", message);
}

}  // namespace ocli::codec

// TIFF read through libtiff, first image of the file, rows as stored. Grey and RGB files of 1- to
// 16-bit or float samples, palettes (read as RGB) and CMYK (converted to RGB as a print-free
// screen sees it, (1 - C)(1 - K); the CMYK profile is dropped), with or without alpha, in strips
// or tiles, interleaved or planar, are decoded here; JPEG-compressed YCbCr is decoded to RGB by
// libjpeg. Other colour models (YCbCr without JPEG, CIE L*a*b*) go through libtiff's RGBA reader
// as 8-bit RGB. Every path appends rows as they are decoded and stops at the first error, or at
// the first warning while decoding; deflated data is checked to its checksum.
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "cli/ImageCodecs.h"
#include "cli/ImageTiff.h"

namespace ocli::codec {

using tiff::fail;
using tiff::Messages;
using tiff::Tiff;

namespace {

enum class Model { Grey, Rgb, Palette, Cmyk, ViaRgba };

struct Layout {
    uint32_t width = 0, height = 0;
    uint16_t bits = 0, samples = 0, format = SAMPLEFORMAT_UINT, photometric = 0, planar = PLANARCONFIG_CONTIG;
    uint16_t compression = COMPRESSION_NONE;
    Model model = Model::Grey;
    int colours = 1;      // colour samples per pixel in the file
    int alpha = -1;       // sample index of alpha, -1: none
    bool associated = false;
    int depth = 8;        // of the image read
    int channels = 1;
    const uint16_t* cmap[3] = {nullptr, nullptr, nullptr};
    bool cmap8 = false;   // an old writer's colour map holding 8-bit values
};

Tiff open(Input& in, const std::string& path, Messages* m) {
    const int fd = ::dup(in.fd);
    if (fd < 0) return nullptr;
    tiff::Options options(m);
    Tiff t(TIFFFdOpenExt(fd, path.c_str(), "r", options.o));
    if (!t) ::close(fd);
    return t;
}

bool unsupported(const Layout& l, std::string* error) {
    *error = "TIFF with " + std::to_string(l.samples) + " samples of " + std::to_string(l.bits) + " bits (format " +
             std::to_string(l.format) + ") in colour model " + std::to_string(l.photometric) + " is not supported";
    return false;
}

bool describe(TIFF* t, Layout* l, std::string* error, const Messages& m) {
    if (!TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &l->width) || !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &l->height))
        return fail(error, "TIFF without an image size", m);
    if (!checkSize(l->width, l->height, error)) return false;
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &l->bits);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &l->samples);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &l->format);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &l->planar);
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &l->compression);
    if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &l->photometric))
        l->photometric = l->samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    if (l->photometric == PHOTOMETRIC_YCBCR && l->compression == COMPRESSION_JPEG &&
        TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB))
        l->photometric = PHOTOMETRIC_RGB;  // libjpeg converts (and upsamples)

    uint16_t inks = INKSET_CMYK;
    TIFFGetFieldDefaulted(t, TIFFTAG_INKSET, &inks);
    switch (l->photometric) {
        case PHOTOMETRIC_MINISBLACK:
        case PHOTOMETRIC_MINISWHITE: l->model = Model::Grey, l->colours = 1; break;
        case PHOTOMETRIC_RGB: l->model = Model::Rgb, l->colours = 3; break;
        case PHOTOMETRIC_PALETTE: l->model = Model::Palette, l->colours = 1; break;
        case PHOTOMETRIC_SEPARATED:
            if (inks != INKSET_CMYK) return unsupported(*l, error);
            l->model = Model::Cmyk, l->colours = 4;
            break;
        default: l->model = Model::ViaRgba, l->colours = l->photometric == PHOTOMETRIC_YCBCR ? 3 : 1;
    }
    if (l->samples < l->colours) return unsupported(*l, error);
    const bool uintSamples = l->format == SAMPLEFORMAT_UINT;
    const bool bytes = uintSamples && (l->bits == 8 || l->bits == 16);
    const bool narrow = uintSamples && l->samples == 1 && (l->bits == 1 || l->bits == 2 || l->bits == 4);
    const bool floats = l->format == SAMPLEFORMAT_IEEEFP && l->bits == 32;
    bool ok = false;
    switch (l->model) {
        case Model::Grey: ok = bytes || narrow || floats; break;
        case Model::Rgb: ok = bytes || floats; break;
        case Model::Palette: ok = (narrow || (uintSamples && l->bits == 8)) && l->samples <= 2; break;
        case Model::Cmyk: ok = bytes; break;
        case Model::ViaRgba: {
            char emsg[1024] = "";
            ok = uintSamples && l->bits <= 8 && TIFFRGBAImageOK(t, emsg);
            break;
        }
    }
    if (!ok) return unsupported(*l, error);
    if (l->model == Model::Palette) {
        uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        if (!TIFFGetField(t, TIFFTAG_COLORMAP, &r, &g, &b)) return fail(error, "TIFF palette without a colour map", m);
        l->cmap[0] = r, l->cmap[1] = g, l->cmap[2] = b;
        const std::size_t n = std::size_t{1} << l->bits;
        l->cmap8 = true;
        for (std::size_t i = 0; i < n && l->cmap8; ++i) l->cmap8 = r[i] < 256 && g[i] < 256 && b[i] < 256;
    }
    if (l->samples > l->colours) {
        uint16_t count = 0;
        uint16_t* types = nullptr;
        l->alpha = l->colours;  // the first extra sample
        if (TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &count, &types) && count > 0)
            l->associated = types[0] == EXTRASAMPLE_ASSOCALPHA;
    }
    l->depth = l->bits <= 8 ? 8 : l->bits;
    l->channels = (l->model == Model::Grey ? 1 : 3) + (l->alpha >= 0 ? 1 : 0);
    return m.first.empty() || fail(error, "TIFF directory", m);
}

// Every strip or tile the image needs has data inside the file: libtiff reads one without any
// (a sparse file's, or past a short offset table) as zeros, so a tiny file could claim a huge
// image. A file's whole size is then held to what any file may decode to.
bool unitsInFile(TIFF* t, const Layout& l, const Input& in, std::string* error) {
    const bool tiled = TIFFIsTiled(t);
    const uint32_t units = tiled ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t);
    for (uint32_t k = 0; k < units; ++k) {
        int bad = 0;
        const uint64_t offset = TIFFGetStrileOffsetWithErr(t, k, &bad), count = TIFFGetStrileByteCountWithErr(t, k, &bad);
        if (bad || count == 0 || offset == 0 || offset > in.size || count > in.size - offset) {
            *error = std::string("TIFF data: ") + (tiled ? "tile " : "strip ") + std::to_string(k + 1) + " of " +
                     std::to_string(units) + " is missing or lies outside the file";
            return false;
        }
    }
    // The codec decodes every sample the file stores, also those the image read drops (extra
    // samples past its alpha).
    const uint64_t decoded = uint64_t{l.width} * l.height * static_cast<uint64_t>(l.channels) * (l.depth / 8);
    const uint64_t stored = (uint64_t{l.width} * l.samples * l.bits + 7) / 8 * l.height;
    if (!decodesWithinFile(std::max(decoded, stored), in)) {
        *error = tooShortFor("TIFF", l.width, l.height) + " (" + std::to_string(in.size) + " bytes)";
        return false;
    }
    return true;
}

// libtiff stops inflating a strip or tile as soon as it has the unit's rows, before the stream's
// checksum, so corrupt deflated data could pass for pixels; each deflated unit is inflated to its
// end here first (through a small window: no unit is held whole). Every unit lies inside the file
// (unitsInFile).
bool deflateIntact(TIFF* t, const Layout& l, const Input& in, std::string* error) {
    if (l.compression != COMPRESSION_ADOBE_DEFLATE && l.compression != COMPRESSION_DEFLATE) return true;
    const bool tiled = TIFFIsTiled(t);
    const uint32_t units = tiled ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t);
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        *error = "not enough memory";
        return false;
    }
    std::unique_ptr<z_stream, int (*)(z_stream*)> end(&z, inflateEnd);
    std::vector<uint8_t> piece(1 << 16), scratch(1 << 16);
    for (uint32_t k = 0; k < units; ++k) {
        const uint64_t offset = TIFFGetStrileOffset(t, k), count = TIFFGetStrileByteCount(t, k);
        inflateReset(&z);
        uint64_t read = 0;
        int state = Z_OK;
        while (state == Z_OK) {
            if (z.avail_in == 0) {
                if (read == count) break;
                const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(piece.size(), count - read));
                if (::pread(in.fd, piece.data(), n, static_cast<off_t>(offset + read)) != static_cast<ssize_t>(n)) break;
                read += n;
                z.next_in = piece.data();
                z.avail_in = static_cast<uInt>(n);
            }
            z.next_out = scratch.data();
            z.avail_out = static_cast<uInt>(scratch.size());
            state = inflate(&z, Z_NO_FLUSH);
        }
        if (state != Z_STREAM_END) {
            *error = std::string("TIFF data: corrupt deflated ") + (tiled ? "tile " : "strip ") + std::to_string(k + 1) +
                     " of " + std::to_string(units);
            return false;
        }
    }
    return true;
}

// --- The decoded samples to the image's layout --------------------------------------------

template <class T>
constexpr T whiteOf() {
    if constexpr (std::is_same_v<T, float>) return 1.0f;
    else return static_cast<T>(~T(0));
}

template <class T>
T unpremultiplied(T c, T a) {
    if constexpr (std::is_same_v<T, float>) {
        return a != 0 ? c / a : 0.0f;
    } else {
        if (a == 0) return 0;
        constexpr double w = whiteOf<T>();
        return static_cast<T>(std::min(w, std::round(double(c) * w / a)));
    }
}

// One row of the file's samples (interleaved, narrow samples one per byte) to one row of the image.
template <class T>
void convertRow(const Layout& l, const T* s, T* out) {
    constexpr T white = whiteOf<T>();
    const int n = l.samples;
    const int c = l.channels;
    const int colours = c - (l.alpha >= 0 ? 1 : 0);
    // Narrow grey spans 0 .. 2^bits - 1 and is stretched to 8 bits.
    const unsigned top = l.bits < 8 ? (1u << l.bits) - 1u : 255u;
    const bool inverted = l.photometric == PHOTOMETRIC_MINISWHITE;
    for (uint32_t x = 0; x < l.width; ++x, s += n, out += c) {
        switch (l.model) {
            case Model::Grey:
                if constexpr (std::is_same_v<T, uint8_t>) out[0] = static_cast<T>((inverted ? top - s[0] : s[0]) * 255u / top);
                else out[0] = inverted ? static_cast<T>(white - s[0]) : s[0];
                break;
            case Model::Rgb: out[0] = s[0], out[1] = s[1], out[2] = s[2]; break;
            case Model::Palette:  // 16-bit entries, unless an old writer's 8-bit ones
                if constexpr (std::is_same_v<T, uint8_t>)
                    for (int k = 0; k < 3; ++k) {
                        const uint16_t e = l.cmap[k][s[0]];
                        out[k] = static_cast<T>(l.cmap8 ? e : (e * 255u + 32767u) / 65535u);
                    }
                break;
            case Model::Cmyk:
                if constexpr (!std::is_same_v<T, float>)
                    for (int k = 0; k < 3; ++k) out[k] = cmykToRgb<T>(s[k], s[3], white);
                break;
            case Model::ViaRgba: break;
        }
        if (l.alpha >= 0) {
            const T a = s[l.alpha];
            out[colours] = a;
            if (l.associated)
                for (int k = 0; k < colours; ++k) out[k] = unpremultiplied<T>(out[k], a);
        }
    }
}

// Narrow samples, most significant bits first, to one byte each.
void unpackNarrow(const uint8_t* src, int bits, std::size_t n, uint8_t* dst) {
    const unsigned mask = (1u << bits) - 1u;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t bit = i * static_cast<std::size_t>(bits);
        dst[i] = static_cast<uint8_t>((src[bit / 8] >> (8 - bits - bit % 8)) & mask);
    }
}

// --- Decoding ------------------------------------------------------------------------------

struct Reader {
    TIFF* t;
    const Layout& l;
    Messages& m;
    FileImage* image;
    std::string* error;

    bool failed(const std::string& what) {
        if (m.first.empty()) m.first = "no further detail";
        return fail(error, what + " (row " + std::to_string(rowsDone(*image) + 1) + " of " + std::to_string(l.height) + ")", m);
    }

    // Interleaved strips, a scanline at a time: libtiff decodes them piecewise, so no strip is
    // ever held whole, however large the file claims it is.
    template <class T>
    bool scanlines() {
        const tmsize_t lineSize = TIFFScanlineSize(t);
        const std::size_t samples = std::size_t{l.width} * l.samples;
        if (lineSize <= 0 || static_cast<std::size_t>(lineSize) < (samples * l.bits + 7) / 8)
            return fail(error, "TIFF strip layout", m);
        if (static_cast<uint64_t>(lineSize) > kMaxCodecBuffer) {
            *error = "TIFF rows larger than " + std::to_string(kMaxCodecBuffer >> 20) + " MB are not supported";
            return false;
        }
        std::unique_ptr<T[]> line(new T[static_cast<std::size_t>(lineSize) / sizeof(T) + 1]);
        std::unique_ptr<T[]> unpacked(l.bits < 8 ? new T[samples] : nullptr);
        for (uint32_t y = 0; y < l.height; ++y) {
            if (TIFFReadScanline(t, line.get(), y, 0) < 0 || !m.first.empty()) return failed("TIFF data");
            const T* s = line.get();
            if (unpacked) {
                unpackNarrow(reinterpret_cast<const uint8_t*>(s), l.bits, samples, reinterpret_cast<uint8_t*>(unpacked.get()));
                s = unpacked.get();
            }
            convertRow<T>(l, s, reinterpret_cast<T*>(appendRows(image, 1)));
        }
        return true;
    }

    // Tiles, or planar strips: a band of rows (a tile's height, a strip's) is gathered from its
    // units, sample plane by sample plane, then converted.
    template <class T>
    bool bands() {
        const bool tiled = TIFFIsTiled(t);
        const bool separate = l.planar == PLANARCONFIG_SEPARATE && l.samples > 1;
        uint32_t uw = l.width, uh = 0;
        if (tiled) {
            TIFFGetField(t, TIFFTAG_TILEWIDTH, &uw);
            TIFFGetField(t, TIFFTAG_TILELENGTH, &uh);
        } else {
            TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &uh);
        }
        uh = std::min(uh, l.height);
        const tmsize_t unitSize = tiled ? TIFFTileSize(t) : TIFFStripSize(t);
        const tmsize_t unitRow = tiled ? TIFFTileRowSize(t) : TIFFScanlineSize(t);
        const std::size_t perPixel = separate ? 1 : l.samples;
        const uint64_t bandSamples = uint64_t{l.width} * l.samples * uh;
        if (uw == 0 || uh == 0 || unitSize <= 0 || unitRow <= 0 ||
            static_cast<uint64_t>(unitRow) < (uint64_t{uw} * perPixel * l.bits + 7) / 8 ||
            static_cast<uint64_t>(unitSize) < static_cast<uint64_t>(unitRow) * uh)
            return fail(error, "TIFF tile or strip layout", m);
        if (static_cast<uint64_t>(unitSize) > kMaxCodecBuffer || bandSamples * sizeof(T) > kMaxCodecBuffer) {
            *error = "TIFF " + std::string(tiled ? "tiles" : "strips") + " larger than " +
                     std::to_string(kMaxCodecBuffer >> 20) + " MB are not supported";
            return false;
        }
        std::unique_ptr<uint8_t[]> unit(new uint8_t[static_cast<std::size_t>(unitSize)]);
        std::unique_ptr<T[]> band(new T[static_cast<std::size_t>(bandSamples)]);
        const int planes = separate ? l.samples : 1;
        for (uint32_t y0 = 0; y0 < l.height; y0 += uh) {
            const uint32_t rows = std::min(uh, l.height - y0);
            for (int s = 0; s < planes; ++s)
                for (uint32_t x0 = 0; x0 < l.width; x0 += uw) {
                    const tmsize_t got = tiled ? TIFFReadTile(t, unit.get(), x0, y0, 0, static_cast<uint16_t>(s))
                                               : TIFFReadEncodedStrip(t, TIFFComputeStrip(t, y0, static_cast<uint16_t>(s)),
                                                                      unit.get(), unitSize);
                    if (got < static_cast<tmsize_t>(unitRow) * (tiled ? uh : rows) || !m.first.empty())
                        return failed(tiled ? "TIFF tile data" : "TIFF strip data");
                    const uint32_t cols = std::min(uw, l.width - x0);
                    for (uint32_t r = 0; r < rows; ++r) {
                        const uint8_t* src = unit.get() + static_cast<std::size_t>(unitRow) * r;
                        T* dst = band.get() + (std::size_t{r} * l.width + x0) * l.samples + (separate ? s : 0);
                        if (l.bits < 8) {
                            unpackNarrow(src, l.bits, cols, reinterpret_cast<uint8_t*>(dst));
                        } else if (!separate) {
                            std::memcpy(dst, src, std::size_t{cols} * l.samples * sizeof(T));
                        } else {
                            const T* v = reinterpret_cast<const T*>(src);
                            for (uint32_t x = 0; x < cols; ++x) dst[std::size_t{x} * l.samples] = v[x];
                        }
                    }
                }
            for (uint32_t r = 0; r < rows; ++r)
                convertRow<T>(l, band.get() + std::size_t{r} * l.width * l.samples, reinterpret_cast<T*>(appendRows(image, 1)));
        }
        return true;
    }

    template <class T>
    bool direct() {
        if (!TIFFIsTiled(t) && (l.planar == PLANARCONFIG_CONTIG || l.samples == 1)) return scanlines<T>();
        return bands<T>();
    }

    // libtiff's RGBA reader, one strip's or tile row's height at a time, stopping at the first
    // error; it premultiplies, which is undone so alpha stays straight like the other paths.
    bool viaRgba() {
        char emsg[1024] = "";
        TIFFRGBAImage img{};
        if (!TIFFRGBAImageBegin(&img, t, 1, emsg)) return fail(error, std::string("TIFF: ") + emsg, m);
        std::unique_ptr<TIFFRGBAImage, void (*)(TIFFRGBAImage*)> end(&img, TIFFRGBAImageEnd);
        img.req_orientation = img.orientation;  // rows as stored, as on the other paths
        uint32_t band = 0;
        if (TIFFIsTiled(t)) TIFFGetField(t, TIFFTAG_TILELENGTH, &band);
        else TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &band);
        band = std::max<uint32_t>(1, std::min(band, l.height));
        if (uint64_t{band} * l.width * 4 > kMaxCodecBuffer) {
            *error = "TIFF strips larger than " + std::to_string(kMaxCodecBuffer >> 20) + " MB are not supported";
            return false;
        }
        std::unique_ptr<uint32_t[]> raster(new uint32_t[std::size_t{band} * l.width]);
        for (uint32_t y0 = 0; y0 < l.height; y0 += band) {
            const uint32_t rows = std::min(band, l.height - y0);
            img.row_offset = static_cast<int>(y0);
            img.col_offset = 0;
            if (!TIFFRGBAImageGet(&img, raster.get(), l.width, rows) || !m.first.empty()) return failed("TIFF data");
            const uint32_t* v = raster.get();
            uint8_t* p = appendRows(image, static_cast<int>(rows));
            for (std::size_t i = 0, n = std::size_t{rows} * l.width; i < n; ++i, ++v) {
                const uint8_t a = static_cast<uint8_t>(TIFFGetA(*v));
                const uint8_t rgb[3] = {static_cast<uint8_t>(TIFFGetR(*v)), static_cast<uint8_t>(TIFFGetG(*v)),
                                        static_cast<uint8_t>(TIFFGetB(*v))};
                for (int c = 0; c < 3; ++c) *p++ = l.alpha >= 0 ? unpremultiplied<uint8_t>(rgb[c], a) : rgb[c];
                if (l.alpha >= 0) *p++ = a;
            }
        }
        return true;
    }
};

}  // namespace

namespace {

// The file opened and its directory described; none (with *error) when either fails. The
// messages gather libtiff's warnings for as long as the file is read.
Tiff openDescribed(Input& in, const std::string& path, Messages* m, Layout* l, std::string* error) {
    Tiff t = open(in, path, m);
    if (!t) {
        fail(error, "TIFF", *m);
        return nullptr;
    }
    return describe(t.get(), l, error, *m) ? std::move(t) : nullptr;
}

}  // namespace

bool probeTiff(Input& in, const std::string& path, ImageInfo* info, std::string* error) {
    Messages m;
    Layout l;
    if (!openDescribed(in, path, &m, &l, error)) return false;
    info->format = FileFormat::Tiff;
    info->width = static_cast<int>(l.width);
    info->height = static_cast<int>(l.height);
    info->depth = l.depth;
    info->channels = l.channels;
    return true;
}

bool readTiff(Input& in, const std::string& path, FileImage* image, std::string* error) {
    Messages m;
    Layout l;
    Tiff t = openDescribed(in, path, &m, &l, error);
    if (!t || !unitsInFile(t.get(), l, in, error) || !deflateIntact(t.get(), l, in, error)) return false;
    if (!beginImage(image, l.width, l.height, l.depth, l.channels, in.size * kDeflateMaxRatio, error)) return false;
    m.decoding = true;
    Reader r{t.get(), l, m, image, error};
    bool ok;
    if (l.model == Model::ViaRgba) ok = r.viaRgba();
    else if (l.depth == 8) ok = r.direct<uint8_t>();
    else if (l.depth == 16) ok = r.direct<uint16_t>();
    else ok = r.direct<float>();
    // A CMYK or L*a*b* profile does not describe the RGB read from it.
    const bool sameColours = l.model != Model::Cmyk &&
                             (l.model != Model::ViaRgba || l.photometric == PHOTOMETRIC_YCBCR);
    if (ok) tiff::readMetadata(t.get(), sameColours, &image->metadata);
    return ok;
}

}  // namespace ocli::codec

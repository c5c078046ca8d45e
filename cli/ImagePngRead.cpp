// PNG read in the file's own layout: grey, grey + alpha, RGB or RGBA. A palette reads as RGB (RGBA
// with a tRNS chunk), a tRNS chunk on grey or RGB adds alpha, 1- to 7-bit grey reads as 8-bit,
// 16-bit stays 16-bit (host byte order). Every chunk's CRC is checked, up to IEND's.
//
// The layouts photos and our own outputs have (8- or 16-bit samples as they are, not interlaced)
// are decoded here: the image data inflated on a thread of its own while this one unfilters the
// rows already inflated, in place, which is several times faster than libspng. The chunks around the image data go through libspng all
// the same, in a stand-in file that holds them around a 1x1 image of the same layout, so that
// their rules, limits and metadata have one definition. Every other layout is read by libspng,
// row by row.
#include <unistd.h>
#include <zlib.h>

#include <cctype>
#include <condition_variable>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cli/ImageCodecs.h"
#include "cli/ImagePng.h"
#include "cli/PngFilter.h"

namespace ocli::codec {

using png::Ctx;
using png::be32;
using png::chunk;
using png::fail;

namespace {

struct Layout {
    int fmt = SPNG_FMT_RGBA8;  // what libspng decodes to
    int flags = 0;             // SPNG_DECODE_TRNS where tRNS makes the alpha
    int depth = 8;
    int channels = 4;
};

// Where the file's own samples are the layout read (8 or 16 bits, no palette, no tRNS), they
// come as they are (SPNG_FMT_PNG, in host byte order).
Layout layoutOf(const spng_ihdr& h, bool trns) {
    const bool wide = h.bit_depth == 16;
    const int depth = wide ? 16 : 8;
    const int own = h.bit_depth >= 8 ? SPNG_FMT_PNG : SPNG_FMT_G8;
    switch (h.color_type) {
        case SPNG_COLOR_TYPE_GRAYSCALE:
            if (trns) return {wide ? SPNG_FMT_GA16 : SPNG_FMT_GA8, SPNG_DECODE_TRNS, depth, 2};
            return {own, 0, depth, 1};
        case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA: return {own, 0, depth, 2};
        case SPNG_COLOR_TYPE_TRUECOLOR:
            if (trns) return {wide ? SPNG_FMT_RGBA16 : SPNG_FMT_RGBA8, SPNG_DECODE_TRNS, depth, 4};
            return {own, 0, depth, 3};
        case SPNG_COLOR_TYPE_INDEXED:
            return {trns ? SPNG_FMT_RGBA8 : SPNG_FMT_RGB8, trns ? SPNG_DECODE_TRNS : 0, 8, trns ? 4 : 3};
        default: return {own, 0, depth, 4};
    }
}

int samplesOf(int colorType) {
    switch (colorType) {
        case SPNG_COLOR_TYPE_TRUECOLOR: return 3;
        case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA: return 2;
        case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA: return 4;
        default: return 1;
    }
}

struct Decoder {
    Ctx ctx;
    spng_ihdr ihdr{};
    Layout layout;
};

// The header and every chunk before the image data (their CRCs and the chunk limits checked).
// From the open file, or (file null) from the bytes in memory.
bool openDecoder(std::FILE* file, const std::string& bytes, Decoder* d, std::string* error) {
    d->ctx.reset(spng_ctx_new(0));
    spng_ctx* ctx = d->ctx.get();
    if (!ctx) {
        *error = "not enough memory";
        return false;
    }
    spng_set_crc_action(ctx, SPNG_CRC_ERROR, SPNG_CRC_ERROR);
    spng_set_image_limits(ctx, kMaxImageSide, kMaxImageSide);
    spng_set_chunk_limits(ctx, kMaxMetadataBytes, kMaxMetadataBytes);
    if (int r = file ? spng_set_png_file(ctx, file) : spng_set_png_buffer(ctx, bytes.data(), bytes.size()))
        return fail(error, "PNG", r);
    if (int r = spng_get_ihdr(ctx, &d->ihdr)) {
        if (r == SPNG_EWIDTH || r == SPNG_EHEIGHT || r == SPNG_EUSER_WIDTH || r == SPNG_EUSER_HEIGHT) {
            // The limit is the likely cause; say the size the way the other formats do.
            *error = std::string("PNG header: ") + spng_strerror(r) + " (the hosts' limit is " +
                     std::to_string(kMaxImageSide) + " pixels a side)";
            return false;
        }
        return fail(error, "PNG header", r);
    }
    if (!checkSize(d->ihdr.width, d->ihdr.height, error)) return false;
    spng_trns trns{};
    const int r = spng_get_trns(ctx, &trns);
    if (r == SPNG_ECHUNK_LIMITS) {
        *error = "PNG: metadata past the " + std::to_string(kMaxMetadataBytes >> 20) + " MB limit";
        return false;
    }
    if (r != 0 && r != SPNG_ECHUNKAVAIL) return fail(error, "PNG", r);
    d->layout = layoutOf(d->ihdr, r == 0);
    return true;
}

}  // namespace

bool probePng(Input& in, ImageInfo* info, std::string* error) {
    Decoder d;
    if (!openDecoder(in.file, {}, &d, error)) return false;
    info->format = FileFormat::Png;
    info->width = static_cast<int>(d.ihdr.width);
    info->height = static_cast<int>(d.ihdr.height);
    info->depth = d.layout.depth;
    info->channels = d.layout.channels;
    return true;
}

namespace {

bool readWithSpng(Input& in, FileImage* image, std::string* error) {
    Decoder d;
    if (!openDecoder(in.file, {}, &d, error)) return false;
    spng_ctx* ctx = d.ctx.get();
    const Layout& l = d.layout;
    const uint32_t h = d.ihdr.height;
    if (!beginImage(image, d.ihdr.width, h, l.depth, l.channels, in.size * kDeflateMaxRatio, error)) return false;
    std::size_t size = 0;
    if (int r = spng_decoded_image_size(ctx, l.fmt, &size)) return fail(error, "PNG", r);
    const std::size_t rowBytes = image->rowBytes();
    if (size != rowBytes * h) {
        *error = "PNG: unexpected decoded size";
        return false;
    }
    if (d.ihdr.interlace_method == SPNG_INTERLACE_NONE) {
        if (int r = spng_decode_image(ctx, nullptr, 0, l.fmt, l.flags | SPNG_DECODE_PROGRESSIVE))
            return fail(error, "PNG", r);
        for (uint32_t y = 0;; ++y) {
            const int r = spng_decode_row(ctx, appendRows(image, 1), rowBytes);
            if (r == SPNG_EOI) break;
            if (r != 0) return fail(error, "PNG data (row " + std::to_string(y + 1) + " of " + std::to_string(h) + ")", r);
        }
    } else {
        // Every pass of Adam7 spans the whole frame, so the frame is taken at once; a file too
        // short to hold that much deflated data is refused before.
        const uint64_t bits = uint64_t{d.ihdr.bit_depth} * samplesOf(d.ihdr.color_type);
        const uint64_t filtered = uint64_t{h} * (1 + (uint64_t{d.ihdr.width} * bits + 7) / 8);
        if (filtered > in.size * kDeflateMaxRatio) {
            *error = tooShortFor("PNG", d.ihdr.width, h);
            return false;
        }
        if (int r = spng_decode_image(ctx, appendRows(image, static_cast<int>(h)), size, l.fmt, l.flags))
            return fail(error, "PNG data", r);
    }
    // The chunks after the image data, up to IEND: the last CRCs are checked only here.
    if (int r = spng_decode_chunks(ctx)) return fail(error, "PNG data", r);
    // libspng accepts an IEND whose CRC the file ends in; IEND's 12 bytes never change.
    static const unsigned char iend[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    unsigned char last[12] = {};
    const long end = std::ftell(in.file);
    if (end < 12 || ::pread(in.fd, last, 12, end - 12) != 12 || std::memcmp(last, iend, 12) != 0) {
        *error = "PNG data: the file ends inside its IEND chunk";
        return false;
    }
    return png::readMetadata(ctx, &image->metadata, error);
}

std::string chunkName(const uint8_t* type) {
    std::string name(reinterpret_cast<const char*>(type), 4);
    for (char& c : name)
        if (!std::isalpha(static_cast<unsigned char>(c))) c = '?';
    return name;
}

// Where a file's chunks are: its header's data, the image data's pieces, and the spans of the
// other chunks before and after them (IEND included).
struct Chunks {
    const uint8_t* ihdr = nullptr;
    std::vector<std::pair<std::size_t, uint32_t>> idat;  // data offset, length
    std::size_t beforeFrom = 0, beforeTo = 0, afterFrom = 0, afterTo = 0;
};

// Walks every chunk from the header to IEND, checking lengths and CRCs; bytes after IEND are
// ignored, as other readers do.
bool walkChunks(const uint8_t* f, std::size_t size, Chunks* c, std::string* error) {
    std::size_t at = 8;
    bool inData = false;
    for (;;) {
        if (size < at || size - at < 12) {
            *error = c->idat.empty() ? "PNG: the file ends before its image data" : "PNG data: the file ends before IEND";
            return false;
        }
        const uint32_t length = be32(f + at);
        const uint8_t* type = f + at + 4;
        if (length > 0x7FFFFFFFu || length > size - at - 12) {
            *error = "PNG: the file ends inside its " + chunkName(type) + " chunk";
            return false;
        }
        if (crc32_z(0, type, length + 4) != be32(type + 4 + length)) {
            *error = "PNG: the " + chunkName(type) + " chunk's CRC does not match its data";
            return false;
        }
        const bool isIdat = std::memcmp(type, "IDAT", 4) == 0;
        if (at == 8) {
            if (std::memcmp(type, "IHDR", 4) != 0 || length != 13) {
                *error = "PNG: the file does not start with its header";
                return false;
            }
            c->ihdr = type + 4;
            c->beforeFrom = at + 12 + length;
        } else if (isIdat) {
            if (!inData && !c->idat.empty()) {
                *error = "PNG data: the image data are split by other chunks";
                return false;
            }
            if (!inData) c->beforeTo = at;
            inData = true;
            c->idat.emplace_back(at + 8, length);
        } else {
            if (inData) c->afterFrom = at;
            inData = false;
            if (std::memcmp(type, "IEND", 4) == 0) {
                if (c->idat.empty()) {
                    *error = "PNG: no image data";
                    return false;
                }
                c->afterTo = at + 12 + length;
                return true;
            }
        }
        at += 12 + length;
    }
}

// The file's chunks around a 1x1 image of its layout, for libspng to read them.
std::string standIn(const uint8_t* f, const Chunks& c, std::size_t pixelBytes) {
    std::string ihdr(reinterpret_cast<const char*>(c.ihdr), 13);
    ihdr.replace(0, 8, std::string("\0\0\0\1\0\0\0\1", 8));
    ihdr[12] = 0;  // not interlaced
    const std::string row(1 + pixelBytes, '\0');
    uLongf n = compressBound(row.size());
    std::string z(n, '\0');
    compress(reinterpret_cast<Bytef*>(&z[0]), &n, reinterpret_cast<const Bytef*>(row.data()), row.size());
    z.resize(n);
    const char* bytes = reinterpret_cast<const char*>(f);
    return std::string(bytes, 8) + chunk("IHDR", ihdr) + std::string(bytes + c.beforeFrom, c.beforeTo - c.beforeFrom) +
           chunk("IDAT", z) + std::string(bytes + c.afterFrom, c.afterTo - c.afterFrom);
}

// Inflates the image data into the rows with their filter bytes on a thread of its own, telling
// how far it got, so that the rows already inflated are unfiltered meanwhile.
class Inflater {
public:
    Inflater(const uint8_t* data, std::size_t n, uint8_t* rows, std::size_t filtered)
        : data_(data), n_(n), rows_(rows), filtered_(filtered), thread_([this] { run(); }) {}
    ~Inflater() { thread_.join(); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Waits until the first `bytes` of the rows are inflated or the stream has ended; true when
    // they are there.
    bool waitFor(std::size_t bytes) {
        std::unique_lock<std::mutex> lock(mu_);
        ready_.wait(lock, [&] { return done_ || produced_ >= bytes; });
        return produced_ >= bytes;
    }
    // Once the stream has ended: its outcome, "" for data that fill the rows exactly.
    std::string outcome(std::size_t rowBytes, std::size_t h) {
        std::unique_lock<std::mutex> lock(mu_);
        ready_.wait(lock, [&] { return done_; });
        if (result_ == Z_STREAM_END && produced_ == filtered_)
            return used_ == n_ ? "" : "PNG data: bytes after the end of the compressed image data";
        if (result_ == Z_STREAM_END || result_ == Z_BUF_ERROR) {
            if (produced_ == filtered_) return "PNG data: more image data than its rows";
            return "PNG data: the image data end in row " + std::to_string(produced_ / (rowBytes + 1) + 1) + " of " +
                   std::to_string(h);
        }
        return result_ == Z_MEM_ERROR ? "not enough memory" : "PNG data: corrupt compressed data";
    }

private:
    void run() {
        z_stream z{};
        int r = inflateInit(&z);
        z.next_in = const_cast<uint8_t*>(data_);
        std::size_t inLeft = n_, out = 0;
        // A piece at a time, so that the unfiltering can follow closely.
        constexpr std::size_t kPiece = 256 * 1024;
        while (r == Z_OK) {
            const std::size_t room = std::min(kPiece, filtered_ - out);
            const uInt give = static_cast<uInt>(std::min<std::size_t>(inLeft, 1u << 30));
            z.next_in = const_cast<uint8_t*>(data_ + (n_ - inLeft));
            z.avail_in = give;
            z.next_out = rows_ + out;
            z.avail_out = static_cast<uInt>(room);
            r = inflate(&z, Z_NO_FLUSH);
            inLeft -= give - z.avail_in;
            out += room - z.avail_out;
            if (r == Z_OK && room == 0) {
                // The rows are full but the stream goes on: one byte more tells which.
                uint8_t extra = 0;
                z.next_out = &extra;
                z.avail_out = 1;
                r = inflate(&z, Z_NO_FLUSH);
                if (z.avail_out == 0) r = Z_BUF_ERROR;
            } else if (r == Z_OK && z.avail_out != 0 && inLeft == 0) {
                r = Z_BUF_ERROR;  // the data end before the stream does
            }
            std::lock_guard<std::mutex> lock(mu_);
            produced_ = out;
            ready_.notify_one();
        }
        inflateEnd(&z);
        std::lock_guard<std::mutex> lock(mu_);
        result_ = r;
        used_ = n_ - inLeft;
        done_ = true;
        ready_.notify_one();
    }

    const uint8_t* data_;
    std::size_t n_;
    uint8_t* rows_;
    std::size_t filtered_;
    std::mutex mu_;
    std::condition_variable ready_;
    std::size_t produced_ = 0, used_ = 0;
    int result_ = Z_OK;
    bool done_ = false;
    std::thread thread_;  // last: started once everything above is set
};

// Inflates the image data (pieces moved together in place) into the rows with their filter
// bytes, and unfilters them in place as they come, each row moved down over the filter bytes
// before it (so never into rows still being inflated).
bool decodeImageData(uint8_t* f, const Chunks& c, FileImage* image, int filterStep, std::string* error) {
    const std::size_t rowBytes = image->rowBytes(), h = static_cast<std::size_t>(image->height);
    const std::size_t filtered = h * (rowBytes + 1);
    std::size_t compressed = 0;
    for (const auto& [at, length] : c.idat) compressed += length;
    // Refused before taking memory when the data cannot hold the rows, however the header claims.
    if (filtered > compressed * kDeflateMaxRatio) {
        *error = tooShortFor("PNG", static_cast<uint64_t>(image->width), h);
        return false;
    }
    uint8_t* data = f + c.idat[0].first;
    std::size_t n = 0;
    for (const auto& [at, length] : c.idat) std::memmove(data + n, f + at, length), n += length;
    image->data.resize(filtered + 2);  // what the unfiltering reads past the last row
    uint8_t* rows = image->data.data();
    rows[filtered] = rows[filtered + 1] = 0;
    Inflater inflater(data, n, rows, filtered);
    for (std::size_t y = 0; y < h; ++y) {
        // The row and what the unfiltering reads past it (the next row's first bytes).
        if (!inflater.waitFor(std::min(filtered, (y + 1) * (rowBytes + 1) + 2))) break;
        const uint8_t* row = rows + y * (rowBytes + 1);
        uint8_t* to = rows + y * rowBytes;
        if (!png::unfilterRow(row[0], to, row + 1, y ? to - rowBytes : nullptr, rowBytes, filterStep)) {
            *error = "PNG data: unknown filter type " + std::to_string(row[0]) + " in row " + std::to_string(y + 1);
            return false;
        }
    }
    const std::string outcome = inflater.outcome(rowBytes, h);
    if (!outcome.empty()) {
        *error = outcome;
        return false;
    }
    image->data.resize(h * rowBytes);
    if (image->depth == 16) png::swapBytes16(image->data.data(), image->data.size());
    return true;
}

}  // namespace

bool readPng(Input& in, FileImage* image, std::string* error) {
    ohost::PixelBuffer file(in.size);  // overwritten by the read: not cleared first
    std::size_t size = 0;
    while (size < file.size()) {
        const ssize_t n = ::pread(in.fd, file.data() + size, file.size() - size, static_cast<off_t>(size));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = std::string("cannot read: ") + std::strerror(errno);
            return false;
        }
        if (n == 0) break;
        size += static_cast<std::size_t>(n);
    }
    Chunks c;
    if (!walkChunks(file.data(), size, &c, error)) return false;
    const uint8_t bits = c.ihdr[8], colourType = c.ihdr[9], interlace = c.ihdr[12];
    if (interlace != 0 || (bits != 8 && bits != 16) || colourType == SPNG_COLOR_TYPE_INDEXED)
        return readWithSpng(in, image, error);
    const int channels = samplesOf(colourType);
    const std::size_t pixelBytes = static_cast<std::size_t>(channels) * (bits / 8);
    Decoder d;
    const std::string chunks = standIn(file.data(), c, pixelBytes);
    if (!openDecoder(nullptr, chunks, &d, error)) return false;
    if (d.layout.fmt != SPNG_FMT_PNG || d.layout.flags != 0) return readWithSpng(in, image, error);  // tRNS
    unsigned char pixel[8];
    if (int r = spng_decode_image(d.ctx.get(), pixel, pixelBytes, SPNG_FMT_PNG, 0)) return fail(error, "PNG", r);
    if (int r = spng_decode_chunks(d.ctx.get())) return fail(error, "PNG", r);
    Metadata metadata;
    if (!png::readMetadata(d.ctx.get(), &metadata, error)) return false;
    if (!beginImage(image, be32(c.ihdr), be32(c.ihdr + 4), d.layout.depth, d.layout.channels, 0, error)) return false;
    image->metadata = std::move(metadata);
    return decodeImageData(file.data(), c, image, static_cast<int>(pixelBytes), error);
}

}  // namespace ocli::codec

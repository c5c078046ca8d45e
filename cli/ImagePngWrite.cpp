// PNG written in the image's layout and depth, straight to the output's descriptor so that a
// failed write keeps the system's reason.
//
// The image data are one zlib stream deflated in bands of rows at once: each band is raw deflate
// primed with the 32 KB of filtered rows before it (so the ratio barely drops), ended by a sync
// flush (the last by the stream's end), and the bands follow one zlib header and precede the
// adler32 of the whole. The bands depend only on the image, never on the thread count: the file
// is the same with one thread or many. The chunks around the image data (header, colour and text
// metadata, IEND) are libspng's, taken from its encoding of a 1x1 image of the same layout.
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/ImageCodecs.h"
#include "cli/ImagePng.h"
#include "cli/PngFilter.h"

namespace ocli::codec {

using png::Ctx;
using png::fail;

namespace {

// The filtered bytes a band aims at: enough for the sync flush and the restart of the match
// search to cost nothing measurable, small enough for an HD frame to spread over 15 cores.
constexpr std::size_t kBandBytes = std::size_t{128} << 10;
constexpr std::size_t kWindow = 32768;  // deflate's history

uint8_t colorTypeOf(int channels) {
    switch (channels) {
        case 1: return SPNG_COLOR_TYPE_GRAYSCALE;
        case 2: return SPNG_COLOR_TYPE_GRAYSCALE_ALPHA;
        case 3: return SPNG_COLOR_TYPE_TRUECOLOR;
        default: return SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    }
}

// Filters the image's rows in file order (16-bit samples big-endian), one after the other.
class RowFilter {
public:
    RowFilter(const FileImage& image, const png::EncodeSettings& s)
        : image_(image), filter_(s.filter), bytes_(image.rowBytes()), zero_(bytes_), scratch_(bytes_) {
        if (image.depth == 16) cur_.resize(bytes_), prev_.resize(bytes_);
    }
    // Row y into `out` (its filter byte, then its bytes); the rows come in order from any first.
    void filter(std::size_t y, uint8_t* out) {
        const uint8_t* cur = image_.row(static_cast<int>(y));
        const uint8_t* prev = y ? image_.row(static_cast<int>(y - 1)) : zero_.data();
        if (image_.depth == 16) {
            if (y != next_ && y > 0) swapped(prev_.data(), prev);
            if (y > 0) prev = prev_.data();
            cur = swapped(cur_.data(), cur);
        }
        const int step = static_cast<int>(image_.bytesPerPixel());
        if (filter_ == png::kAdaptive) {
            out[0] = png::filterRowAdaptive(out + 1, scratch_.data(), cur, prev, bytes_, step);
        } else {
            out[0] = static_cast<uint8_t>(filter_);
            png::filterRow(out[0], out + 1, cur, prev, bytes_, step);
        }
        if (image_.depth == 16) cur_.swap(prev_);
        next_ = y + 1;
    }

private:
    const uint8_t* swapped(uint8_t* to, const uint8_t* row) const {
        std::memcpy(to, row, bytes_);
        png::swapBytes16(to, bytes_);
        return to;
    }
    const FileImage& image_;
    int filter_;
    std::size_t bytes_, next_ = 0;
    std::vector<uint8_t> zero_, scratch_, cur_, prev_;
};

// One band's IDAT chunk: 8 bytes for its length and type, the zlib header before the first
// band, the deflated rows, and room for the adler32 after the last and for the CRC.
struct Band {
    std::size_t first = 0, rows = 0;
    std::vector<uint8_t> chunk;
    uint32_t adler = 1;
    bool ok = false;
};

bool deflateBand(const FileImage& image, const png::EncodeSettings& s, Band* b, bool last) {
    const std::size_t stride = image.rowBytes() + 1;
    const std::size_t before = std::min(b->first, (kWindow + stride - 1) / stride);
    std::vector<uint8_t> filtered((before + b->rows) * stride);
    RowFilter rows(image, s);
    for (std::size_t y = b->first - before; y < b->first + b->rows; ++y)
        rows.filter(y, filtered.data() + (y - (b->first - before)) * stride);
    const uint8_t* data = filtered.data() + before * stride;
    const std::size_t n = b->rows * stride;
    b->adler = adler32_z(1, data, n);
    z_stream z{};
    if (deflateInit2(&z, s.level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    const std::size_t dictionary = std::min(kWindow, before * stride);
    bool ok = dictionary == 0 || deflateSetDictionary(&z, data - dictionary, static_cast<uInt>(dictionary)) == Z_OK;
    const std::size_t head = b->first == 0 ? 10 : 8;
    b->chunk.resize(head + deflateBound(&z, n) + 16);
    z.next_in = const_cast<uint8_t*>(data);
    z.avail_in = static_cast<uInt>(n);
    std::size_t used = head;
    while (ok) {
        if (b->chunk.size() - used < 64) b->chunk.resize(b->chunk.size() * 2);
        z.next_out = b->chunk.data() + used;
        z.avail_out = static_cast<uInt>(b->chunk.size() - used);
        const int r = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
        used = b->chunk.size() - z.avail_out;
        if (r == Z_STREAM_ERROR || r == Z_BUF_ERROR) ok = false;
        else if (last ? r == Z_STREAM_END : z.avail_in == 0 && z.avail_out != 0) break;
    }
    deflateEnd(&z);
    b->chunk.resize(used + (last ? 8 : 4));
    return ok;
}

// Helper threads the writers of the process take at once: frames written together share the
// cores instead of each taking them all.
std::atomic<int> helpersInUse{0};

int coreCount() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

// Up to `want` helpers, while the helpers of all writers together stay below the core count.
int claimHelpers(int want) {
    int inUse = helpersInUse.load();
    for (;;) {
        const int take = std::clamp(coreCount() - 1 - inUse, 0, want);
        if (helpersInUse.compare_exchange_weak(inUse, inUse + take)) return take;
    }
}

// Deflates the bands with up to `threads` threads (the calling one among them).
void deflateBands(const FileImage& image, const png::EncodeSettings& s, std::vector<Band>* bands) {
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i; (i = next++) < bands->size();) {
            Band& b = (*bands)[i];
            try {
                b.ok = deflateBand(image, s, &b, i + 1 == bands->size());
            } catch (const std::bad_alloc&) {
                b.ok = false;
            }
        }
    };
    const int wanted = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(std::max(1, s.threads)), bands->size()));
    const int claimed = wanted > 1 ? claimHelpers(wanted - 1) : 0;
    std::vector<std::thread> helpers;
    try {
        while (static_cast<int>(helpers.size()) < claimed) helpers.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer threads than asked for: the ones there are do the work.
    }
    work();
    for (std::thread& t : helpers) t.join();
    helpersInUse -= claimed;
}

// The header and metadata chunks, and what follows the image data, as libspng writes them.
bool chunksAround(const FileImage& image, std::string* before, std::string* after, std::string* error) {
    Ctx ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) {
        *error = "not enough memory";
        return false;
    }
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{1, 1, static_cast<uint8_t>(image.depth), colorTypeOf(image.channels), 0, 0, 0};
    if (int r = spng_set_ihdr(ctx.get(), &ihdr)) return fail(error, "PNG header", r);
    png::TextStore store;
    if (!png::writeMetadata(ctx.get(), image.metadata, &store, error)) return false;
    const unsigned char pixel[8] = {};
    if (int r = spng_encode_image(ctx.get(), pixel, image.bytesPerPixel(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE))
        return fail(error, "PNG", r);
    std::size_t size = 0;
    int r = 0;
    std::unique_ptr<uint8_t, decltype(&std::free)> png(static_cast<uint8_t*>(spng_get_png_buffer(ctx.get(), &size, &r)),
                                                        &std::free);
    if (!png) return fail(error, "PNG", r);
    std::string header(13, '\0');
    auto* h = reinterpret_cast<uint8_t*>(&header[0]);
    png::putBe32(h, static_cast<uint32_t>(image.width));
    png::putBe32(h + 4, static_cast<uint32_t>(image.height));
    h[8] = static_cast<uint8_t>(image.depth), h[9] = colorTypeOf(image.channels);
    *before = std::string(reinterpret_cast<const char*>(png.get()), 8);
    std::string* to = before;
    for (std::size_t at = 8; at + 12 <= size;) {
        const uint8_t* c = png.get() + at;
        const std::size_t whole = 12 + png::be32(c);
        if (std::memcmp(c + 4, "IHDR", 4) == 0) *to += png::chunk("IHDR", header);
        else if (std::memcmp(c + 4, "IDAT", 4) == 0) to = after;
        else *to += std::string(reinterpret_cast<const char*>(c), whole);
        at += whole;
    }
    return true;
}

}  // namespace

namespace png {

bool writeFile(int fd, const FileImage& image, const EncodeSettings& s, std::string* error) {
    std::string before, after;
    if (!chunksAround(image, &before, &after, error)) return false;
    const std::size_t h = static_cast<std::size_t>(image.height);
    const std::size_t perBand = std::max<std::size_t>(1, kBandBytes / (image.rowBytes() + 1));
    std::vector<Band> bands((h + perBand - 1) / perBand);
    for (std::size_t i = 0; i < bands.size(); ++i) bands[i].first = i * perBand, bands[i].rows = std::min(perBand, h - i * perBand);
    deflateBands(image, s, &bands);
    uint32_t adler = 1;
    for (const Band& b : bands) {
        if (!b.ok) {
            *error = "not enough memory to encode PNG";
            return false;
        }
        adler = b.first == 0 ? b.adler : static_cast<uint32_t>(adler32_combine(adler, b.adler, static_cast<z_off_t>(b.rows * (image.rowBytes() + 1))));
    }
    // The zlib header: deflate with a 32 KB window, the level's class, its check bits.
    const int levelClass = s.level < 2 ? 0 : s.level < 6 ? 1 : s.level == 6 ? 2 : 3;
    const unsigned cmf = 0x78, flg = static_cast<unsigned>(levelClass << 6);
    bands.front().chunk[8] = static_cast<uint8_t>(cmf);
    bands.front().chunk[9] = static_cast<uint8_t>(flg + 31 - (cmf * 256 + flg) % 31);
    Sink sink{fd, 0};
    bool ok = sink.write(before.data(), before.size());
    for (Band& b : bands) {
        uint8_t* c = b.chunk.data();
        const std::size_t length = b.chunk.size() - 12;
        if (&b == &bands.back()) putBe32(c + 8 + length - 4, adler);
        putBe32(c, static_cast<uint32_t>(length));
        std::memcpy(c + 4, "IDAT", 4);
        putBe32(c + 8 + length, crc32_z(0, c + 4, 4 + length));
        ok = ok && sink.write(c, b.chunk.size());
        std::vector<uint8_t>().swap(b.chunk);
    }
    ok = ok && sink.write(after.data(), after.size());
    if (!ok) *error = writeFailure(sink.err);
    return ok;
}

}  // namespace png

bool writePng(int fd, const FileImage& image, const WriteOptions& options, std::string* error) {
    png::EncodeSettings s;
    // The fastest setting whose files stay within 10 % of ImageMagick's for the same images
    // (docs/BENCHMARKS.md, "PNG encoding"): deflate level 4 and the "up" filter on every row.
    s.level = deflateLevel(options, kPngDefaultLevel);
    s.filter = png::kUp;
    s.threads = options.threads > 0 ? options.threads : coreCount();
    try {
        return png::writeFile(fd, image, s, error);
    } catch (const std::bad_alloc&) {
        *error = "not enough memory to encode PNG";
        return false;
    }
}

}  // namespace ocli::codec

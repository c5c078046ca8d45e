// OpenEXR read through its C++ API, first part of the file, in the file's layout: Y (grey), Y and
// A, R G B, or R G B A (a missing one of R, G, B reads as 0), every stored type as float. The
// headers are checked first (ImageExr.h); the data window is then read a band of rows (scan
// lines) or a row of tiles at a time onto the growing image.
#include <unistd.h>

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfInputFile.h>
#include <ImfTiledInputFile.h>

#include <Iex.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <vector>

#include "cli/ImageExr.h"

namespace ocli::codec {

namespace {

// The input through pread: reading past the end is an error, never a short read.
class FdIStream : public Imf::IStream {
public:
    explicit FdIStream(const Input& in) : Imf::IStream("input"), in_(in) {}
    bool read(char c[], int n) override {
        if (n < 0 || static_cast<uint64_t>(n) > in_.size - std::min(pos_, in_.size))
            throw Iex::InputExc("unexpected end of file");
        for (int done = 0; done < n;) {
            const ssize_t r = ::pread(in_.fd, c + done, static_cast<std::size_t>(n - done), static_cast<off_t>(pos_));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) throw Iex::InputExc(r < 0 ? std::strerror(errno) : "unexpected end of file");
            done += static_cast<int>(r);
            pos_ += static_cast<uint64_t>(r);
        }
        return pos_ < in_.size;
    }
    uint64_t tellg() override { return pos_; }
    void seekg(uint64_t pos) override { pos_ = pos; }

private:
    const Input& in_;
    uint64_t pos_ = 0;
};

struct Layout {
    Imath::Box2i box;
    int width = 0, height = 0;
    int channels = 0;
    const char* names[4] = {};  // the file's channel read into each of the image's
};

bool examine(const Imf::Header& h, Layout* l, std::string* error) {
    l->box = h.dataWindow();
    const long long w = static_cast<long long>(l->box.max.x) - l->box.min.x + 1;
    const long long ht = static_cast<long long>(l->box.max.y) - l->box.min.y + 1;
    if (!checkSize(w, ht, error)) return false;
    l->width = static_cast<int>(w);
    l->height = static_cast<int>(ht);
    const Imf::ChannelList& ch = h.channels();
    const bool rgb = ch.findChannel("R") || ch.findChannel("G") || ch.findChannel("B");
    const bool alpha = ch.findChannel("A") != nullptr;
    if (!rgb && (ch.findChannel("RY") || ch.findChannel("BY"))) {
        *error = "OpenEXR luminance and chroma (RY, BY) images are not supported";
        return false;
    }
    if (!rgb && !ch.findChannel("Y")) {
        *error = "OpenEXR without R, G, B or Y channels is not supported";
        return false;
    }
    int n = 0;
    if (rgb) {
        l->names[n++] = "R", l->names[n++] = "G", l->names[n++] = "B";
    } else {
        l->names[n++] = "Y";
    }
    if (alpha) l->names[n++] = "A";
    l->channels = n;
    for (int c = 0; c < n; ++c) {
        const Imf::Channel* found = ch.findChannel(l->names[c]);
        if (found && (found->xSampling != 1 || found->ySampling != 1)) {
            *error = std::string("OpenEXR channel ") + l->names[c] + " is subsampled, which is not supported";
            return false;
        }
    }
    return true;
}

// Scan lines are read 16 rows at a time: OpenEXR keeps a chunk it has decoded, so a band that
// ends inside a chunk costs nothing more, and a band's rows are taken before their data is known
// to be there, so bands stay small.
constexpr int kBand = 16;

Imf::FrameBuffer frameOf(const Layout& l, char* base, const Imath::Box2i& box, std::size_t rowBytes) {
    Imf::FrameBuffer fb;
    const std::size_t xs = sizeof(float) * static_cast<std::size_t>(l.channels);
    for (int c = 0; c < l.channels; ++c)
        fb.insert(l.names[c], Imf::Slice::Make(Imf::FLOAT, base + c * sizeof(float), box, xs, rowBytes, 1, 1, 0.0));
    return fb;
}

void readScanlines(Imf::InputFile& file, const Layout& l, FileImage* image) {
    for (int y = l.box.min.y; y <= l.box.max.y;) {
        const int n = std::min(kBand, l.box.max.y - y + 1);
        char* rows = reinterpret_cast<char*>(appendRows(image, n));
        const Imath::Box2i box(Imath::V2i(l.box.min.x, y), Imath::V2i(l.box.max.x, y + n - 1));
        file.setFrameBuffer(frameOf(l, rows, box, image->rowBytes()));
        file.readPixels(y, y + n - 1);
        y += n;
    }
}

// Tiles of the full-resolution level, a row of tiles at a time: its tiles are decoded one by one
// into a list that grows with them, and only a complete row of tiles becomes rows of the image.
void readTiles(Input& in, const Layout& l, FileImage* image) {
    FdIStream stream(in);
    Imf::TiledInputFile file(stream);
    const std::size_t pixel = sizeof(float) * static_cast<std::size_t>(l.channels);
    std::vector<char> decoded;
    std::vector<Imath::Box2i> boxes;
    for (int ty = 0; ty < file.numYTiles(0); ++ty) {
        decoded.clear();
        boxes.clear();
        for (int tx = 0; tx < file.numXTiles(0); ++tx) {
            const Imath::Box2i box = file.dataWindowForTile(tx, ty, 0);
            const std::size_t rowBytes = pixel * static_cast<std::size_t>(box.max.x - box.min.x + 1);
            const std::size_t at = decoded.size();
            decoded.resize(at + rowBytes * static_cast<std::size_t>(box.max.y - box.min.y + 1));
            file.setFrameBuffer(frameOf(l, decoded.data() + at, box, rowBytes));
            file.readTile(tx, ty, 0);
            boxes.push_back(box);
        }
        const int rows = boxes.front().max.y - boxes.front().min.y + 1;
        uint8_t* band = appendRows(image, rows);
        const char* src = decoded.data();
        for (const Imath::Box2i& box : boxes) {
            const std::size_t rowBytes = pixel * static_cast<std::size_t>(box.max.x - box.min.x + 1);
            for (int r = 0; r < rows; ++r, src += rowBytes)
                std::memcpy(band + image->rowBytes() * static_cast<std::size_t>(r) +
                                pixel * static_cast<std::size_t>(box.min.x - l.box.min.x),
                            src, rowBytes);
        }
    }
}

bool exrFailed(std::string* error, const std::exception& e) {
    *error = std::string("OpenEXR: ") + e.what();
    return false;
}

}  // namespace

bool probeExr(Input& in, ImageInfo* info, std::string* error) {
    if (!exr::checkHeaders(in, error)) return false;
    try {
        FdIStream stream(in);
        Imf::InputFile file(stream);
        Layout l;
        if (!examine(file.header(), &l, error)) return false;
        info->format = FileFormat::Exr;
        info->width = l.width;
        info->height = l.height;
        info->depth = 32;
        info->channels = l.channels;
        return true;
    } catch (const std::exception& e) {
        return exrFailed(error, e);
    }
}

bool readExr(Input& in, FileImage* image, std::string* error) {
    if (!exr::checkHeaders(in, error)) return false;
    try {
        // Scan lines are read through the file that read the header; tiles need a tiled file.
        FdIStream stream(in);
        Imf::InputFile file(stream);
        Layout l;
        Metadata metadata;
        if (!examine(file.header(), &l, error) || !exr::readMetadata(file.header(), &metadata, error)) return false;
        if (!beginImage(image, l.width, l.height, 32, l.channels, in.size * kDeflateMaxRatio, error)) return false;
        image->metadata = std::move(metadata);
        if (file.header().hasTileDescription()) readTiles(in, l, image);
        else readScanlines(file, l, image);
        return true;
    } catch (const std::exception& e) {
        return exrFailed(error, e);
    }
}

}  // namespace ocli::codec

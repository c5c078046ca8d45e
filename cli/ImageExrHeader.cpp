#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "cli/ImageExr.h"

namespace ocli::codec::exr {

namespace {

// Reads the file from its start through a small window, never past its end.
struct Cursor {
    const Input& in;
    uint64_t pos = 0;
    std::vector<uint8_t> window = std::vector<uint8_t>(1 << 16);
    uint64_t windowAt = 0, windowEnd = 0;

    bool byte(uint8_t* b) {
        if (pos >= windowEnd || pos < windowAt) {
            const ssize_t n = ::pread(in.fd, window.data(), window.size(), static_cast<off_t>(pos));
            if (n <= 0) return false;
            windowAt = pos;
            windowEnd = pos + static_cast<uint64_t>(n);
        }
        *b = window[pos++ - windowAt];
        return true;
    }
    bool bytes(void* out, std::size_t n) {
        auto* p = static_cast<uint8_t*>(out);
        for (std::size_t i = 0; i < n; ++i)
            if (!byte(p + i)) return false;
        return true;
    }
    bool skip(uint64_t n) {
        if (n > in.size - pos) return false;
        pos += n;
        return true;
    }
    // A zero-terminated name of at most `longest` characters; empty ends a list.
    bool name(std::string* s, std::size_t longest) {
        s->clear();
        for (uint8_t b = 0;;) {
            if (!byte(&b)) return false;
            if (b == 0) return true;
            if (s->size() == longest) return false;
            s->push_back(static_cast<char>(b));
        }
    }
};

int32_t le32(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
}

// What the first part's header says about its size and layout.
struct Part {
    bool hasWindow = false, tiled = false, deep = false;
    int64_t minX = 0, minY = 0, maxX = -1, maxY = -1;
    uint64_t pixelBytes = 0;  // one pixel of every channel
    int compression = 0;
    uint32_t tileW = 0, tileH = 0;
};

bool value(Cursor& c, const std::string& name, const std::string& type, uint32_t size, Part* part) {
    std::vector<uint8_t> v;
    const bool wanted = (name == "dataWindow" && type == "box2i" && size == 16) ||
                        (name == "compression" && type == "compression" && size == 1) ||
                        (name == "tiles" && type == "tiledesc" && size == 9) || (name == "type" && type == "string") ||
                        (name == "channels" && type == "chlist");
    if (!wanted || !part) return c.skip(size);
    v.resize(size);
    if (!c.bytes(v.data(), size)) return false;
    if (name == "dataWindow") {
        part->hasWindow = true;
        part->minX = le32(&v[0]), part->minY = le32(&v[4]), part->maxX = le32(&v[8]), part->maxY = le32(&v[12]);
    } else if (name == "compression") {
        part->compression = v[0];
    } else if (name == "tiles") {
        part->tileW = static_cast<uint32_t>(le32(&v[0])), part->tileH = static_cast<uint32_t>(le32(&v[4]));
    } else if (name == "type") {
        part->deep = std::string(v.begin(), v.end()).rfind("deep", 0) == 0;
        part->tiled = part->tiled || std::string(v.begin(), v.end()) == "tiledimage";
    } else {
        // name \0, pixel type (int32), pLinear and 3 reserved bytes, x and y sampling (int32 each).
        for (std::size_t i = 0; i < v.size() && v[i] != 0;) {
            const auto end = std::find(v.begin() + static_cast<long>(i), v.end(), uint8_t{0});
            const std::size_t at = static_cast<std::size_t>(end - v.begin()) + 1;
            if (end == v.end() || at + 16 > v.size()) return false;
            part->pixelBytes += le32(&v[at]) == 1 ? 2 : 4;  // HALF, else UINT or FLOAT
            i = at + 16;
        }
    }
    return true;
}

uint64_t linesPerChunk(int compression) {
    switch (compression) {
        case 0: case 1: case 2: return 1;     // none, RLE, ZIPS
        case 3: case 5: return 16;            // ZIP, PXR24
        case 9: return 256;                   // DWAB
        default: return 32;                   // PIZ, B44, B44A, DWAA
    }
}

bool refuse(std::string* error, const std::string& why) {
    *error = "OpenEXR: " + why;
    return false;
}

}  // namespace

bool checkHeaders(const Input& in, std::string* error) {
    Cursor c{in};
    uint8_t start[8];
    if (!c.bytes(start, 8)) return refuse(error, "file too short");
    const uint32_t flags = static_cast<uint32_t>(le32(start + 4));
    const bool multipart = flags & 0x1000, longNames = flags & 0x400;
    if (flags & 0x800) return refuse(error, "deep images are not supported");
    const std::size_t longest = longNames ? 255 : 31;
    Part first;
    first.tiled = flags & 0x200;
    // A header is a list of attributes ended by an empty name; a multi-part file's list of
    // headers is ended by an empty header.
    for (int part = 0;; ++part) {
        std::string name, type;
        if (!c.name(&name, longest)) return refuse(error, "broken header");
        if (name.empty()) break;
        while (!name.empty()) {
            uint8_t size[4];
            if (!c.name(&type, longest) || !c.bytes(size, 4)) return refuse(error, "broken header");
            const int32_t n = le32(size);
            if (n < 0 || static_cast<uint64_t>(n) > in.size - c.pos)
                return refuse(error, "attribute " + name + " is larger than the rest of the file");
            if (!value(c, name, type, static_cast<uint32_t>(n), part == 0 ? &first : nullptr))
                return refuse(error, "broken attribute " + name);
            if (!c.name(&name, longest)) return refuse(error, "broken header");
        }
        if (!multipart) break;
    }
    if (first.deep) return refuse(error, "deep images are not supported");
    if (!first.hasWindow) return refuse(error, "no data window");
    const long long w = first.maxX - first.minX + 1, h = first.maxY - first.minY + 1;
    if (!checkSize(w, h, error)) return false;
    const uint64_t lineBytes = static_cast<uint64_t>(w) * first.pixelBytes;
    uint64_t chunks = 0;
    if (first.tiled) {
        if (first.tileW == 0 || first.tileH == 0) return refuse(error, "broken tile description");
        const uint64_t tw = std::min<uint64_t>(first.tileW, static_cast<uint64_t>(w));
        const uint64_t th = std::min<uint64_t>(first.tileH, static_cast<uint64_t>(h));
        if (lineBytes * th > kMaxCodecBuffer) return refuse(error, "tiles too large");
        chunks = ((static_cast<uint64_t>(w) + tw - 1) / tw) * ((static_cast<uint64_t>(h) + th - 1) / th);
    } else {
        const uint64_t lines = std::min<uint64_t>(linesPerChunk(first.compression), static_cast<uint64_t>(h));
        if (lineBytes * lines > kMaxCodecBuffer) return refuse(error, "too many channels");
        chunks = (static_cast<uint64_t>(h) + lines - 1) / lines;
    }
    if (chunks * 8 > in.size) return refuse(error, "the file is too short for its " + std::to_string(w) + "x" +
                                                       std::to_string(h) + " pixels");
    return true;
}

}  // namespace ocli::codec::exr

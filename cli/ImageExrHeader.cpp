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

// What a part's header says about its size and layout.
struct Part {
    bool hasWindow = false, tiled = false, deep = false;
    int64_t minX = 0, minY = 0, maxX = -1, maxY = -1;
    uint64_t pixelBytes = 0;  // one pixel of every channel
    int compression = 0;
    uint32_t tileW = 0, tileH = 0;
    int64_t chunkCount = -1;  // a multi-part header's own count of its chunks
};

// OpenEXR reads a value of a fixed-size type whole whatever size the file gives it, so a wrong
// size would make it read the rest of the header from elsewhere than this check.
int fixedSize(const std::string& type) {
    static const struct {
        const char* type;
        int size;
    } sizes[] = {{"box2i", 16}, {"box2f", 16}, {"v2i", 8},          {"v2f", 8},        {"v2d", 16},
                 {"v3i", 12},   {"v3f", 12},   {"v3d", 24},         {"int", 4},        {"float", 4},
                 {"double", 8}, {"m33f", 36},  {"m33d", 72},        {"m44f", 64},      {"m44d", 128},
                 {"rational", 8}, {"timecode", 8}, {"keycode", 28}, {"chromaticities", 32},
                 {"compression", 1}, {"lineOrder", 1}, {"envmap", 1}, {"deepImageState", 1}, {"tiledesc", 9}};
    for (const auto& s : sizes)
        if (type == s.type) return s.size;
    return -1;
}

// The values whose own counts OpenEXR allocates by: a preview's pixels, a string vector's strings.
bool countsFit(const std::string& type, const std::vector<uint8_t>& v) {
    if (type == "preview")
        return v.size() >= 8 && uint64_t{static_cast<uint32_t>(le32(&v[0]))} * static_cast<uint32_t>(le32(&v[4])) * 4 ==
                                    v.size() - 8;
    for (std::size_t i = 0; i + 4 <= v.size();) {  // stringvector
        const int32_t n = le32(&v[i]);
        if (n < 0 || static_cast<std::size_t>(n) > v.size() - i - 4) return false;
        i += 4 + static_cast<std::size_t>(n);
    }
    return true;
}

// A channel list: name \0, pixel type (int32), pLinear and 3 reserved bytes, x and y sampling
// (int32 each); an empty name ends it, and OpenEXR reads to there whatever the size says.
bool channelBytes(const std::vector<uint8_t>& v, uint64_t* bytes) {
    std::size_t i = 0;
    while (i < v.size() && v[i] != 0) {
        const auto end = std::find(v.begin() + static_cast<long>(i), v.end(), uint8_t{0});
        const std::size_t at = static_cast<std::size_t>(end - v.begin()) + 1;
        if (end == v.end() || at + 16 > v.size()) return false;
        *bytes += le32(&v[at]) == 1 ? 2 : 4;  // HALF, else UINT or FLOAT
        i = at + 16;
    }
    return i + 1 == v.size();
}

bool value(Cursor& c, const std::string& name, const std::string& type, uint32_t size, Part* part) {
    const int fixed = fixedSize(type);
    if (fixed >= 0 && size != static_cast<uint32_t>(fixed)) return false;
    // The first part's layout, and the types whose reading could go astray.
    const bool layout = (name == "dataWindow" && type == "box2i") || (name == "compression" && type == "compression") ||
                        (name == "tiles" && type == "tiledesc") || (name == "type" && type == "string") ||
                        (name == "channels" && type == "chlist") || (name == "chunkCount" && type == "int");
    const bool checked = type == "chlist" || type == "preview" || type == "stringvector";
    if (!layout && !checked) return c.skip(size);
    std::vector<uint8_t> v(size);
    if (!c.bytes(v.data(), size)) return false;
    if (type == "chlist") {
        uint64_t bytes = 0;
        if (!channelBytes(v, &bytes)) return false;
        if (layout) part->pixelBytes = bytes;
        return true;
    }
    if (!layout) return countsFit(type, v);
    if (name == "dataWindow") {
        part->hasWindow = true;
        part->minX = le32(&v[0]), part->minY = le32(&v[4]), part->maxX = le32(&v[8]), part->maxY = le32(&v[12]);
    } else if (name == "compression") {
        part->compression = v[0];
    } else if (name == "tiles") {
        part->tileW = static_cast<uint32_t>(le32(&v[0])), part->tileH = static_cast<uint32_t>(le32(&v[4]));
    } else if (name == "chunkCount") {
        part->chunkCount = le32(&v[0]);
    } else {
        const std::string t(v.begin(), v.end());
        part->deep = t.rfind("deep", 0) == 0;
        part->tiled = part->tiled || t == "tiledimage";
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

// The chunks of a part's full-resolution level: scan-line blocks, or tiles.
uint64_t chunksOf(const Part& p) {
    if (!p.hasWindow || p.maxX < p.minX || p.maxY < p.minY) return 0;
    const uint64_t w = static_cast<uint64_t>(p.maxX - p.minX) + 1, h = static_cast<uint64_t>(p.maxY - p.minY) + 1;
    if (!p.tiled) return (h + linesPerChunk(p.compression) - 1) / linesPerChunk(p.compression);
    if (p.tileW == 0 || p.tileH == 0) return 0;
    return ((w + p.tileW - 1) / p.tileW) * ((h + p.tileH - 1) / p.tileH);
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
    std::vector<Part> parts;
    // A header is a list of attributes ended by an empty name; a multi-part file's list of
    // headers is ended by an empty header.
    for (;;) {
        std::string name, type;
        if (!c.name(&name, longest)) return refuse(error, "broken header");
        if (name.empty()) break;
        parts.emplace_back();
        parts.back().tiled = flags & 0x200;
        while (!name.empty()) {
            uint8_t size[4];
            if (!c.name(&type, longest) || !c.bytes(size, 4)) return refuse(error, "broken header");
            const int32_t n = le32(size);
            if (n < 0 || static_cast<uint64_t>(n) > in.size - c.pos)
                return refuse(error, "attribute " + name + " is larger than the rest of the file");
            if (!value(c, name, type, static_cast<uint32_t>(n), &parts.back()))
                return refuse(error, "broken attribute " + name);
            if (!c.name(&name, longest)) return refuse(error, "broken header");
        }
        if (!multipart) break;
    }
    if (parts.empty()) return refuse(error, "no header");
    // OpenEXR reads every part's chunk table: together they must fit in the file.
    uint64_t tables = 0;
    for (const Part& p : parts) {
        const uint64_t n = p.chunkCount >= 0 ? static_cast<uint64_t>(p.chunkCount) : chunksOf(p);
        tables += std::min<uint64_t>(n, in.size);
    }
    if (tables * 8 > in.size) return refuse(error, "the file is too short for the chunks it claims");
    const Part& first = parts.front();
    if (first.deep) return refuse(error, "deep images are not supported");
    if (!first.hasWindow) return refuse(error, "no data window");
    const long long w = first.maxX - first.minX + 1, h = first.maxY - first.minY + 1;
    if (!checkSize(w, h, error)) return false;
    // OpenEXR's compressors take up to twice a chunk's pixels (a tile, or a block of scan lines)
    // in one buffer: a chunk may hold half the codec buffer limit.
    const uint64_t chunkLimit = kMaxCodecBuffer / 2;
    if (first.tiled) {
        if (first.tileW == 0 || first.tileH == 0) return refuse(error, "broken tile description");
        if (uint64_t{first.tileW} * first.tileH * first.pixelBytes > chunkLimit) return refuse(error, "tiles too large");
    } else if (static_cast<uint64_t>(w) * first.pixelBytes *
                   std::min<uint64_t>(linesPerChunk(first.compression), static_cast<uint64_t>(h)) > chunkLimit) {
        return refuse(error, "scan-line blocks too large");
    }
    return true;
}

}  // namespace ocli::codec::exr

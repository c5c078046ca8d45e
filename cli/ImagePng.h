#pragma once
// What the PNG reader and writer share: libspng's context, its error text, the metadata, the
// chunks' framing; and the writer's settings, which the benchmarks vary.
#include <spng.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/ImageFile.h"

namespace ocli::codec::png {

struct CtxFree {
    void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};
using Ctx = std::unique_ptr<spng_ctx, CtxFree>;

inline bool fail(std::string* error, const std::string& what, int code) {
    *error = what + ": " + spng_strerror(code);
    return false;
}

// The colour and text chunks kept (iCCP, sRGB, gAMA, cHRM, pHYs, tEXt, zTXt, iTXt), read once
// the whole file is, and set on an encoder before the image. The encoder points into the
// metadata and the store until it has written the file.
struct TextStore {
    std::vector<spng_text> texts;
    std::vector<std::string> parts;
};
bool readMetadata(spng_ctx* ctx, Metadata* metadata, std::string* error);
bool writeMetadata(spng_ctx* ctx, const Metadata& metadata, TextStore* store, std::string* error);

inline uint32_t be32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
inline void putBe32(uint8_t* p, uint32_t v) {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(v >> (24 - 8 * k));
}
// A whole chunk: length, type, data and the CRC of type and data.
inline std::string chunk(const char* type, const std::string& data) {
    std::string c(8 + data.size() + 4, '\0');
    auto* p = reinterpret_cast<uint8_t*>(&c[0]);
    putBe32(p, static_cast<uint32_t>(data.size()));
    std::memcpy(p + 4, type, 4);
    std::memcpy(p + 8, data.data(), data.size());
    putBe32(p + 8 + data.size(), crc32_z(0, p + 4, 4 + data.size()));
    return c;
}

// How the image data are encoded: the deflate level (0 to 9), the filter of every row (one of
// PNG's five, or kAdaptive: per row, the one whose output looks smallest) and the threads.
constexpr int kAdaptive = 5;
struct EncodeSettings {
    int level = 5;
    int filter = 2;
    int threads = 1;
};
// What writePng writes, with the settings given in full.
bool writeFile(int fd, const FileImage& image, const EncodeSettings& settings, std::string* error);

}  // namespace ocli::codec::png

#pragma once
// What the PNG reader and writer share: libspng's context, its error text, the metadata.
#include <spng.h>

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

}  // namespace ocli::codec::png

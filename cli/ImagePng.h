#pragma once
// What the PNG reader and writer share: libspng's context and its error text.
#include <spng.h>

#include <memory>
#include <string>

namespace ocli::codec::png {

struct CtxFree {
    void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};
using Ctx = std::unique_ptr<spng_ctx, CtxFree>;

inline bool fail(std::string* error, const std::string& what, int code) {
    *error = what + ": " + spng_strerror(code);
    return false;
}

}  // namespace ocli::codec::png

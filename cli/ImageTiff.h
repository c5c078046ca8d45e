#pragma once
// What the TIFF reader and writer share: libtiff's messages, kept for the error line.
#include <tiffio.h>

#include <cstdarg>
#include <memory>
#include <string>

#include "cli/ImageFile.h"

namespace ocli::codec::tiff {

// libtiff reports through handlers. The first error is kept, and the first warning that means
// lost data: any while the pixels are decoded, before that one about a tag that cannot be read.
struct Messages {
    std::string first;
    bool decoding = false;
};

struct TiffClose {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using Tiff = std::unique_ptr<TIFF, TiffClose>;

// Open options with the handlers writing into *messages and libtiff's allocations capped.
struct Options {
    TIFFOpenOptions* o = nullptr;
    explicit Options(Messages* messages);
    ~Options() { TIFFOpenOptionsFree(o); }
    Options(const Options&) = delete;
    Options& operator=(const Options&) = delete;
};

// The tags kept: the ICC profile (unless the colours were converted), resolution, orientation
// and the descriptive ASCII tags; entries are named by tag number.
void readMetadata(TIFF* t, bool keepProfile, Metadata* metadata);
void writeMetadata(TIFF* t, const Metadata& metadata);

inline bool fail(std::string* error, const std::string& what, const Messages& m) {
    *error = m.first.empty() ? what : what + ": " + m.first;
    return false;
}

}  // namespace ocli::codec::tiff

#pragma once
// What the OpenEXR reader checks before OpenEXR sees the file.
#include <string>

#include "cli/ImageCodecs.h"

namespace ocli::codec::exr {

// Reads every header of the file (names, types and sizes of the attributes, skipping their
// values but those it needs) and refuses what would make OpenEXR take memory the file cannot
// account for: an attribute larger than the rest of the file, a size past the hosts' limit,
// chunk or tile tables larger than the file, line or tile buffers past the codec buffer limit;
// also deep images, which are not read. Leaves the descriptor's offset alone.
bool checkHeaders(const Input& in, std::string* error);

}  // namespace ocli::codec::exr

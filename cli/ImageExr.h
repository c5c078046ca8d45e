#pragma once
// What the OpenEXR reader checks before OpenEXR sees the file, and the header's attributes.
#include <ImfHeader.h>

#include <string>

#include "cli/ImageCodecs.h"

namespace ocli::codec::exr {

// Reads every header of the file (names, types and sizes of the attributes, skipping their
// values but those it needs) and refuses what would make OpenEXR take memory the file cannot
// account for: an attribute larger than the rest of the file, a size past the hosts' limit,
// chunk tables larger than the file, chunks whose buffers would pass the codec buffer limit;
// also deep images, which are not read. Leaves the descriptor's offset alone.
bool checkHeaders(const Input& in, std::string* error);

// The header's attributes but those that describe the pixels' storage (channels, compression,
// data window, tiles, ...), each as its type name and value bytes; and the data window's corner
// as the origin. writeMetadata puts them back into a header made for the image.
bool readMetadata(const Imf::Header& header, Metadata* metadata, std::string* error);
void writeMetadata(const Metadata& metadata, int width, int height, Imf::Header* header);

}  // namespace ocli::codec::exr

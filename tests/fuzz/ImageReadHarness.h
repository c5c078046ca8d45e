#pragma once
// The image readers' fuzz function, shared by the libFuzzer targets (image_read_fuzz.cpp, one
// per format) and the replay of their corpora in the normal suite (image_replay_test.cpp).
#include <cstddef>
#include <cstdint>
#include <string>

#include "cli/ImageFile.h"

namespace orvfuzz {

// The bytes as a file read by the format's reader (whatever its first bytes say). When the read
// succeeds, the probe must have said what it returned, the image must be whole, and the same
// format's writer must write it so that the reader reads it back. Returns the first broken rule,
// or "" (a refused file is no broken rule). *read tells whether the read succeeded.
std::string readImageBytes(ocli::FileFormat format, const uint8_t* data, std::size_t size, bool* read = nullptr);

}  // namespace orvfuzz

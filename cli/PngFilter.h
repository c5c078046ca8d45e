#pragma once
// PNG's row filters (none, sub, up, average, Paeth) both ways, for the reader and the writer.
// `bpp` is the filter's pixel step in bytes (1 to 8); `prev` is the row above in file order.
#include <cstddef>
#include <cstdint>

namespace ocli::codec::png {

enum Filter : uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

// Undoes the row's filter: row[i] becomes the sample byte. `to` may start before `row` in the
// same buffer (the reader moves the rows together as it goes, dropping their filter bytes), but
// not after it; it must not overlap `prev`, which is null for the first row. Reads up to 2 bytes
// past the end of `row` and of `prev` (their values unused). False for a filter type PNG does
// not define.
bool unfilterRow(uint8_t type, uint8_t* to, const uint8_t* row, const uint8_t* prev, std::size_t n, int bpp);

// Filters the row `cur` (n bytes) with the type into `out` (n bytes); above the first row, `prev`
// is a row of zeros.
void filterRow(uint8_t type, uint8_t* out, const uint8_t* cur, const uint8_t* prev, std::size_t n, int bpp);

// The filter whose output has the smallest sum of magnitudes (bytes read as signed), the usual
// guess at what deflates best; writes that output into `out`, with `scratch` n bytes to work in.
uint8_t filterRowAdaptive(uint8_t* out, uint8_t* scratch, const uint8_t* cur, const uint8_t* prev, std::size_t n,
                          int bpp);

// 16-bit samples between the file's byte order (big-endian) and the host's, in place.
void swapBytes16(uint8_t* p, std::size_t bytes);

}  // namespace ocli::codec::png

#pragma once
// Generic border fills of planes that carry their border inside the same buffer: wrap (tile),
// replicate, and mirror without repeating the edge cell (reflect-101). Cells are only moved with
// block copies, so one body serves every sample type. The in-place fills of this layer and the
// blur library's own fills of the types this layer has no routine for both run these, so every
// sample type gets the very same borders.
#include <cstddef>
#include <cstring>

#include "imgprim/IsaNamespace.h"
#include "imgprim/RowAddress.h"

namespace imgprim {
KVX_ISA_BEGIN
namespace border {

// Fills cells [period, period + count) of a row that repeats with `period` from cell 0, by
// doubling copies: chunks of period, 2 period, 4 period, ... cells from cell 0, so a count much
// larger than the period costs about log2(count / period) copies. Source and destination of a
// copy never overlap.
template <class T>
void doublingCopy(T* row, int period, int count) {
    int chunk = period;
    while (count > 0) {
        const int n = count < chunk ? count : chunk;
        std::memcpy(row + chunk, row, sizeof(T) * static_cast<std::size_t>(n));
        count -= n;
        chunk *= 2;
    }
}

// Periodic extension of one row (period `width`): the right border by doubling copies, then
// the left border in one copy, since its source may run into the right border.
template <class T>
void wrapRowLR(T* row, int width, int border) {
    if (border <= 0 || width <= 0) return;
    doublingCopy(row, width, border);
    const int r = border % width;
    const int s = r ? width - r : 0;
    std::memcpy(row - border, row + s, sizeof(T) * static_cast<std::size_t>(border));
}

// Periodic extension of the rows (period `height`). `rowStart` is the first border cell of image
// row 0; rows are `strideBytes` apart and `copyLen` cells of each are moved. Rows below are
// written in increasing order, so a source past the last image row has already been filled.
template <class T>
void wrapRowsUD(T* rowStart, std::ptrdiff_t strideBytes, std::size_t copyLen, int height, int border) {
    if (border <= 0) return;
    const std::size_t bytes = sizeof(T) * copyLen;
    for (int i = 0; i < border; ++i)
        std::memcpy(rowAt(rowStart, strideBytes, height + i), rowAt(rowStart, strideBytes, i), bytes);
    for (int i = 1; i <= border; ++i)
        std::memcpy(rowAt(rowStart, strideBytes, -i), rowAt(rowStart, strideBytes, height - i), bytes);
}

// Rows below repeat the last image row, rows above the first.
template <class T>
void replicateRowsUD(T* rowStart, std::ptrdiff_t strideBytes, std::size_t copyLen, int height, int border) {
    if (border <= 0) return;
    const std::size_t bytes = sizeof(T) * copyLen;
    const T* last = rowAt(rowStart, strideBytes, height - 1);
    for (int i = 0; i < border; ++i) std::memcpy(rowAt(rowStart, strideBytes, height + i), last, bytes);
    for (int i = 1; i <= border; ++i) std::memcpy(rowAt(rowStart, strideBytes, -i), rowStart, bytes);
}

// Left and right cells take the row's first and last cell.
template <class T>
void replicateRowLR(T* row, int width, int border) {
    const T first = row[0];
    const T last = row[width - 1];
    for (int l = 1; l <= border; ++l) row[-l] = first;
    for (int l = 0; l < border; ++l) row[width + l] = last;
}

// Wrap fill of a whole plane: every image row, then the border rows (so the corners wrap too).
// `image` is image pixel (0, 0); `copyLen` cells of each padded row are moved by the row copies.
template <class T>
void wrapPlane(T* image, std::ptrdiff_t strideBytes, std::size_t copyLen, int width, int height, int border) {
    if (border <= 0 || width <= 0 || height <= 0) return;
    for (int y = 0; y < height; ++y) wrapRowLR(rowAt(image, strideBytes, y), width, border);
    wrapRowsUD(image - border, strideBytes, copyLen, height, border);
}

// Reflect-101 of one row of at least two cells (period t = 2*width - 2).
template <class T>
void mirrorRowLR(T* row, int width, int border) {
    const int t = 2 * width - 2;
    const int e = border < width - 2 ? border : width - 2;
    for (int l = 0; l < e; ++l) row[width + l] = row[width - 2 - l];
    for (int l = 0; l < e; ++l) row[-1 - l] = row[1 + l];
    const int d = border - (width - 2);
    if (d <= 0) return;
    doublingCopy(row, t, d);
    std::memcpy(row - border, row + (width - d % t), sizeof(T) * static_cast<std::size_t>(d));
}

// Mirror fill of a whole plane. `image` is image pixel (0, 0); `copyLen` cells of each padded row
// (from its first border cell) are moved by the row copies. A plane narrower than two cells has
// no mirror partner across its columns and is wrapped in both directions instead; a plane one
// row high repeats that row above and below.
template <class T>
void mirrorPlane(T* image, std::ptrdiff_t strideBytes, std::size_t copyLen, int width, int height, int border) {
    if (border <= 0 || width <= 0 || height <= 0) return;
    if (width < 2) {
        wrapPlane(image, strideBytes, copyLen, width, height, border);
        return;
    }
    T* rowStart = image - border;
    for (int y = 0; y < height; ++y) mirrorRowLR(rowAt(image, strideBytes, y), width, border);
    const std::size_t bytes = sizeof(T) * copyLen;
    if (height == 1) {
        replicateRowsUD(rowStart, strideBytes, copyLen, height, border);
        return;
    }
    // Walk the source row back and forth between the first and the last image row.
    int r = height - 2;
    int dir = -1;
    for (int j = 0; j < border; ++j) {
        std::memcpy(rowAt(rowStart, strideBytes, height + j), rowAt(rowStart, strideBytes, r), bytes);
        if (r == 0 || r == height - 1) dir = -dir;
        r += dir;
    }
    r = 1;
    dir = 1;
    for (int j = 1; j <= border; ++j) {
        std::memcpy(rowAt(rowStart, strideBytes, -j), rowAt(rowStart, strideBytes, r), bytes);
        if (r == 0 || r == height - 1) dir = -dir;
        r += dir;
    }
}

}  // namespace border
KVX_ISA_END
}  // namespace imgprim

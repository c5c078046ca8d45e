#pragma once
// Test helper: expands a kernel's point deltas by the line rules into the polygon's weight
// field K(y, x) (y rows above, x columns left of the output pixel; half rows for the hexagon).
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "Korvex/plane/PolygonKernels.h"

namespace ktest {

enum LineId { BOX, L11, R11, L12, R12, L21, R21 };

using Maps = std::array<DeltaMap<long long>, 7>;

template <class Kernel, class T = long long>
double fill(std::array<DeltaMap<T>, 7>& m, int r, T w) {
    return Kernel::template addParams<T>(m[0], m[1], m[2], m[3], m[4], m[5], m[6], r, w);
}

// Weight field over rows y0 .. y0 + h - 1 and columns x0 .. x0 + wd - 1.
struct Field {
    int y0 = 0, x0 = 0, h = 0, w = 0;
    std::vector<long long> v;
    long long at(int y, int x) const {
        if (y < y0 || y >= y0 + h || x < x0 || x >= x0 + w) return 0;
        return v[static_cast<std::size_t>(y - y0) * w + (x - x0)];
    }
};

// Line rules: box reaches y >= row, x >= col; L11 x <= col, y >= row + (col - x); L12 the same
// with (col - x) even and half the slope; L21 twice the slope; R lines mirror their L lines.
inline Field expand(const Maps& m, int y0, int h, int x0, int w) {
    Field f;
    f.y0 = y0, f.x0 = x0, f.h = h, f.w = w;
    f.v.assign(static_cast<std::size_t>(h) * w, 0);
    for (int line = 0; line < 7; ++line) {
        for (const auto& e : m[line]) {
            if (e.second == 0) continue;
            const int row = e.first.first, col = e.first.second;
            for (int x = x0; x < x0 + w; ++x) {
                // First row y the delta reaches in column x, if any.
                int first;
                if (line == BOX) {
                    if (x < col) continue;
                    first = row;
                } else if (line == L11 || line == L12 || line == L21) {
                    if (x > col) continue;
                    if (line == L12 && (col - x) % 2) continue;
                    first = row + (line == L11 ? (col - x) : line == L12 ? (col - x) / 2 : 2 * (col - x));
                } else {
                    if (x < col) continue;
                    if (line == R12 && (x - col) % 2) continue;
                    first = row + (line == R11 ? (x - col) : line == R12 ? (x - col) / 2 : 2 * (x - col));
                }
                for (int y = std::max(first, y0); y < y0 + h; ++y)
                    f.v[static_cast<std::size_t>(y - y0) * w + (x - x0)] += e.second;
            }
        }
    }
    return f;
}

// The 0/1 field of one polygon of radius r with weight 1; rows cover the hexagon's half rows.
template <class Kernel>
Field indicator(int r) {
    Maps m;
    fill<Kernel>(m, r, 1LL);
    const int rowsFrom = -2 * r - 3, rowsTo = 2 * r + 4, cols = r + 3;
    return expand(m, rowsFrom, rowsTo - rowsFrom + 1, -cols, 2 * cols + 1);
}

}  // namespace ktest

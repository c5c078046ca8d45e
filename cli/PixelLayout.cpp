#include "cli/PixelLayout.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace ocli {

namespace {

// File channel c (R, G, B, A) sits at host channel at[c].
struct AeSlots {
    static constexpr int at[4] = {1, 2, 3, 0};  // A R G B
};
struct PremiereSlots {
    static constexpr int at[4] = {2, 1, 0, 3};  // B G R A
};

// In place: every pixel is read whole before it is rewritten.
template <class T, class Slots, bool toHost, class Map>
void reorder(uint8_t* data, std::size_t pixels, Map map) {
    T* p = reinterpret_cast<T*>(data);
    for (std::size_t i = 0; i < pixels; ++i, p += 4) {
        const T v[4] = {p[0], p[1], p[2], p[3]};
        for (int c = 0; c < 4; ++c) {
            if constexpr (toHost) p[Slots::at[c]] = map(v[c]);
            else p[c] = map(v[Slots::at[c]]);
        }
    }
}

template <class T, bool toHost, class Map>
void reorderFor(ohost::App app, uint8_t* data, std::size_t pixels, Map map) {
    if (app == ohost::App::Premiere) reorder<T, PremiereSlots, toHost>(data, pixels, map);
    else reorder<T, AeSlots, toHost>(data, pixels, map);
}

template <bool toHost>
void convert(int depth, std::vector<uint8_t>& data, std::size_t pixels, ohost::App app) {
    const auto same = [](auto v) { return v; };
    if (depth == 8) reorderFor<uint8_t, toHost>(app, data.data(), pixels, same);
    else if (depth == 32) reorderFor<float, toHost>(app, data.data(), pixels, same);
    else if constexpr (toHost) reorderFor<uint16_t, toHost>(app, data.data(), pixels, fileToHost16);
    else reorderFor<uint16_t, toHost>(app, data.data(), pixels, hostToFile16);
}

std::size_t pixelsOf(int w, int h) { return static_cast<std::size_t>(w) * static_cast<std::size_t>(h); }

}  // namespace

uint16_t fileToHost16(uint16_t v) { return static_cast<uint16_t>((uint64_t{v} * 65536u + 65535u) / 131070u); }

uint16_t hostToFile16(uint16_t v) {
    if (v >= 32768) return 65535;
    return static_cast<uint16_t>((uint64_t{v} * 131070u + 32768u) / 65536u);
}

// The pixels move over and are converted where they are: a frame's worth of fresh memory costs
// more (page faults) than the conversion itself.
ohost::Image toHostImage(FileImage file, ohost::App app) {
    ohost::Image out;
    out.width = file.width;
    out.height = file.height;
    out.depth = file.depth;
    out.data = std::move(file.data);
    convert<true>(out.depth, out.data, pixelsOf(out.width, out.height), app);
    return out;
}

FileImage toFileImage(ohost::Image image, ohost::App app) {
    FileImage out;
    out.width = image.width;
    out.height = image.height;
    out.depth = image.depth;
    out.data = std::move(image.data);
    convert<false>(out.depth, out.data, pixelsOf(out.width, out.height), app);
    return out;
}

}  // namespace ocli

#include "cli/PixelLayout.h"

#include <algorithm>
#include <cstdint>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "cli/EffectRules.h"

namespace ocli {

namespace {

// File channel c (R, G, B, A) sits at host channel at[c].
struct AeSlots {
    static constexpr int at[4] = {1, 2, 3, 0};  // A R G B
};
struct PremiereSlots {
    static constexpr int at[4] = {2, 1, 0, 3};  // B G R A
};

template <class T>
struct Samples {  // 8-bit
    static T toHost(T v) { return v; }
    static T toFile(T v) { return v; }
    static constexpr T fileWhite = 255;
};
template <>
struct Samples<float> {
    static float toHost(float v) { return v; }
    static float toFile(float v) { return v; }
    static constexpr float fileWhite = 1.0f;
};
template <>
struct Samples<uint16_t> {
    static uint16_t toHost(uint16_t v) { return fileToHost16(v); }
    static uint16_t toFile(uint16_t v) { return hostToFile16(v); }
    static constexpr uint16_t fileWhite = 65535;
};

// FC: the file's channels. Every pixel is read whole before it is written.
template <class T, int FC, class Slots>
void toHost(const T* f, T* h, int width) {
    using S = Samples<T>;
    for (int x = 0; x < width; ++x, f += FC, h += 4) {
        const T r = f[0];
        const T g = FC >= 3 ? f[1] : r;
        const T b = FC >= 3 ? f[2] : r;
        const T a = FC == 2 || FC == 4 ? f[FC - 1] : S::fileWhite;
        h[Slots::at[0]] = S::toHost(r), h[Slots::at[1]] = S::toHost(g), h[Slots::at[2]] = S::toHost(b);
        h[Slots::at[3]] = S::toHost(a);
    }
}

// Grey comes from R: the effect treats R, G and B alike, so planes that were equal stay equal.
template <class T, int FC, class Slots>
void toFile(const T* h, T* f, int width) {
    using S = Samples<T>;
    constexpr bool alpha = FC == 2 || FC == 4;
    for (int x = 0; x < width; ++x, h += 4, f += FC) {
        const T v[4] = {h[Slots::at[0]], h[Slots::at[1]], h[Slots::at[2]], h[Slots::at[3]]};
        f[0] = S::toFile(v[0]);
        if (FC >= 3) f[1] = S::toFile(v[1]), f[2] = S::toFile(v[2]);
        if (alpha) f[FC - 1] = S::toFile(v[3]);
    }
}

template <class T, int FC, class Slots>
void rows(bool toHostSide, PixelRows from, PixelRows to, int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
        const T* src = reinterpret_cast<const T*>(from.data + from.rowBytes() * static_cast<std::size_t>(y));
        T* dst = reinterpret_cast<T*>(to.data + to.rowBytes() * static_cast<std::size_t>(y));
        if (toHostSide) toHost<T, FC, Slots>(src, dst, from.width);
        else toFile<T, FC, Slots>(src, dst, from.width);
    }
}

template <class T, class Slots>
void byChannels(int fileChannels, bool toHostSide, PixelRows from, PixelRows to, int y0, int y1) {
    switch (fileChannels) {
        case 1: return rows<T, 1, Slots>(toHostSide, from, to, y0, y1);
        case 2: return rows<T, 2, Slots>(toHostSide, from, to, y0, y1);
        case 3: return rows<T, 3, Slots>(toHostSide, from, to, y0, y1);
        default: return rows<T, 4, Slots>(toHostSide, from, to, y0, y1);
    }
}

template <class Slots>
void byDepth(int depth, int fileChannels, bool toHostSide, PixelRows from, PixelRows to, int y0, int y1) {
    if (depth == 8) return byChannels<uint8_t, Slots>(fileChannels, toHostSide, from, to, y0, y1);
    if (depth == 16) return byChannels<uint16_t, Slots>(fileChannels, toHostSide, from, to, y0, y1);
    return byChannels<float, Slots>(fileChannels, toHostSide, from, to, y0, y1);
}

void convert(ohost::App app, int fileChannels, bool toHostSide, PixelRows from, PixelRows to, int y0, int y1) {
    if (app == ohost::App::Premiere) return byDepth<PremiereSlots>(from.depth, fileChannels, toHostSide, from, to, y0, y1);
    return byDepth<AeSlots>(from.depth, fileChannels, toHostSide, from, to, y0, y1);
}

PixelRows rowsOf(FileImage& f) { return {f.data.data(), f.width, f.depth, f.channels}; }
PixelRows rowsOf(HostFrame& h) { return {h.data.data(), h.width, h.depth, 4}; }

// Rows per band at the least: below that a thread costs more than its share of the work.
constexpr int kMinBandRows = 32;

// f(y0, y1) over consecutive bands of [0, rows) on up to `threads` threads, the calling thread
// taking the first band; returns once every band is done. A band whose thread cannot be started
// is done by the calling thread.
template <class F>
void forRowBands(int rows, int threads, F f) {
    const int n = std::max(1, std::min(threads, rows / kMinBandRows));
    auto band = [&](int t) {
        return std::make_pair(static_cast<int>(int64_t{rows} * t / n), static_cast<int>(int64_t{rows} * (t + 1) / n));
    };
    std::vector<std::thread> team;
    std::vector<int> left;
    for (int t = 1; t < n; ++t) {
        try {
            team.emplace_back([&f, b = band(t)] { f(b.first, b.second); });
        } catch (const std::system_error&) {
            left.push_back(t);
        }
    }
    const auto first = band(0);
    f(first.first, first.second);
    for (int t : left) f(band(t).first, band(t).second);
    for (std::thread& th : team) th.join();
}

}  // namespace

bool addsTransparency(int32_t edge) { return edge == popup::kEdgeExpand || edge == popup::kEdgeNone; }

int resultChannels(int fileChannels, bool addsTransparency) {
    return (fileChannels == 1 || fileChannels == 3) && addsTransparency ? fileChannels + 1 : fileChannels;
}

uint16_t fileToHost16(uint16_t v) { return static_cast<uint16_t>((uint64_t{v} * 65536u + 65535u) / 131070u); }

uint16_t hostToFile16(uint16_t v) {
    if (v >= 32768) return 65535;
    return static_cast<uint16_t>((uint64_t{v} * 131070u + 32768u) / 65536u);
}

void fileRowsToHost(PixelRows file, PixelRows host, ohost::App app, int y0, int y1) {
    convert(app, file.channels, true, file, host, y0, y1);
}

void hostRowsToFile(PixelRows host, PixelRows file, ohost::App app, int y0, int y1) {
    convert(app, file.channels, false, host, file, y0, y1);
}

// A frame of four channels moves over and is converted where it is: a frame's worth of fresh
// memory costs more (page faults) than the conversion itself.
HostFrame toHostImage(FileImage file, ohost::App app, FileTraits* traits, int threads) {
    if (traits) {
        traits->channels = file.channels;
        traits->metadata = std::move(file.metadata);
    }
    HostFrame out;
    out.width = file.width;
    out.height = file.height;
    out.depth = file.depth;
    if (file.channels == 4) out.data = std::move(file.data);
    else out.data.resize(out.rowBytes() * static_cast<std::size_t>(out.height));  // every byte converted below
    const PixelRows from = file.channels == 4 ? rowsOf(out) : rowsOf(file), to = rowsOf(out);
    forRowBands(out.height, threads, [&](int y0, int y1) { fileRowsToHost(from, to, app, y0, y1); });
    return out;
}

FileImage toFileImage(HostFrame image, ohost::App app, FileTraits traits, int originX, int originY, int threads,
                      ohost::PixelBuffer spare) {
    Metadata metadata = std::move(traits.metadata);
    metadata.originX -= originX;
    metadata.originY -= originY;
    const int channels = resultChannels(traits.channels, traits.addsTransparency);
    const PixelRows host = rowsOf(image);  // moving the pixels below keeps their address
    FileImage out;
    out.width = image.width;
    out.height = image.height;
    out.depth = image.depth;
    out.channels = channels;
    const std::size_t bytes = out.rowBytes() * static_cast<std::size_t>(out.height);
    if (channels == 4) {
        out.data = std::move(image.data);
    } else if (spare.capacity() >= bytes) {
        out.data = std::move(spare);
        out.data.resize(bytes);
    } else {
        spare = ohost::PixelBuffer();  // freed before the new memory is taken
        out.data.resize(bytes);        // every byte converted below
    }
    const PixelRows to = rowsOf(out);
    forRowBands(out.height, threads, [&](int y0, int y1) { hostRowsToFile(host, to, app, y0, y1); });
    out.metadata = std::move(metadata);
    return out;
}

}  // namespace ocli

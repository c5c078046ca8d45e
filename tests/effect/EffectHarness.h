#pragma once
// Shared pieces of the host-level tests: frames in the host's layouts, channel-order swaps, the
// direct pipeline call a render must equal, and checks of the process-wide render state.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <cstring>
#include <random>

#include "Korvex/frame/blurMain.h"
#include "effect/RenderResources.h"
#include "tests/effect/RenderState.h"
#include "host/OrvaneHost.h"

namespace fxtest {

using ohost::Image;

// Random straight-alpha pixels; 16-bit values up to white (32768), float in [0, 1].
inline Image randomImage(int w, int h, int depth, unsigned seed) {
    Image im(w, h, depth);
    std::mt19937 rng(seed);
    const std::size_t n = static_cast<std::size_t>(w) * h * 4;
    if (depth == 8) {
        for (std::size_t i = 0; i < n; ++i) im.data[i] = static_cast<uint8_t>(rng() & 0xFF);
    } else if (depth == 16) {
        auto* p = reinterpret_cast<uint16_t*>(im.data.data());
        for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<uint16_t>(rng() % 32769);
    } else {
        auto* p = reinterpret_cast<float*>(im.data.data());
        for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<float>(rng() % 65536) / 65535.0f;
    }
    return im;
}

// ARGB <-> BGRA: reverses the four channels of every pixel.
inline Image swapOrder(const Image& in) {
    Image out = in;
    const std::size_t s = static_cast<std::size_t>(in.depth / 8);
    const std::size_t px = static_cast<std::size_t>(in.width) * in.height;
    for (std::size_t i = 0; i < px; ++i)
        for (std::size_t c = 0; c < 4; ++c)
            std::memcpy(&out.data[(i * 4 + c) * s], &in.data[(i * 4 + (3 - c)) * s], s);
    return out;
}

// Rows in reverse order.
inline Image flipRows(const Image& in) {
    Image out = in;
    for (int y = 0; y < in.height; ++y) std::memcpy(out.row(y), in.row(in.height - 1 - y), in.rowBytes());
    return out;
}

inline bool sameImage(const Image& a, const Image& b) {
    return a.width == b.width && a.height == b.height && a.depth == b.depth && a.data == b.data;
}

inline cv::Mat asMat(Image& im) {
    const int type = im.depth == 8 ? CV_8UC4 : im.depth == 16 ? CV_16UC4 : CV_32FC4;
    return cv::Mat(im.height, im.width, type, im.data.data(), im.rowBytes());
}

using BlurFn = cv::Mat (*)(const cv::Mat&, float, Edge, GainType, float, KernelShape, Procision, ThreadBufferArray&,
                           void*, int, int, int);

// The pipeline called directly, as the reference a render must equal bit for bit.
inline Image directBlur(BlurFn fn, Image in, int outW, int outH, float radius, Edge edge, GainType type, float gain,
                        KernelShape shape, Procision p) {
    static ThreadBufferArray buffers;
    Image out(outW, outH, in.depth);
    const cv::Mat m = asMat(in);
    fn(m, radius, edge, type, gain, shape, p, buffers, out.data.data(), static_cast<int>(out.rowBytes()), 4, 0);
    return out;
}

// What every render through the host must leave: no guard byte written, the input untouched.
inline void expectClean(const ohost::RenderResult& r) {
    EXPECT_TRUE(r.guardsIntact);
    EXPECT_TRUE(r.inputUntouched);
}

inline int32_t fixed(double v) { return static_cast<int32_t>(v * 65536.0 + 0.5); }

}  // namespace fxtest

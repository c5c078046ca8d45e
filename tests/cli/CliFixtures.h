/*
 * Builds repeatable pictures from a seed, writes and reads them as files, and hands back single
 * samples as doubles. Pixels are interleaved, and the depth picks the storage: bytes for 8,
 * uint16_t for 16 and float otherwise. opaqueImage starts from sampleImage, so equal arguments
 * give both the same colours.
 */
#pragma once
// Pictures the command's tests render: made, saved and loaded through the image-file module.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "cli/ImageFile.h"

namespace clitest {

// Bright spots on a dark ground with some transparent and partly transparent pixels.
inline ocli::FileImage sampleImage(int w, int h, int depth, unsigned seed) {
    ocli::FileImage img(w, h, depth);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                // Alpha takes a fresh draw at each test: 15% of pixels are clear, 30% of the other
                // 85% (25.5%) lie between 0.5 and 1, and the rest are full. Colours are 1.0 in 5%
                // of samples and below 0.2 otherwise.
                double v = c == 3 ? (u(rng) < 0.15 ? 0.0 : u(rng) < 0.3 ? 0.5 + 0.5 * u(rng) : 1.0)
                                  : (u(rng) < 0.05 ? 1.0 : 0.2 * u(rng));
                const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 4 + c;
                if (depth == 8) img.data[i] = static_cast<uint8_t>(std::lround(v * 255));
                else if (depth == 16) reinterpret_cast<uint16_t*>(img.data.data())[i] = static_cast<uint16_t>(std::lround(v * 65535));
                else reinterpret_cast<float*>(img.data.data())[i] = static_cast<float>(v * 1.25);
            }
    return img;
}

// The same picture with its alpha full everywhere.
inline ocli::FileImage opaqueImage(int w, int h, int depth, unsigned seed) {
    ocli::FileImage img = sampleImage(w, h, depth, seed);
    for (std::size_t p = 0; p < static_cast<std::size_t>(w) * h; ++p) {
        if (depth == 8) img.data[4 * p + 3] = 255;
        else if (depth == 16) reinterpret_cast<uint16_t*>(img.data.data())[4 * p + 3] = 65535;
        else reinterpret_cast<float*>(img.data.data())[4 * p + 3] = 1.0f;
    }
    return img;
}

// Sample i of the picture, whatever its depth.
inline double sampleAt(const ocli::FileImage& f, std::size_t i) {
    // Values keep their stored scale (full is 255, 65535 or 1.0), so compare samples of equal
    // depth only.
    if (f.depth == 8) return f.data[i];
    if (f.depth == 16) return reinterpret_cast<const uint16_t*>(f.data.data())[i];
    return reinterpret_cast<const float*>(f.data.data())[i];
}

// A failed ASSERT returns from save alone; the calling test goes on, marked as failed.
inline void save(const std::string& path, const ocli::FileImage& img) {
    ocli::FileFormat fmt;
    ASSERT_TRUE(ocli::formatForName(path, &fmt)) << path;
    std::string error;
    ASSERT_TRUE(ocli::writeImage(path, fmt, img, &error)) << error;
}

// Uses EXPECT because the bare return in ASSERT does not compile in a function with a result.
inline ocli::FileImage load(const std::string& path) {
    ocli::FileImage img;
    std::string error;
    EXPECT_TRUE(ocli::readImage(path, &img, &error)) << path << ": " << error;
    return img;
}

}  // namespace clitest

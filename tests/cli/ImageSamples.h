/*
 * Builds test pictures in memory and moves whole files between disk and strings. A picture depends
 * only on the arguments given, so the same seed gives the same samples again. Files are opened in
 * binary mode both ways, so bytes that are read, edited and put back stay exact.
 */
#pragma once
// Images and files the image-file tests start from.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "cli/ImageFile.h"

namespace clitest {

// Random samples over the whole range, with both ends present; float samples also beyond [0, 1].
inline ocli::FileImage randomImage(int w, int h, int depth, int channels, unsigned seed) {
    ocli::FileImage img(w, h, depth, channels);
    std::mt19937 rng(seed);
    const std::size_t n = static_cast<std::size_t>(w) * h * channels;
    const std::size_t c = static_cast<std::size_t>(channels);
    for (std::size_t i = 0; i < n; ++i) {
        const uint32_t r = rng();
        // The first pixel is all minimum, the second all maximum: with 3 channels, samples 0 to 2
        // are 0 and 3 to 5 are 255.
        if (depth == 8) img.data[i] = i < c ? 0 : i < 2 * c ? 255 : static_cast<uint8_t>(r);
        else if (depth == 16) reinterpret_cast<uint16_t*>(img.data.data())[i] = i < c ? 0 : i < 2 * c ? 65535 : static_cast<uint16_t>(r);
        else reinterpret_cast<float*>(img.data.data())[i] = static_cast<float>((r % 100000) / 37000.0 - 0.3);
    }
    return img;
}

inline std::string fileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline void putFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace clitest

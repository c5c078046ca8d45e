#pragma once
// A pixel buffer the host hands to the effect (input layer or output), allocated with guard
// bytes around it and in every row's padding, so that a stray write shows up after the command.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "AE_Effect.h"
#include "host/OrvaneHost.h"

namespace ohost {
namespace detail {

class HostWorld {
public:
    static constexpr uint8_t kGuardByte = 0xA5;
    static constexpr uint8_t kFillByte = 0xC3;

    // width, height >= 0; depth 8, 16 or 32. Bottom-up: the record's data is the top image row,
    // stored last, and its row bytes are negative.
    HostWorld(int width, int height, int depth, int rowPad, bool bottomUp, int32_t pixelFormat, bool writeable);
    HostWorld(const HostWorld&) = delete;
    HostWorld& operator=(const HostWorld&) = delete;

    PF_EffectWorld world{};  // the record handed out; reserved0 points back here

    int width() const { return width_; }
    int height() const { return height_; }
    int depth() const { return depth_; }
    std::size_t bytesPerPixel() const { return bpp_; }
    int32_t pixelFormat() const { return pixelFormat_; }

    void fillFrom(const Image& image);  // same size and depth
    void fillPattern();
    void snapshot();                   // remembers the whole allocation
    bool unchangedSinceSnapshot() const;
    bool guardsIntact() const;
    bool holdsPattern() const;         // every pixel byte is still the fill byte
    Image toImage() const;             // top-down, tightly packed

    // [p, p + n) lies inside the pixel rows (row padding included, guards excluded).
    bool containsRange(const uint8_t* p, std::size_t n) const;

private:
    uint8_t* memRow(int m) { return mem_.data() + guard_ + rowBytes_ * static_cast<std::size_t>(m); }
    const uint8_t* memRow(int m) const { return mem_.data() + guard_ + rowBytes_ * static_cast<std::size_t>(m); }
    const uint8_t* imageRow(int y) const { return memRow(bottomUp_ ? height_ - 1 - y : y); }
    uint8_t* imageRow(int y) { return memRow(bottomUp_ ? height_ - 1 - y : y); }

    int width_, height_, depth_;
    std::size_t bpp_, payload_, rowBytes_, guard_;
    bool bottomUp_;
    int32_t pixelFormat_;
    std::vector<uint8_t> mem_;
    std::vector<uint8_t> snapshot_;
};

}  // namespace detail
}  // namespace ohost

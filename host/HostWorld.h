#pragma once
// A pixel buffer the host hands to the effect (input layer or output), allocated with guard
// bytes around it and in every row's padding, so that a stray write shows up after the command.
// A sparse world lies in an anonymous mapping reserved without backing, between two
// inaccessible pages: rows may then be gigabytes apart while only the touched pages cost memory,
// and only a window at either end of each guard region is filled and checked. An unchecked
// world is laid over memory its creator owns: no guards, nothing filled or checked.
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
    // stored last, and its row bytes are negative. Throws std::bad_alloc when a sparse mapping
    // cannot be had.
    HostWorld(int width, int height, int depth, int rowPad, bool bottomUp, int32_t pixelFormat, bool writeable,
              bool sparse = false);
    // Unchecked, top-down rows `rowBytes` apart from `mem`, which must outlive the world.
    struct Over {};
    HostWorld(Over, uint8_t* mem, int width, int height, int depth, std::size_t rowBytes, int32_t pixelFormat,
              bool writeable);
    ~HostWorld();
    HostWorld(const HostWorld&) = delete;
    HostWorld& operator=(const HostWorld&) = delete;

    PF_EffectWorld world{};  // the record handed out; reserved0 points back here

    int width() const { return width_; }
    int height() const { return height_; }
    int depth() const { return depth_; }
    std::size_t bytesPerPixel() const { return bpp_; }
    int32_t pixelFormat() const { return pixelFormat_; }

    void fillFrom(const ImageView& image);  // same size and depth
    void fillPattern();
    void snapshot();                   // remembers the whole allocation
    bool unchangedSinceSnapshot() const;
    bool guardsIntact() const;         // always true unchecked
    bool holdsPattern() const;         // every pixel byte is still the fill byte
    void copyTo(uint8_t* dst) const;   // the pixels top-down, tightly packed

    // [p, p + n) lies inside the pixel rows (row padding included, guards excluded).
    bool containsRange(const uint8_t* p, std::size_t n) const;

private:
    uint8_t* memRow(int m) { return mem_ + guard_ + rowBytes_ * static_cast<std::size_t>(m); }
    const uint8_t* memRow(int m) const { return mem_ + guard_ + rowBytes_ * static_cast<std::size_t>(m); }
    const uint8_t* imageRow(int y) const { return memRow(bottomUp_ ? height_ - 1 - y : y); }
    uint8_t* imageRow(int y) { return memRow(bottomUp_ ? height_ - 1 - y : y); }

    // What both kinds of world share; the public constructors finish the layout.
    struct Shape {};
    HostWorld(Shape, int width, int height, int depth, bool bottomUp, int32_t pixelFormat, bool sparse, bool checked);
    void fillRecord(bool writeable);

    int width_, height_, depth_;
    std::size_t bpp_, payload_, rowBytes_ = 0, guard_ = 0;
    bool bottomUp_;
    int32_t pixelFormat_;
    bool sparse_;
    bool checked_;
    uint8_t* mem_ = nullptr;   // the guards and the rows: heap_'s storage, or inside map_
    std::size_t memBytes_ = 0;
    std::vector<uint8_t> heap_;
    void* map_ = nullptr;      // sparse: the whole mapping, inaccessible pages included
    std::size_t mapBytes_ = 0;
    std::vector<uint8_t> snapshot_;

    // Calls f(p, n) for each guarded span: the regions before the first row and after the last,
    // and every row's padding; of a sparse world's only the first and last window bytes.
    template <class F>
    void forEachGuard(F f) const;
    std::vector<uint8_t> keptBytes() const;  // what snapshot() remembers
};

}  // namespace detail
}  // namespace ohost

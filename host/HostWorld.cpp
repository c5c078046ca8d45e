#include "host/HostWorld.h"

#include <algorithm>
#include <cstring>

namespace ohost {
namespace detail {

HostWorld::HostWorld(int width, int height, int depth, int rowPad, bool bottomUp, int32_t pixelFormat,
                     bool writeable)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      depth_(depth),
      bpp_(static_cast<std::size_t>(depth / 8) * 4),
      bottomUp_(bottomUp),
      pixelFormat_(pixelFormat) {
    payload_ = bpp_ * static_cast<std::size_t>(width_);
    rowBytes_ = payload_ + static_cast<std::size_t>(std::max(rowPad, 0));
    // A whole row of guard on either side, so that a write one row off still lands in a guard.
    guard_ = rowBytes_ + 64;
    mem_.assign(guard_ + rowBytes_ * static_cast<std::size_t>(height_) + guard_, kGuardByte);

    world.reserved0 = this;
    world.world_flags = (depth_ == 16 ? PF_WorldFlag_DEEP : 0) | (writeable ? PF_WorldFlag_WRITEABLE : 0);
    world.data = reinterpret_cast<PF_PixelPtr>(height_ > 0 && bottomUp_ ? memRow(height_ - 1) : memRow(0));
    world.rowbytes = static_cast<A_long>(bottomUp_ ? -static_cast<int64_t>(rowBytes_) : static_cast<int64_t>(rowBytes_));
    world.width = width_;
    world.height = height_;
    world.extent_hint = PF_LRect{0, 0, width_, height_};
    world.pix_aspect_ratio = PF_RationalScale{1, 1};
}

void HostWorld::fillFrom(const Image& image) {
    for (int y = 0; y < height_; ++y) std::memcpy(imageRow(y), image.row(y), payload_);
}

void HostWorld::fillPattern() {
    for (int y = 0; y < height_; ++y) std::memset(imageRow(y), kFillByte, payload_);
}

void HostWorld::snapshot() { snapshot_ = mem_; }

bool HostWorld::unchangedSinceSnapshot() const { return snapshot_ == mem_; }

bool HostWorld::guardsIntact() const {
    auto allGuard = [](const uint8_t* p, std::size_t n) {
        return std::all_of(p, p + n, [](uint8_t b) { return b == kGuardByte; });
    };
    if (!allGuard(mem_.data(), guard_)) return false;
    if (!allGuard(mem_.data() + mem_.size() - guard_, guard_)) return false;
    for (int m = 0; m < height_; ++m)
        if (!allGuard(memRow(m) + payload_, rowBytes_ - payload_)) return false;
    return true;
}

bool HostWorld::holdsPattern() const {
    for (int m = 0; m < height_; ++m) {
        const uint8_t* p = memRow(m);
        if (!std::all_of(p, p + payload_, [](uint8_t b) { return b == kFillByte; })) return false;
    }
    return true;
}

Image HostWorld::toImage() const {
    Image image(width_, height_, depth_);
    for (int y = 0; y < height_; ++y) std::memcpy(image.row(y), imageRow(y), payload_);
    return image;
}

bool HostWorld::containsRange(const uint8_t* p, std::size_t n) const {
    // As addresses: p may point anywhere.
    const uintptr_t begin = reinterpret_cast<uintptr_t>(mem_.data() + guard_);
    const uintptr_t end = begin + rowBytes_ * static_cast<std::size_t>(height_);
    const uintptr_t q = reinterpret_cast<uintptr_t>(p);
    return q >= begin && q <= end && n <= end - q;
}

}  // namespace detail
}  // namespace ohost

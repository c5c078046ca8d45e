/*
 * Lays out a pixel buffer as guard, padded rows, guard, and describes it to the effect in a
 * PF_EffectWorld record. The public constructors delegate to the Shape one for the common fields,
 * then settle row bytes, guard size and storage before fillRecord() derives the record from them.
 * Pixel copies go through imageRow(), which hides bottom-up storage, while the guard and pattern
 * checks walk rows in memory order. The checks compare against earlier state, so snapshot() or
 * fillPattern() has to run before the command whose effect is judged.
 */
#include "host/HostWorld.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace ohost {
namespace detail {

template <class F>
void HostWorld::forEachGuard(F f) const {
    // Room for a whole row of pixels and then some, so that a write one row off still lands in
    // a checked window.
    const std::size_t window = payload_ + 4096;
    // Up to two windows long, a sparse region is visited whole, so the two end windows never
    // overlap. At 100 pixels of 8 bits, payload_ is 400 and window 4496, so only regions above
    // 8992 bytes are split.
    auto span = [&](const uint8_t* p, std::size_t n) {
        if (!sparse_ || n <= 2 * window) {
            f(p, n);
        } else {
            f(p, window);
            f(p + n - window, window);
        }
    };
    span(mem_, guard_);
    // Without row padding this passes n = 0, which every f has to accept.
    for (int m = 0; m < height_; ++m) span(memRow(m) + payload_, rowBytes_ - payload_);
    span(mem_ + memBytes_ - guard_, guard_);
}

// payload_ reads bpp_ and width_, so those members must stay declared before it. 16 bits gives
// bpp_ = 16 / 8 * 4 = 8.
HostWorld::HostWorld(Shape, int width, int height, int depth, bool bottomUp, int32_t pixelFormat, bool sparse,
                     bool checked)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      depth_(depth),
      bpp_(static_cast<std::size_t>(depth / 8) * 4),
      payload_(bpp_ * static_cast<std::size_t>(width_)),
      bottomUp_(bottomUp),
      pixelFormat_(pixelFormat),
      sparse_(sparse),
      checked_(checked) {}

HostWorld::HostWorld(int width, int height, int depth, int rowPad, bool bottomUp, int32_t pixelFormat,
                     bool writeable, bool sparse)
    : HostWorld(Shape{}, width, height, depth, bottomUp, pixelFormat, sparse, true) {
    rowBytes_ = payload_ + static_cast<std::size_t>(std::max(rowPad, 0));
    // A whole row of guard on either side, so that a write one row off still lands in a guard.
    guard_ = rowBytes_ + 64;
    // 10 by 4 pixels at 8 bits with rowPad 8: payload_ 40, rowBytes_ 48, guard_ 112, so 112 + 192
    // + 112 = 416 bytes.
    memBytes_ = guard_ + rowBytes_ * static_cast<std::size_t>(height_) + guard_;
    if (!sparse_) {
        heap_.assign(memBytes_, kGuardByte);
        mem_ = heap_.data();
    } else {
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        // Rounded up to whole pages because mprotect works on pages. With 4096-byte pages, 5000
        // bytes take a body of 8192, and mem_ starts 3192 bytes into it.
        const std::size_t body = (memBytes_ + page - 1) / page * page;
        mapBytes_ = body + 2 * page;
        void* m = mmap(nullptr, mapBytes_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (m == MAP_FAILED) throw std::bad_alloc();
        map_ = m;
        uint8_t* first = static_cast<uint8_t*>(map_) + page;
        if (mprotect(first, body, PROT_READ | PROT_WRITE) != 0) {
            munmap(map_, mapBytes_);
            throw std::bad_alloc();
        }
        // The end of the buffer touches the inaccessible page after it.
        mem_ = first + (body - memBytes_);
        // Writes only the windows that are checked later, so the pages between them stay untouched
        // and cost no memory.
        forEachGuard([](const uint8_t* p, std::size_t n) { std::memset(const_cast<uint8_t*>(p), kGuardByte, n); });
    }

    fillRecord(writeable);
}

// With guard_ 0 the first row starts at mem itself. heap_ stays empty, so snapshots of such a
// world compare equal whatever its pixels hold.
HostWorld::HostWorld(Over, uint8_t* mem, int width, int height, int depth, std::size_t rowBytes,
                     int32_t pixelFormat, bool writeable)
    : HostWorld(Shape{}, width, height, depth, false, pixelFormat, false, false) {
    rowBytes_ = rowBytes;
    guard_ = 0;
    mem_ = mem;
    memBytes_ = rowBytes_ * static_cast<std::size_t>(height_);
    fillRecord(writeable);
}

void HostWorld::fillRecord(bool writeable) {
    world.reserved0 = this;
    world.world_flags = (depth_ == 16 ? PF_WorldFlag_DEEP : 0) | (writeable ? PF_WorldFlag_WRITEABLE : 0);
    // Bottom-up with 3 rows, data is memRow(2) and the negative row bytes lead back to memRow(0).
    // A world without rows takes memRow(0), as there is no row -1.
    world.data = reinterpret_cast<PF_PixelPtr>(height_ > 0 && bottomUp_ ? memRow(height_ - 1) : memRow(0));
    world.rowbytes = static_cast<A_long>(bottomUp_ ? -static_cast<int64_t>(rowBytes_) : static_cast<int64_t>(rowBytes_));
    world.width = width_;
    world.height = height_;
    world.extent_hint = PF_LRect{0, 0, width_, height_};
    world.pix_aspect_ratio = PF_RationalScale{1, 1};
}

HostWorld::~HostWorld() {
    if (map_ != nullptr) munmap(map_, mapBytes_);
}

std::vector<uint8_t> HostWorld::keptBytes() const {
    // The dense copy covers guards, padding and pixels alike; the sparse one below gathers guard
    // windows first, then each row's pixels.
    if (!sparse_) return heap_;
    std::vector<uint8_t> v;
    forEachGuard([&v](const uint8_t* p, std::size_t n) { v.insert(v.end(), p, p + n); });
    for (int m = 0; m < height_; ++m) v.insert(v.end(), memRow(m), memRow(m) + payload_);
    return v;
}

// A world without columns has no bytes to copy, and an image without them no storage: memcpy
// must not see its null pointer even for zero bytes.
void HostWorld::fillFrom(const ImageView& image) {
    if (payload_ == 0) return;
    for (int y = 0; y < height_; ++y)
        std::memcpy(imageRow(y), image.data + image.rowBytes * static_cast<std::size_t>(y), payload_);
}

void HostWorld::fillPattern() {
    // Stops at payload_, since overwriting the padding would make guardsIntact() fail.
    for (int y = 0; y < height_; ++y) std::memset(imageRow(y), kFillByte, payload_);
}

void HostWorld::snapshot() { snapshot_ = keptBytes(); }

bool HostWorld::unchangedSinceSnapshot() const { return sparse_ ? snapshot_ == keptBytes() : snapshot_ == heap_; }

bool HostWorld::guardsIntact() const {
    // Gaps between rows laid over foreign memory hold whatever their owner put there, so they
    // cannot be tested for kGuardByte.
    if (!checked_) return true;
    bool intact = true;
    forEachGuard([&intact](const uint8_t* p, std::size_t n) {
        intact = intact && std::all_of(p, p + n, [](uint8_t b) { return b == kGuardByte; });
    });
    return intact;
}

bool HostWorld::holdsPattern() const {
    for (int m = 0; m < height_; ++m) {
        const uint8_t* p = memRow(m);
        if (!std::all_of(p, p + payload_, [](uint8_t b) { return b == kFillByte; })) return false;
    }
    return true;
}

void HostWorld::copyTo(uint8_t* dst) const {
    if (payload_ == 0) return;
    for (int y = 0; y < height_; ++y) std::memcpy(dst + payload_ * static_cast<std::size_t>(y), imageRow(y), payload_);
}

bool HostWorld::containsRange(const uint8_t* p, std::size_t n) const {
    // As addresses: p may point anywhere.
    const uintptr_t begin = reinterpret_cast<uintptr_t>(mem_ + guard_);
    const uintptr_t end = begin + rowBytes_ * static_cast<std::size_t>(height_);
    const uintptr_t q = reinterpret_cast<uintptr_t>(p);
    // Comparing n with the remaining distance avoids an overflow in q + n, and q <= end keeps the
    // subtraction from wrapping. With 16 bytes left, n = 16 passes and 17 fails.
    return q >= begin && q <= end && n <= end - q;
}

}  // namespace detail
}  // namespace ohost

#pragma once
// The byte vector that frames' pixels live in between the files and the host's worlds: its
// resize() leaves new bytes as they are (default-, not value-initialised), so memory that is
// about to be overwritten whole (a decoded row, a converted frame, an output world) is not
// cleared first. Header only, so that the image files and the host share the type without
// depending on each other's code.
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace ohost {

template <class T>
struct DefaultInitAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    DefaultInitAllocator() noexcept = default;
    template <class U>
    DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using PixelBuffer = std::vector<uint8_t, DefaultInitAllocator<uint8_t>>;

}  // namespace ohost

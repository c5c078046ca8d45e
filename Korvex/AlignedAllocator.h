/*
 * Lets containers keep their storage at over-aligned addresses through the aligned operator new
 * and delete; it has no state, so equal-Align instances can free each other's blocks.
 */
#pragma once
// Allocator handing out blocks aligned to Align bytes; failure throws std::bad_alloc.
#include <cstddef>
#include <new>

template <class T, std::size_t Align>
struct AlignedAllocator {
    using value_type = T;
    // Needed explicitly because allocator_traits cannot rebind a template that has a non-type
    // parameter.
    template <class U>
    struct rebind {
        using other = AlignedAllocator<U, Align>;
    };

    AlignedAllocator() noexcept = default;
    template <class U>
    AlignedAllocator(const AlignedAllocator<U, Align>&) noexcept {}

    T* allocate(std::size_t n) {
        // Stops the byte count wrapping: with 8-byte T and 64-bit size_t, n = 2^61 would request 0
        // bytes.
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(Align)));
    }
    // The alignment must match the one given to operator new.
    void deallocate(T* p, std::size_t) noexcept { ::operator delete(p, std::align_val_t(Align)); }

    template <class U>
    bool operator==(const AlignedAllocator<U, Align>&) const noexcept { return true; }
    template <class U>
    bool operator!=(const AlignedAllocator<U, Align>&) const noexcept { return false; }
};

#pragma once
// Allocator handing out blocks aligned to Align bytes; failure throws std::bad_alloc. Elements a
// container value-initialises (resize() of a byte vector) are default-initialised instead, so
// growing scratch clears nothing: fresh pages come zeroed from the kernel once, on the thread
// that first touches them, and every user writes what it reads.
//
// Blocks of 2 MiB or more are aligned to 2 MiB and advised for transparent huge pages: a frame's
// scratch is first touched page by page, and on these machines each 4 KiB fault costs several
// microseconds, which made the first frame of a process several times slower than the next.
// The advice is a hint only; where the kernel refuses it the block is used as it is.
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace kvx {

constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;

// The alignment a block of `bytes` is allocated (and so freed) with.
constexpr std::size_t blockAlignment(std::size_t bytes, std::size_t align) {
    return bytes >= kHugePageBytes && align < kHugePageBytes ? kHugePageBytes : align;
}

inline void adviseHugePages(void* p, std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Only whole huge pages inside the block, so no neighbour's memory is touched by the advice.
    const std::size_t whole = bytes / kHugePageBytes * kHugePageBytes;
    if (whole != 0) (void)::madvise(p, whole, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

}  // namespace kvx

template <class T, std::size_t Align>
struct AlignedAllocator {
    using value_type = T;
    template <class U>
    struct rebind {
        using other = AlignedAllocator<U, Align>;
    };

    AlignedAllocator() noexcept = default;
    template <class U>
    AlignedAllocator(const AlignedAllocator<U, Align>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        const std::size_t bytes = n * sizeof(T);
        const std::size_t align = kvx::blockAlignment(bytes, Align);
        void* p = ::operator new(bytes, std::align_val_t(align));
        if (align >= kvx::kHugePageBytes) kvx::adviseHugePages(p, bytes);
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        ::operator delete(p, std::align_val_t(kvx::blockAlignment(n * sizeof(T), Align)));
    }

    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <class U>
    bool operator==(const AlignedAllocator<U, Align>&) const noexcept { return true; }
    template <class U>
    bool operator!=(const AlignedAllocator<U, Align>&) const noexcept { return false; }
};

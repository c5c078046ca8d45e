#pragma once
// Scratch byte vectors of the render slots and the grow-only resize rule they share.
#include <algorithm>
#include <array>
#include <new>
#include <vector>

#include "Korvex/base/AlignedAllocator.h"

using ScratchVector = std::vector<unsigned char, AlignedAllocator<unsigned char, 512>>;

// Render slots: each holds five vectors, 0..3 the plane blurs' scratch, 4 the frame's working
// planes. Every per-slot array in the library and the effect is sized by this one number.
constexpr int kRenderSlots = 64;
using SlotBuffers = std::array<ScratchVector, 5>;
using ThreadBufferArray = std::array<SlotBuffers, kRenderSlots>;

// Resize to exactly `total` bytes. Growing past the capacity moves to a block of
// max(2 * capacity, total) bytes, so repeated renders settle on one allocation; new bytes are not
// cleared (their users write every byte they read), old bytes keep their values, shrinking keeps
// the storage. On failure std::bad_alloc leaves the vector as it was.
inline void resizeScratch(ScratchVector& v, std::size_t total) {
    if (total > v.capacity()) {
        if (total > v.max_size()) throw std::bad_alloc();
        const std::size_t cap = v.capacity();
        const std::size_t want = (cap > v.max_size() / 2) ? total : std::max(2 * cap, total);
        v.reserve(want);
    }
    v.resize(total);
}

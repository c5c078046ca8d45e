#pragma once
// What concurrent renders share in the process: the slots' scratch memory, one lock per slot,
// and the count of worker threads not promised to a running render.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "Korvex/base/ScratchVector.h"

// Scratch vectors of the 64 render slots; slot s belongs to the render that holds lock s.
extern ThreadBufferArray ThreadBuffers;

// The slot locks, created by the first render.
std::array<std::mutex, kRenderSlots>& threadMutex();

// Worker threads not promised to a running render; below zero while renders overlap.
extern std::atomic<int32_t> nowIdleThreads;

// sqrt(3)/2, the radius factor of the regular hexagon.
extern const double SQRT3_2;

namespace orvane {

// Holds the lowest-numbered slot free at the moment of the sweep, for the life of the object.
// The first sweep tries every lock without pausing; later sweeps yield after each failed try.
class RenderSlot {
public:
    RenderSlot();
    ~RenderSlot();
    RenderSlot(const RenderSlot&) = delete;
    RenderSlot& operator=(const RenderSlot&) = delete;
    int index() const { return slot_; }

private:
    int slot_;
};

// Takes a render's share of the worker threads from nowIdleThreads and gives it back.
class ThreadBudget {
public:
    // `premiere`: Premiere Pro renders always get four threads.
    explicit ThreadBudget(bool premiere);
    ~ThreadBudget();
    ThreadBudget(const ThreadBudget&) = delete;
    ThreadBudget& operator=(const ThreadBudget&) = delete;
    int threads() const { return n_; }

private:
    int n_;
};

}  // namespace orvane

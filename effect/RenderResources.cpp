// The process-wide render resources.
#include "effect/RenderResources.h"

#include "effect/ParamRules.h"

#include <omp.h>
#include <sched.h>

#include <algorithm>

ThreadBufferArray ThreadBuffers;
std::atomic<int32_t> nowIdleThreads{0};
const double SQRT3_2 = orvane::rules::kSqrt3Over2;

std::array<std::mutex, kRenderSlots>& threadMutex() {
    static std::array<std::mutex, kRenderSlots> locks;
    return locks;
}

namespace orvane {

RenderSlot::RenderSlot() {
    auto& locks = threadMutex();
    for (bool firstSweep = true;; firstSweep = false) {
        for (int s = 0; s < kRenderSlots; ++s) {
            if (locks[s].try_lock()) {
                slot_ = s;
                return;
            }
            if (!firstSweep) sched_yield();
        }
    }
}

RenderSlot::~RenderSlot() { threadMutex()[slot_].unlock(); }

ThreadBudget::ThreadBudget(bool premiere) {
    constexpr int planeThreads = 4;  // the plane phase blurs four planes at once
    if (premiere) {
        n_ = planeThreads;
    } else {
        // Capped at the OpenMP maximum, so overlapping renders that all read the same idle count
        // never ask for more than twice the cores between them.
        const int cap = std::max(omp_get_max_threads(), planeThreads);
        n_ = std::min(std::max<int>(nowIdleThreads.load(), planeThreads), cap);
    }
    nowIdleThreads.fetch_sub(n_);
}

ThreadBudget::~ThreadBudget() { nowIdleThreads.fetch_add(n_); }

}  // namespace orvane

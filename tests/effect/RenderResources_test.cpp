// The render slots and the thread budget that concurrent renders share.
#include <gtest/gtest.h>
#include <omp.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "effect/RenderResources.h"

using namespace orvane;

TEST(ThreadBudget, FourAtLeastCappedAtTheMaximumAndGivenBack) {
    const int maxThreads = omp_get_max_threads();
    struct Case {
        int idle;
        bool premiere;
        int budget;
    };
    const Case cases[] = {
        {2, false, 4},                                  // at least four: the counter drops to -2
        {maxThreads, false, std::max(maxThreads, 4)},
        {100000, false, std::max(maxThreads, 4)},       // never more than the OpenMP maximum
        {100000, true, 4},                              // Premiere Pro: always four
        {-8, false, 4},
    };
    for (const Case& c : cases) {
        nowIdleThreads = c.idle;
        {
            const ThreadBudget b(c.premiere);
            EXPECT_EQ(b.threads(), c.budget) << c.idle;
            EXPECT_EQ(nowIdleThreads.load(), c.idle - c.budget);
        }
        EXPECT_EQ(nowIdleThreads.load(), c.idle);
    }
}

TEST(RenderSlot, TakesTheLowestFreeSlotAndFreesItAtScopeEnd) {
    auto& locks = threadMutex();
    for (int s = 0; s < kRenderSlots; ++s)
        if (s != 9 && s != 40) locks[s].lock();
    {
        const RenderSlot slot;
        EXPECT_EQ(slot.index(), 9);
    }
    EXPECT_TRUE(locks[9].try_lock());
    locks[9].unlock();
    for (int s = 0; s < kRenderSlots; ++s)
        if (s != 9 && s != 40) locks[s].unlock();
}

// With every slot held, a further render waits in its sweep and proceeds as soon as one frees.
TEST(RenderSlot, TheSixtyFifthWaitsForAFreeSlot) {
    auto& locks = threadMutex();
    for (auto& m : locks) m.lock();
    std::atomic<int> got{-1};
    std::thread t([&] {
        const RenderSlot slot;
        got = slot.index();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(got.load(), -1);
    locks[17].unlock();
    t.join();
    EXPECT_EQ(got.load(), 17);
    for (int s = 0; s < kRenderSlots; ++s)
        if (s != 17) locks[s].unlock();
}

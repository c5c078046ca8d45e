#include "cli/SequenceRunner.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace ocli {

namespace {

// What one render slot may hold: the largest frame's scratch, or twice the largest smaller one,
// which a slot holds twice for a moment while it grows past it; and, under an address-space
// limit, its threads' stacks.
uint64_t slotHold(const MemoryPlan& m) {
    uint64_t largest = 0, below = 0;
    for (uint64_t k : m.kept) largest = std::max(largest, k);
    for (uint64_t k : m.kept)
        if (k < largest) below = std::max(below, k);
    return std::max(largest, 2 * below) + m.slotReserve;
}

}  // namespace

RenderTurns::Turn::Turn(RenderTurns& t) : t_(t) {
    std::unique_lock<std::mutex> g(t_.lock_);
    t_.freed_.wait(g, [&] { return t_.free_ > 0; });
    --t_.free_;
}

RenderTurns::Turn::~Turn() {
    {
        std::lock_guard<std::mutex> g(t_.lock_);
        ++t_.free_;
    }
    t_.freed_.notify_one();
}

int framesUnderWay(int renders, int cores) {
    const int64_t most = std::max(renders, cores);
    return static_cast<int>(std::min<int64_t>(3 * int64_t{renders}, most));
}

RunReport runFrames(int count, int threadsAsked, int renders, const MemoryPlan& memory,
                    const std::function<FrameOutcome(int, RenderTurns&)>& frame,
                    const std::function<void(int)>& frameDone) {
    const auto start = std::chrono::steady_clock::now();
    const int threads = std::max(1, std::min(threadsAsked, count));
    RenderTurns turns(std::max(1, renders));
    const uint64_t hold = slotHold(memory);
    std::mutex lock;  // guards everything below
    std::condition_variable changed;
    int next = 0;
    std::vector<bool> busy(static_cast<std::size_t>(threads), false);
    int running = 0;
    int used = 0;              // threads that have run a frame: 0 .. used - 1
    uint64_t passingNow = 0;   // passing memory of the frames running
    RunReport report;

    // Thread t takes the next frame when every thread below it is busy (so the threads, and
    // with them the effect's render slots, in use stay as few as possible) and the frame fits
    // beside the running ones: their passing memory, and the slots in use holding theirs (no
    // more slots than frames render at once).
    auto mayStart = [&](int t) {
        if (next >= count) return true;  // to leave
        for (int u = 0; u < t; ++u)
            if (!busy[static_cast<std::size_t>(u)]) return false;
        if (running == 0) return true;
        const uint64_t slots = static_cast<uint64_t>(std::min(std::max(used, t + 1), std::max(1, renders)));
        const uint64_t need = passingNow + memory.passing[static_cast<std::size_t>(next)];
        return slots <= memory.budget / std::max<uint64_t>(hold, 1) && need <= memory.budget - slots * hold;
    };

    auto worker = [&](int t) {
        std::unique_lock<std::mutex> g(lock);
        for (;;) {
            changed.wait(g, [&] { return mayStart(t); });
            if (next >= count) return;
            const int i = next++;
            const uint64_t passing = memory.passing[static_cast<std::size_t>(i)];
            busy[static_cast<std::size_t>(t)] = true;
            ++running;
            used = std::max(used, t + 1);
            passingNow += passing;
            g.unlock();
            FrameOutcome r;
            try {
                r = frame(i, turns);
            } catch (const std::exception& e) {
                r = {1, std::string("frame ") + std::to_string(i + 1) + ": " + e.what()};
            }
            g.lock();
            busy[static_cast<std::size_t>(t)] = false;
            --running;
            passingNow -= passing;
            if (r.status != 0) {
                report.failures.emplace_back(i, r);
            } else {
                ++report.done;
                if (frameDone) frameDone(report.done);
            }
            changed.notify_all();
        }
    };

    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) {
        try {
            pool.emplace_back(worker, t);
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the ones there are render every frame
        }
    }
    worker(0);
    for (std::thread& t : pool) t.join();
    std::sort(report.failures.begin(), report.failures.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return report;
}

}  // namespace ocli

#include "cli/SequenceRunner.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace ocli {

FrameOutcome runFrames(int count, int jobs, bool progress, const std::function<FrameOutcome(int)>& frame) {
    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
    std::mutex lock;  // guards done, first and the progress line
    int done = 0;
    FrameOutcome first;
    // On a terminal the line is redrawn in place; into a file each update is a line of its own.
    const char* lead = isatty(STDERR_FILENO) ? "\r" : "";
    const char* tail = *lead ? "" : "\n";

    auto worker = [&] {
        for (;;) {
            if (stop.load()) return;
            const int i = next.fetch_add(1);
            if (i >= count) return;
            FrameOutcome r;
            try {
                r = frame(i);
            } catch (const std::exception& e) {
                r = {1, std::string("frame ") + std::to_string(i + 1) + ": " + e.what()};
            }
            std::lock_guard<std::mutex> g(lock);
            if (r.status != 0) {
                if (first.status == 0) first = r;
                stop = true;
                continue;
            }
            ++done;
            if (progress) std::fprintf(stderr, "%sorvane: %d/%d frames%s", lead, done, count, tail);
        }
    };
    const int threads = std::max(1, std::min(jobs, count));
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) pool.emplace_back(worker);
    worker();
    for (std::thread& t : pool) t.join();
    if (progress && *lead && done > 0) std::fputc('\n', stderr);
    return first;
}

}  // namespace ocli

#pragma once
// Renders the frames of a sequence several at once, as far as memory allows, every frame that
// can be rendered, in order. More frames are under way than render at once: while some are in
// the effect, others read or write their files.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace ocli {

struct FrameOutcome {
    int status = 0;       // 0: done; else the command's exit status for this failure
    std::string message;  // one line, for a failure
};

// What frames hold while they run, in bytes. A frame's `passing` memory is freed when it ends;
// its `kept` memory (the effect's scratch) stays with the render slot it used, and a slot is
// reused by later frames. The runner counts every slot that has been in use (at most one per
// render at once) as holding the largest frame's scratch (twice a smaller one's, which a slot
// copies once while it grows), and under an address-space limit the stacks of the threads each
// slot's frames ran on as well.
struct MemoryPlan {
    std::vector<uint64_t> passing;  // per frame
    std::vector<uint64_t> kept;     // per frame
    uint64_t budget = UINT64_MAX;
    uint64_t slotReserve = 0;       // address space of one slot's threads, where that is the limit
};

struct RunReport {
    int done = 0;
    std::vector<std::pair<int, FrameOutcome>> failures;  // frame index and why, in frame order
    double seconds = 0;
};

// At most n frames in the effect at once: a frame holds a Turn around its render.
class RenderTurns {
public:
    explicit RenderTurns(int n) : free_(n) {}
    class Turn {
    public:
        explicit Turn(RenderTurns& t);  // waits for a free turn
        ~Turn();
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

    private:
        RenderTurns& t_;
    };

private:
    std::mutex lock_;
    std::condition_variable freed_;
    int free_;
};

// Frames under way for `renders` frames in the effect at once on a machine of `cores` cores:
// beside each render one frame reading its file ahead and one writing the last result, as far
// as the cores go (a file is read and written on one thread).
int framesUnderWay(int renders, int cores);

// Calls frame(i, turns) for every i in [0, count), in order, on up to `threads` threads, of
// which at most `renders` hold a render turn at once. A frame starts once a thread is free and,
// unless no frame is running, its memory fits the plan beside the frames running. A failed
// frame does not stop the others. `frameDone(done)` is called (under the runner's lock) after
// each frame that succeeded.
RunReport runFrames(int count, int threads, int renders, const MemoryPlan& memory,
                    const std::function<FrameOutcome(int, RenderTurns&)>& frame,
                    const std::function<void(int)>& frameDone);

}  // namespace ocli

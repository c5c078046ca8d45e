#pragma once
// Renders the frames of a sequence several at once, with a progress line on standard error.
#include <functional>
#include <string>

namespace ocli {

struct FrameOutcome {
    int status = 0;       // 0: done; else the command's exit status
    std::string message;  // one line, for a failure
};

// Calls frame(i) for every i in [0, count) on up to `jobs` threads, taking frames in order as
// threads free up. After a failure no further frame starts (those running finish); the result is
// the first failure, or success. With `progress`, a line "orvane: k/count frames" on standard
// error is updated as frames finish and ended before returning.
FrameOutcome runFrames(int count, int jobs, bool progress, const std::function<FrameOutcome(int)>& frame);

}  // namespace ocli

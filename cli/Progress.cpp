/*
 * Redraws one status line on standard error from the count of finished frames and the time since
 * construction, then erases it at the end; the two text helpers word the rate and the clock times.
 */
#include "cli/Progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ocli {

ProgressLine::ProgressLine(int total, bool live)
    : total_(total), live_(live), start_(std::chrono::steady_clock::now()) {}

void ProgressLine::update(int done) {
    if (!live_) return;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    std::string line = "orvane: " + std::to_string(done) + "/" + std::to_string(total_) + " frames";
    if (done > 0 && seconds > 0) {
        line += ", " + rateText(done, seconds);
        // Carries the mean time per frame so far over to the rest: 10 of 40 frames in 5 s gives
        // 0.5 * 30, shown as 0:15 left.
        if (done < total_) line += ", " + clockText(seconds / done * (total_ - done)) + " left";
    }
    // Back to the line's start, then clear what a longer line left.
    std::fprintf(stderr, "\r%s\033[K", line.c_str());
    std::fflush(stderr);
    drawn_ = true;
}

void ProgressLine::end() {
    // Without a live update nothing was drawn, so no escape codes reach a redirected stderr.
    if (!drawn_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    drawn_ = false;
}

std::string rateText(int frames, double seconds) {
    const double rate = seconds > 0 ? frames / seconds : 0;
    char buf[48];
    std::snprintf(buf, sizeof buf, rate < 1 ? "%.2f frames/s" : "%.1f frames/s", rate);
    return buf;
}

std::string clockText(double seconds) {
    // Rounded before it is split, so 59.6 gives 1:00 and not 0:60.
    const long s = std::lround(std::max(seconds, 0.0));
    char buf[48];
    if (s >= 3600) std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
    return buf;
}

}  // namespace ocli

#pragma once
// What a sequence tells the person who started it: on a terminal one line, redrawn as frames
// finish, with the frames done, the rate and the time left; at the end a summary.
#include <chrono>
#include <string>

namespace ocli {

class ProgressLine {
public:
    // Draws only when `live` (standard error is a terminal and the command is not quiet).
    ProgressLine(int total, bool live);
    void update(int done);
    // Clears the line, so that the summary or the errors take its place.
    void end();

private:
    int total_;
    bool live_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_;
};

// "4.3 frames/s" (more digits below one a second).
std::string rateText(int frames, double seconds);
// "0:42", "12:03", "1:02:03".
std::string clockText(double seconds);

}  // namespace ocli

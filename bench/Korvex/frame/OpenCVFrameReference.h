#pragma once
// The frame benchmarks' peer: the same blur the plain way with OpenCV. Float planes premultiplied
// by alpha, one filter2D with the normalised octagon over the four channels (replicated border),
// division, rounding to 8 bits.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <vector>

#include "tests/Korvex/frame/reference/FrameReference.h"

namespace benchref {

inline cv::Mat randomFrame(int depth, int rows, int cols) {
    cv::Mat m(rows, cols, CV_MAKETYPE(depth, 4));
    cv::RNG rng(12345);
    if (depth == CV_32F)
        rng.fill(m, cv::RNG::UNIFORM, 0.0, 1.0);
    else
        rng.fill(m, cv::RNG::UNIFORM, 0, depth == CV_8U ? 256 : 32769);
    return m;
}

inline cv::Mat randomFrame8(int rows, int cols) { return randomFrame(CV_8U, rows, cols); }

inline void opencvFrameReference(benchmark::State& st, int rows, int cols, int radius) {
    const cv::Mat in = randomFrame8(rows, cols);
    cv::Mat kernel(2 * radius + 1, 2 * radius + 1, CV_32F, cv::Scalar(0));
    for (int y = -radius; y <= radius; ++y) {
        const int w = kvxref::polygonHalfWidth(kvxref::Polygon::Octagon, radius, y);
        for (int x = -w; x <= w; ++x) kernel.at<float>(y + radius, x + radius) = 1;
    }
    kernel /= cv::sum(kernel)[0];
    cv::Mat f, blurred, out;
    auto frame = [&] {
        in.convertTo(f, CV_32F);
        std::vector<cv::Mat> ch;
        cv::split(f, ch);
        for (int c = 1; c < 4; ++c) ch[c] = ch[c].mul(ch[0], 1.0 / 255);
        cv::merge(ch, f);
        cv::filter2D(f, blurred, CV_32F, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
        cv::split(blurred, ch);
        for (int c = 1; c < 4; ++c) cv::divide(ch[c], ch[0], ch[c], 255.0);
        cv::merge(ch, blurred);
        blurred.convertTo(out, CV_8U);
        benchmark::DoNotOptimize(out.data);
    };
    frame();  // untimed: allocates the planes, warms OpenCV's threads
    for (auto _ : st) frame();
}

}  // namespace benchref

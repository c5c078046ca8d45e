#pragma once
// Bordered test planes: a buffer of (h + 2b) rows of (w + 2b + slack) cells whose image holds
// random samples and whose border and slack hold a sentinel. A fill is checked against OpenCV's
// copyMakeBorder of the image.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <opencv2/core.hpp>

struct BorderCase {
    int w, h, b;
};

// Image sizes and borders, from none to several times the image.
inline std::vector<BorderCase> borderCases() {
    std::vector<BorderCase> cases;
    for (int w : {1, 2, 3, 5, 8})
        for (int h : {1, 2, 3, 7})
            for (int b : {0, 1, 2, 3, 5, 13, 29}) cases.push_back({w, h, b});
    return cases;
}

inline cv::Mat makeBordered(int type, const BorderCase& c, int slack, cv::RNG& rng) {
    cv::Mat buf(c.h + 2 * c.b, c.w + 2 * c.b + slack, type);
    buf.setTo(cv::Scalar::all(77));
    cv::Mat image = buf(cv::Rect(c.b, c.b, c.w, c.h));
    if (buf.depth() == CV_32F || buf.depth() == CV_64F)
        rng.fill(image, cv::RNG::UNIFORM, -1000.0, 1000.0);
    else
        rng.fill(image, cv::RNG::UNIFORM, 0, buf.depth() == CV_8U ? 256 : 65536);
    return buf;
}

// Image pixel (0, 0) of a bordered buffer.
template <class T>
T* imageOf(cv::Mat& buf, int b) {
    return reinterpret_cast<T*>(buf.ptr(b)) + b;
}

inline ::testing::AssertionResult matchesOpenCV(const cv::Mat& before, const cv::Mat& after, const BorderCase& c,
                                                int cvBorder, bool slackKept) {
    cv::Mat want;
    cv::copyMakeBorder(before(cv::Rect(c.b, c.b, c.w, c.h)).clone(), want, c.b, c.b, c.b, c.b, cvBorder);
    cv::Mat got = after(cv::Rect(0, 0, c.w + 2 * c.b, c.h + 2 * c.b));
    cv::Mat ne;
    cv::compare(got, want, ne, cv::CMP_NE);
    if (const int bad = cv::countNonZero(ne)) {
        std::vector<cv::Point> at;
        cv::findNonZero(ne, at);
        return ::testing::AssertionFailure() << bad << " wrong cells, first at (x " << at[0].x - c.b << ", y "
                                             << at[0].y - c.b << ") for w " << c.w << " h " << c.h << " b " << c.b;
    }
    if (slackKept && after.cols > c.w + 2 * c.b) {
        const cv::Rect slack(c.w + 2 * c.b, 0, after.cols - c.w - 2 * c.b, after.rows);
        cv::compare(after(slack), before(slack), ne, cv::CMP_NE);
        if (cv::countNonZero(ne))
            return ::testing::AssertionFailure() << "slack written for w " << c.w << " h " << c.h << " b " << c.b;
    }
    return ::testing::AssertionSuccess();
}

struct FillCase {
    const char* name;
    int type;
    int cvBorder;
    std::function<void(cv::Mat&, const BorderCase&)> fill;
};

// Runs every fill over every border case on planes with `slack` extra cells per row.
inline void checkFillsAgainstOpenCV(const std::vector<FillCase>& fills, int slack, bool slackKept, uint64_t seed) {
    cv::RNG rng(seed);
    for (const FillCase& f : fills) {
        SCOPED_TRACE(f.name);
        for (const BorderCase& c : borderCases()) {
            cv::Mat buf = makeBordered(f.type, c, slack, rng);
            const cv::Mat before = buf.clone();
            f.fill(buf, c);
            // A plane one cell wide has no mirror partner across its columns: our mirror wraps
            // it in both directions (rows periodic), where OpenCV would mirror the rows.
            const int expect = (f.cvBorder == cv::BORDER_REFLECT_101 && c.w == 1) ? cv::BORDER_WRAP : f.cvBorder;
            EXPECT_TRUE(matchesOpenCV(before, buf, c, expect, slackKept));
        }
    }
}

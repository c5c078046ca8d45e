// Constant fill of a region: exactly the region, every sample type.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "imgprim/ImagePrimitives.h"

// Fills a region through the call for each depth and through OpenCV's setTo on a clone, then
// compares whole matrices, so stray writes outside the region count too.
TEST(ImgprimSet, FillsExactlyTheRegion) {
    struct Case {
        int depth;
        double value;
    };
    const Case cases[] = {{CV_8U, 0}, {CV_8U, 255}, {CV_16U, 65535}, {CV_16U, 0}, {CV_32F, -0.0}, {CV_32F, 1.5}};
    for (const Case& c : cases) {
        // The background 7 differs from every fill value, so a skipped or extra pixel shows.
        cv::Mat m(6, 9, CV_MAKETYPE(c.depth, 1), cv::Scalar(7));
        cv::Mat want = m.clone();
        const cv::Rect roi(2, 1, 5, 4);
        want(roi).setTo(c.value);
        const IppiSize size{roi.width, roi.height};
        const int step = static_cast<int>(m.step[0]);
        // at takes row then column, so (1, 2) is the corner Rect gives as x 2, y 1.
        if (c.depth == CV_8U) ippiSet_8u_C1R(static_cast<uint8_t>(c.value), &m.at<uint8_t>(1, 2), step, size);
        else if (c.depth == CV_16U) ippiSet_16u_C1R(static_cast<uint16_t>(c.value), &m.at<uint16_t>(1, 2), step, size);
        else ippiSet_32f_C1R(static_cast<float>(c.value), &m.at<float>(1, 2), step, size);
        EXPECT_EQ(cv::norm(m, want, cv::NORM_INF), 0) << "depth " << c.depth << " value " << c.value;
    }
}

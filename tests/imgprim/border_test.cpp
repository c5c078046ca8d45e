// In-place border fills of the image-primitive layer against OpenCV's copyMakeBorder.
#include <gtest/gtest.h>

#include <functional>

#include "BorderCheck.h"
#include "imgprim/ImagePrimitives.h"

namespace {

using Fill = std::function<void(cv::Mat&, const BorderCase&)>;

// Wraps one typed fill: pointer at image pixel (0, 0), the same border on all sides.
template <class T, class F>
Fill fillOf(F f) {
    return [f](cv::Mat& buf, const BorderCase& c) {
        const IppiSize src{c.w, c.h}, dst{c.w + 2 * c.b, c.h + 2 * c.b};
        f(imageOf<T>(buf, c.b), static_cast<int>(buf.step[0]), src, dst, c.b, c.b);
    };
}

}  // namespace

TEST(ImgprimBorder, EveryFillMatchesOpenCVForAllSizesAndBorders) {
    const std::vector<FillCase> fills = {
        {"replicate 8u", CV_8UC1, cv::BORDER_REPLICATE, fillOf<uint8_t>(ippiCopyReplicateBorder_8u_C1IR)},
        {"replicate 16u", CV_16UC1, cv::BORDER_REPLICATE, fillOf<uint16_t>(ippiCopyReplicateBorder_16u_C1IR)},
        {"replicate 32f", CV_32FC1, cv::BORDER_REPLICATE, fillOf<float>(ippiCopyReplicateBorder_32f_C1IR)},
        {"mirror 8u", CV_8UC1, cv::BORDER_REFLECT_101, fillOf<uint8_t>(ippiCopyMirrorBorder_8u_C1IR)},
        {"mirror 16u", CV_16UC1, cv::BORDER_REFLECT_101, fillOf<uint16_t>(ippiCopyMirrorBorder_16u_C1IR)},
        {"mirror 32f", CV_32FC1, cv::BORDER_REFLECT_101, fillOf<float>(ippiCopyMirrorBorder_32f_C1IR)},
        {"wrap 32f", CV_32FC1, cv::BORDER_WRAP, fillOf<float>(ippiCopyWrapBorder_32f_C1IR)},
    };
    // The fills write only the bordered region, never the slack beyond it.
    checkFillsAgainstOpenCV(fills, 3, true, 4);
}

TEST(ImgprimBorder, MirrorOfOneCellWidePlaneWrapsItsRows) {
    // Column (1, 2, 3) with border 2: rows above read 2, 3 and rows below 1, 2.
    cv::Mat buf(7, 5, CV_16UC1, cv::Scalar(0));
    for (int y = 0; y < 3; ++y) buf.at<uint16_t>(2 + y, 2) = static_cast<uint16_t>(y + 1);
    ippiCopyMirrorBorder_16u_C1IR(imageOf<uint16_t>(buf, 2), static_cast<int>(buf.step[0]), {1, 3}, {5, 7}, 2, 2);
    const uint16_t want[7] = {2, 3, 1, 2, 3, 1, 2};
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(buf.at<uint16_t>(y, x), want[y]) << "y " << y << " x " << x;
}

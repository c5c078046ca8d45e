// Channel split and merge of four-channel pixels against OpenCV's split and merge.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "imgprim/ImagePrimitives.h"

namespace {

// T and depth must name the same element type: depth sets the type of the matrices, while the size
// of T selects which typed call is tested.
template <class T>
void checkSplitMerge(int depth) {
    cv::RNG rng(3);
    for (const cv::Size roi : {cv::Size(1, 1), cv::Size(7, 5), cv::Size(33, 3)}) {
        // Source and planes wider than the region: the pixels past it must stay untouched.
        cv::Mat src(roi.height, roi.width + 2, CV_MAKETYPE(depth, 4));
        // Source values stay below 250, so the fill values 251 and 252 used for the margins cannot
        // be mistaken for pixels.
        rng.fill(src, cv::RNG::UNIFORM, 0, 250);
        cv::Mat planes[4];
        T* dst[4];
        for (int k = 0; k < 4; ++k) {
            planes[k] = cv::Mat(roi.height, roi.width + 5, CV_MAKETYPE(depth, 1), cv::Scalar(251));
            dst[k] = planes[k].ptr<T>();
        }
        // The four planes have the same size and type, so a single step describes them all.
        const int pstep = static_cast<int>(planes[0].step[0]);
        const IppiSize size{roi.width, roi.height};
        // The branches must be if constexpr: the calls for the other element types would not
        // compile with pointers to T.
        if constexpr (sizeof(T) == 1) ippiCopy_8u_C4P4R(src.ptr<T>(), static_cast<int>(src.step[0]), dst, pstep, size);
        else if constexpr (sizeof(T) == 2) ippiCopy_16u_C4P4R(src.ptr<T>(), static_cast<int>(src.step[0]), dst, pstep, size);
        else ippiCopy_32f_C4P4R(src.ptr<T>(), static_cast<int>(src.step[0]), dst, pstep, size);

        std::vector<cv::Mat> want;
        cv::split(src.colRange(0, roi.width), want);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(cv::norm(planes[k].colRange(0, roi.width), want[static_cast<size_t>(k)], cv::NORM_INF), 0);
            // The five columns past the region must still hold 251 in each plane.
            EXPECT_EQ(cv::countNonZero(planes[k].colRange(roi.width, roi.width + 5) != 251), 0);
        }

        cv::Mat out(roi.height, roi.width + 1, CV_MAKETYPE(depth, 4), cv::Scalar::all(252));
        // C++ does not convert T** to const T**, so the merge gets its own array of pointers. It
        // reads the planes the split has just written, margins included.
        const T* srcPlanes[4] = {dst[0], dst[1], dst[2], dst[3]};
        if constexpr (sizeof(T) == 1) ippiCopy_8u_P4C4R(srcPlanes, pstep, out.ptr<T>(), static_cast<int>(out.step[0]), size);
        else if constexpr (sizeof(T) == 2) ippiCopy_16u_P4C4R(srcPlanes, pstep, out.ptr<T>(), static_cast<int>(out.step[0]), size);
        else ippiCopy_32f_P4C4R(srcPlanes, pstep, out.ptr<T>(), static_cast<int>(out.step[0]), size);
        cv::Mat merged;
        cv::merge(want, merged);
        EXPECT_EQ(cv::norm(out.colRange(0, roi.width), merged, cv::NORM_INF), 0);
        // The extra column is still at its fill value of 252; source pixels or plane margins would
        // be lower.
        EXPECT_EQ(cv::norm(out.col(roi.width), cv::NORM_INF), 252);
    }
}

}  // namespace

TEST(ImgprimCopy, SplitAndMergeMatchOpenCV) {
    checkSplitMerge<uint8_t>(CV_8U);
    checkSplitMerge<uint16_t>(CV_16U);
    checkSplitMerge<float>(CV_32F);
}

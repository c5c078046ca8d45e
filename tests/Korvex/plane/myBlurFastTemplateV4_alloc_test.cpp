// A failed scratch allocation leaves the caller's vector exactly as it was. The aligned
// operator new of this test binary refuses blocks above a limit, so the failure is real and
// no huge block is ever touched.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "Korvex/plane/myBlurFastTemplateV4.h"

namespace {
std::size_t gAlignedLimit = static_cast<std::size_t>(-1);
}

void* operator new(std::size_t n, std::align_val_t al) {
    if (n > gAlignedLimit) throw std::bad_alloc();
    void* p = std::aligned_alloc(static_cast<std::size_t>(al), (n + static_cast<std::size_t>(al) - 1) /
                                                                   static_cast<std::size_t>(al) *
                                                                   static_cast<std::size_t>(al));
    if (!p) throw std::bad_alloc();
    return p;
}
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

TEST(BlurAllocation, BadAllocKeepsTheScratchVector) {
    const cv::Mat small(8, 8, CV_32F, cv::Scalar(1.0f)), big(64, 400, CV_32F, cv::Scalar(1.0f));
    ScratchVector buf;
    myBlurFastTemplate4<BlurInstFLL<1>, Kernel16gonNeo, 3>(small, 2.5f, buf, true, 1.0);
    const std::vector<unsigned char> before(buf.begin(), buf.end());
    const unsigned char* data = buf.data();
    const std::size_t cap = buf.capacity();

    gAlignedLimit = cap;  // the larger plane needs more: the vector has to grow and cannot
    EXPECT_THROW((myBlurFastTemplate4<BlurInstFLL<1>, Kernel16gonNeo, 3>(big, 30.0f, buf, true, 1.0)),
                 std::bad_alloc);
    gAlignedLimit = static_cast<std::size_t>(-1);

    EXPECT_EQ(buf.data(), data);
    EXPECT_EQ(buf.capacity(), cap);
    EXPECT_EQ(std::vector<unsigned char>(buf.begin(), buf.end()), before);
    // And the vector still serves the next call.
    const cv::Mat r = myBlurFastTemplate4<BlurInstFLL<1>, Kernel16gonNeo, 3>(big, 30.0f, buf, true, 1.0);
    EXPECT_EQ(r.size(), cv::Size(460, 124));
}

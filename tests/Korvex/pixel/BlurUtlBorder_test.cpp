// Border fills of the blur library against OpenCV's copyMakeBorder, and the worked rows.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "BorderCheck.h"
#include "Korvex/pixel/BlurUtlBorder.h"

namespace {

// Wrap fill as the pipeline runs it: every image row, then the border rows.
template <class V, class T>
void wrapPlane(cv::Mat& buf, const BorderCase& c) {
    const int rowLength = static_cast<int>(buf.step[0] / sizeof(T));
    for (int y = 0; y < c.h; ++y) CopyWrapBorderLR<V, T>(reinterpret_cast<T*>(buf.ptr(c.b + y)) + c.b, c.w, c.b);
    CopyWrapBorderUD<V, T>(reinterpret_cast<T*>(buf.ptr(c.b)), rowLength, c.h, c.b);
}

// Replicate fill of a double plane: the left and right cells by hand, then the rows.
void replicateDouble(cv::Mat& buf, const BorderCase& c) {
    for (int y = 0; y < c.h; ++y) {
        double* row = buf.ptr<double>(c.b + y) + c.b;
        for (int l = 1; l <= c.b; ++l) row[-l] = row[0];
        for (int l = 0; l < c.b; ++l) row[c.w + l] = row[c.w - 1];
    }
    CopyReplicateBorderUD<NoSIMD<double>, double>(buf.ptr<double>(c.b), static_cast<int>(buf.step[0] / 8), c.h, c.b);
}

void mirrorDouble(cv::Mat& buf, const BorderCase& c) {
    ippiCopyMirrorBorder<NoSIMD<double>>(imageOf<double>(buf, c.b), static_cast<int>(buf.step[0]), c.w, c.h, c.b);
}

std::string cells(const char* row, int from, int n) { return std::string(row + from, static_cast<size_t>(n)); }

}  // namespace

TEST(BlurUtlBorder, EveryFillMatchesOpenCVForAllSizesAndBorders) {
    const std::vector<FillCase> fills = {
        {"wrap 8u", CV_8UC1, cv::BORDER_WRAP, wrapPlane<NoSIMD<unsigned char>, unsigned char>},
        {"wrap 16u", CV_16UC1, cv::BORDER_WRAP, wrapPlane<NoSIMD<unsigned short>, unsigned short>},
        {"wrap half", CV_16UC1, cv::BORDER_WRAP, wrapPlane<AVX_HalfDummy, HalfFloat::float16>},
        {"wrap 64f", CV_64FC1, cv::BORDER_WRAP, wrapPlane<NoSIMD<double>, double>},
        {"replicate 64f", CV_64FC1, cv::BORDER_REPLICATE, replicateDouble},
        {"mirror 64f", CV_64FC1, cv::BORDER_REFLECT_101, mirrorDouble},
    };
    // Whole padded rows are copied, slack included, so only the bordered region is compared.
    checkFillsAgainstOpenCV(fills, 2, false, 5);
}

TEST(BlurUtlBorder, WorkedRows) {
    struct Case {
        const char* image;
        int border;
        bool mirror;
        const char* left;   // cells -border .. -1
        const char* right;  // cells width .. width + border - 1
    };
    const Case cases[] = {
        {"abc", 5, false, "bcabc", "abcab"},
        {"abc", 6, false, "abcabc", "abcabc"},  // a multiple of the width: the left copy starts at cell 0
        {"abcd", 3, true, "dcb", "cba"},
        {"abcd", 7, true, "babcdcb", "cbabcdc"},
        {"ab", 5, true, "babab", "ababa"},
        {"abc", 0, false, "", ""},
        {"abcd", 0, true, "", ""},
    };
    for (const Case& c : cases) {
        const int w = static_cast<int>(std::char_traits<char>::length(c.image));
        std::string buf(static_cast<size_t>(w + 2 * c.border + 2), '.');
        buf.replace(static_cast<size_t>(c.border + 1), static_cast<size_t>(w), c.image);
        char* row = &buf[static_cast<size_t>(c.border + 1)];
        if (c.mirror) {
            // One image row of a plane one row high: the mirror also fills the border rows, so
            // give it a buffer of 2 * border + 1 rows and read the image row back.
            const int step = static_cast<int>(buf.size());
            std::string plane(static_cast<size_t>(step * (2 * c.border + 1)), '.');
            plane.replace(static_cast<size_t>(step * c.border), buf.size(), buf);
            char* image = &plane[static_cast<size_t>(step * c.border + c.border + 1)];
            imgprim::border::mirrorPlane(reinterpret_cast<unsigned char*>(image), step, static_cast<size_t>(step), w,
                                         1, c.border);
            buf = plane.substr(static_cast<size_t>(step * c.border), buf.size());
            for (int y = 0; y < 2 * c.border + 1; ++y)
                EXPECT_EQ(plane.substr(static_cast<size_t>(step * y), buf.size()), buf) << "row " << y;
        } else {
            CopyWrapBorderLR<NoSIMD<unsigned char>, unsigned char>(reinterpret_cast<unsigned char*>(row), w,
                                                                   c.border);
        }
        row = &buf[static_cast<size_t>(c.border + 1)];
        SCOPED_TRACE(std::string(c.image) + " border " + std::to_string(c.border));
        EXPECT_EQ(cells(row, -c.border, c.border), c.left);
        EXPECT_EQ(cells(row, w, c.border), c.right);
        EXPECT_EQ(buf.front(), '.');
        EXPECT_EQ(buf.back(), '.');
    }
}

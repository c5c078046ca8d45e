// The regular hexagon, judged by its geometry: squeezing by sqrt(3)/2, blurring with the lattice
// hexagon and stretching back must turn one bright point into a hexagon with its vertices up and
// down, 2r wide between the vertical sides and 4r/sqrt(3) high between the vertices.
#include "Korvex/frame/reference/PipelineHarness.h"

using namespace kvxtest;

TEST(RegularHexagon, PointBecomesARegularHexagon) {
    struct Case {
        Set set;
        float radius;
        Edge edge;
    };
    const Case cases[] = {{Set::Mid32, 12, Edge::NONE},
                          {Set::Hig32, 17, Edge::NONE},
                          {Set::Mid32, 13, Edge::EXPAND},
                          {Set::Mid16, 15, Edge::REPEAT}};
    for (const Case& c : cases) {
        const int n = 81, centre = 40;
        const int depth = setDepth(c.set);
        const double top = depth == CV_16U ? 32768 : 1;
        cv::Mat in(n, n, CV_MAKETYPE(depth, 4), cv::Scalar(top, 0, 0, 0));  // opaque black
        if (depth == CV_16U) in.at<cv::Vec4w>(centre, centre) = cv::Vec4w(32768, 32768, 0, 0);
        else in.at<cv::Vec4f>(centre, centre) = cv::Vec4f(1, 1, 0, 0);
        Job j;
        j.set = c.set;
        j.polygon = Polygon::Hexagon;
        j.shape = KernelShape::HEXAGON;
        j.solid = true;
        j.radius = c.radius;
        j.edge = c.edge;
        SCOPED_TRACE(j.describe());
        const cv::Mat got = render(j, in);
        const int grow = c.edge == Edge::EXPAND ? (int)std::ceil(c.radius) : 0;

        // Light of channel 1 per output cell. A cell belongs to the hexagon where it carries at
        // least half the plateau (the resamplings smear the outline over a row at each end).
        cv::Mat v(got.rows, got.cols, CV_64F);
        double sum = 0, peak = 0;
        for (int y = 0; y < got.rows; ++y)
            for (int x = 0; x < got.cols; ++x) {
                v.at<double>(y, x) =
                    depth == CV_16U ? got.at<cv::Vec4w>(y, x)[1] / 32768.0 : got.at<cv::Vec4f>(y, x)[1];
                sum += v.at<double>(y, x);
                peak = std::max(peak, v.at<double>(y, x));
            }
        ASSERT_GT(peak, 0.0);
        const int cy = centre + grow, cx = centre + grow;
        int yTop = INT32_MAX, yBottom = INT32_MIN, xLeft = INT32_MAX, xRight = INT32_MIN;
        std::vector<int> rowWidth(got.rows, 0);
        for (int y = 0; y < got.rows; ++y)
            for (int x = 0; x < got.cols; ++x)
                if (v.at<double>(y, x) >= peak / 2) {
                    ++rowWidth[y];
                    if (x == cx) yTop = std::min(yTop, y), yBottom = std::max(yBottom, y);
                    if (y == cy) xLeft = std::min(xLeft, x), xRight = std::max(xRight, x);
                }
        const double r = c.radius;
        // The vertical sides sit at columns -r .. r of the point: 2r wide, centred.
        EXPECT_EQ(xRight - xLeft, 2 * r);
        EXPECT_EQ(xLeft + xRight, 2 * cx);
        // Vertex to vertex along the centre column: 4r / sqrt(3) within a pixel, centred.
        EXPECT_NEAR(yBottom - yTop, 4 * r / std::sqrt(3.0), 1.0);
        EXPECT_NEAR(yTop + yBottom, 2 * cy, 2.0);
        // Vertices up and down: narrow rows at the top and bottom, the full width in the middle.
        EXPECT_LE(rowWidth[yTop], 3);
        EXPECT_LE(rowWidth[yBottom], 3);
        EXPECT_EQ(rowWidth[cy], 2 * r + 1);
        // The resamplings keep the light: the squeeze's 1/256 weights shift it by well under 1%.
        EXPECT_NEAR(sum, 1.0, 0.01);
    }
}

// The test model itself: its polygons against the point deltas that define the kernels (expanded
// cell by cell along each line's direction) and the known lattice counts, its fractional-radius
// blend, and its frame model on frames whose blur is known without computing it.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "Korvex/frame/reference/FrameReference.h"

using kvxref::Polygon;

namespace {

// Point deltas of the four kernels, one list per line in the order box, L11, R11, L12, R12,
// L21, R21; each delta (row, col, sign).
struct Delta {
    int row, col, sign;
};
using DeltaLines = std::array<std::vector<Delta>, 7>;

DeltaLines kernelDeltas(Polygon p, int r) {
    DeltaLines d;
    auto add = [&](int line, std::initializer_list<Delta> list) {
        for (const Delta& x : list) d[line].push_back(x);
    };
    auto mirrored = [&](int from, int to) {
        for (const Delta& x : d[from]) d[to].push_back({x.row, -x.col, x.sign});
    };
    auto pixel = [&] { add(0, {{0, 0, 1}, {0, 1, -1}, {1, 0, -1}, {1, 1, 1}}); };
    switch (p) {
        case Polygon::Hexagon:
            add(1, {{1 - 2 * r, -1, 1}, {1 - r, -r - 1, -1}, {r + 2, r, -1}, {2 * r + 3, -1, 1}});
            add(2, {{-2 * r, 0, 1}, {1 - r, r + 1, -1}, {r + 2, -r, -1}, {2 * r + 2, 0, 1}});
            break;
        case Polygon::Octagon: {
            const int o = (int)((2 * r + 1) * 0.207106781 - 0.5);
            add(0, {{-r, -o, 1}, {-r, o + 1, -1}, {r + 1, -o, -1}, {r + 1, o + 1, 1}});
            add(1, {{-r, -o - 1, 1}, {-o, -r - 1, -1}, {o + 2, r, -1}, {r + 2, o, 1}});
            add(2, {{-r, o + 1, 1}, {-o, r + 1, -1}, {o + 2, -r, -1}, {r + 2, -o, 1}});
            break;
        }
        case Polygon::Gon12: {
            if (r == 0) {
                pixel();
                break;
            }
            const int a = (int)(r * 0.7673432491 - 1.2491465348 + 0.5), t = a / 3, s = a % 3, dd = r - a,
                      pp = r - t;
            add(0, {{-r, 1 - dd, 1}, {-r, dd, -1}, {r + 1, 1 - dd, -1}, {r + 1, dd, 1}});
            add(3, {{1 - r, -dd, 1}, {1 - r, -dd - 1, 1}, {r + 1, dd - 2, 1}, {r + 1, dd - 1, 1}});
            if (s == 0) add(3, {{1 - pp, -pp, -1}, {1 - pp, -pp - 1, -1}, {pp + 1, pp - 2, -1}, {pp + 1, pp - 1, -1}});
            if (s == 1) add(3, {{2 - pp, -pp - 1, -1}, {1 - pp, -pp, -1}, {pp + 1, pp - 2, -1}, {pp, pp - 1, -1}});
            if (s == 2) add(3, {{2 - pp, -pp, -1}, {2 - pp, -pp - 1, -1}, {pp, pp - 2, -1}, {pp, pp - 1, -1}});
            add(5, {{1 - dd - 2 * t, -pp, 1}, {3 - dd, -r - 1, -1}, {dd, r, -1}, {dd + 2 * t + 2, pp - 1, 1}});
            mirrored(3, 4);
            mirrored(5, 6);
            break;
        }
        case Polygon::Gon16: {
            if (r == 0) {
                pixel();
                break;
            }
            if (r == 1) {
                add(0, {{-1, 0, 1}, {-1, 1, -1}, {0, -1, 1}, {0, 0, -1}, {0, 1, 1}, {0, 2, -1},
                        {1, -1, -1}, {1, 0, 1}, {1, 1, -1}, {1, 2, 1}, {2, 0, -1}, {2, 1, 1}});
                break;
            }
            const int o = (int)(((1.0 + r) + r) * 0.207106781 - 0.5);
            double A = 0.235057, B = 2.483271;
            if (r <= 10) A = 0.234, B = 1.128;
            else if (r <= 43) A = 0.2976, B = 0.5653;
            else if (r <= 200) A = 0.233, B = 2.9506;
            const int q = (int)(0.5 + (A * r + B)), m = o - q + 2, u = o + m;
            add(0, {{-r, 1 - q, 1}, {-r, q, -1}, {r + 1, 1 - q, -1}, {r + 1, q, 1}});
            add(3, {{1 - r, -q, 1}, {1 - r, -q - 1, 1}, {m + 1 - r, -u - 2, -1}, {m + 1 - r, -u - 3, -1},
                    {r - m + 1, u, -1}, {r - m + 1, u + 1, -1}, {r + 1, q - 2, 1}, {r + 1, q - 1, 1}});
            add(1, {{m + 1 - r, -u - 2, 1}, {-u - 1, m - r, -1}, {u + 2, r - m, -1}, {r - m + 1, u + 1, 1}});
            add(5, {{-u - 1, m - r, 1}, {3 - q, -r - 1, -1}, {q, r, -1}, {u + 2, r - m, 1}});
            mirrored(3, 4);
            mirrored(1, 2);
            mirrored(5, 6);
            break;
        }
    }
    return d;
}

// Does a delta of `line` at (row, col) reach cell (y, x)?
bool reaches(int line, const Delta& d, int y, int x) {
    const int l = d.col - x, rr = x - d.col;
    switch (line) {
        case 0: return y >= d.row && x >= d.col;
        case 1: return l >= 0 && y >= d.row + l;
        case 2: return rr >= 0 && y >= d.row + rr;
        case 3: return l >= 0 && l % 2 == 0 && y >= d.row + l / 2;
        case 4: return rr >= 0 && rr % 2 == 0 && y >= d.row + rr / 2;
        case 5: return l >= 0 && y >= d.row + 2 * l;
        default: return rr >= 0 && y >= d.row + 2 * rr;
    }
}

const char* name(Polygon p) {
    switch (p) {
        case Polygon::Hexagon: return "hexagon";
        case Polygon::Octagon: return "octagon";
        case Polygon::Gon12: return "12-gon";
        default: return "16-gon";
    }
}

constexpr Polygon kPolygons[] = {Polygon::Hexagon, Polygon::Octagon, Polygon::Gon12, Polygon::Gon16};

}  // namespace

// Every cell of the expanded deltas, including a ring around the polygon, equals the model's
// indicator; radii span every formula range of the 16-gon.
TEST(FrameReferencePolygon, MatchesTheExpandedPointDeltas) {
    std::vector<int> radii;
    for (int r = 0; r <= 48; ++r) radii.push_back(r);
    for (int r : {63, 99, 150, 199, 200, 201, 202, 257}) radii.push_back(r);
    for (Polygon p : kPolygons) {
        for (int r : radii) {
            SCOPED_TRACE(std::string(name(p)) + " r=" + std::to_string(r));
            const DeltaLines d = kernelDeltas(p, r);
            const int yTop = kvxref::polygonTop(p, r) - 3, yBottom = kvxref::polygonBottom(p, r) + 3;
            int mismatches = 0;
            for (int y = yTop; y <= yBottom && mismatches < 3; ++y) {
                // Running sums along each line, row by row: a cell's value is the sum of the
                // deltas that reach it.
                for (int x = -r - 3; x <= r + 3; ++x) {
                    int v = 0;
                    for (int line = 0; line < 7; ++line)
                        for (const Delta& delta : d[line])
                            if (reaches(line, delta, y, x)) v += delta.sign;
                    const int expect = std::abs(x) <= kvxref::polygonHalfWidth(p, r, y) ? 1 : 0;
                    if (v != expect) {
                        ADD_FAILURE() << "cell (" << y << ", " << x << "): deltas give " << v;
                        ++mismatches;
                    }
                }
            }
        }
    }
}

TEST(FrameReferencePolygon, LatticeCounts) {
    struct Row {
        int r;
        long long hex, oct, g12, g16;
    };
    const Row table[] = {{0, 1, 1, 1, 1},          {1, 7, 9, 5, 5},          {2, 19, 21, 21, 21},
                         {3, 37, 37, 37, 37},      {4, 61, 69, 61, 61},      {5, 91, 97, 89, 89},
                         {10, 331, 357, 357, 333}, {11, 397, 445, 421, 421}, {20, 1261, 1369, 1341, 1345},
                         {43, 5677, 6269, 6029, 6101}, {44, 5941, 6517, 6289, 6349}};
    for (const Row& row : table) {
        SCOPED_TRACE("r=" + std::to_string(row.r));
        EXPECT_EQ(kvxref::latticeCount(Polygon::Hexagon, row.r), row.hex);
        EXPECT_EQ(kvxref::latticeCount(Polygon::Octagon, row.r), row.oct);
        EXPECT_EQ(kvxref::latticeCount(Polygon::Gon12, row.r), row.g12);
        EXPECT_EQ(kvxref::latticeCount(Polygon::Gon16, row.r), row.g16);
    }
}

// The blend of radii c and c - 1: its weight is 2^fracBits times the blended count, a radius in
// (0, 1) mixes the radius-1 polygon with the single pixel, and the hexagon's image rows sum two
// half rows each.
TEST(FrameReferencePolygon, FractionalRadiusBlend) {
    struct Case {
        Polygon p;
        float radius;
        int fracBits;
        double total;
    };
    const Case cases[] = {
        {Polygon::Octagon, 5.0f, 3, 8.0 * 97},
        {Polygon::Octagon, 4.75f, 2, 3.0 * 97 + 1.0 * 69},   // Y = 1 of 4
        {Polygon::Gon12, 4.1f, 3, 1.0 * 89 + 7.0 * 61},      // Y = trunc(0.9 * 8) = 7
        {Polygon::Gon16, 0.5f, 1, 1.0 * 5 + 1.0 * 1},
        {Polygon::Hexagon, 3.0f, 5, 32.0 * 2 * 37},
        {Polygon::Hexagon, 0.0f, 3, 8.0 * 2},
        {Polygon::Octagon, 0.0f, 5, 32.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(name(k.p)) + " radius=" + std::to_string(k.radius));
        const kvxref::BlendKernel b = kvxref::blendKernel(k.p, k.radius, k.fracBits);
        EXPECT_EQ(b.total, k.total);
        double sum = 0;
        for (const auto& s : b.spans) sum += s.weight * (2 * s.halfWidth + 1);
        EXPECT_EQ(sum, b.total);
    }
    // Hexagon radius 1 on image rows: the top row gets the single-cell vertex (half row -2) plus
    // three cells of half row -1, so its centre weighs 2 and its sides 1.
    const kvxref::BlendKernel h = kvxref::blendKernel(Polygon::Hexagon, 1.0f, 0);
    std::map<std::pair<int, int>, double> cell;
    for (const auto& s : h.spans)
        for (int x = -s.halfWidth; x <= s.halfWidth; ++x) cell[{s.dy, x}] += s.weight;
    const std::map<std::pair<int, int>, double> expect = {{{-1, -1}, 1}, {{-1, 0}, 2}, {{-1, 1}, 1}, {{0, -1}, 2},
                                                          {{0, 0}, 2},   {{0, 1}, 2},  {{1, -1}, 1}, {{1, 0}, 2},
                                                          {{1, 1}, 1}};
    EXPECT_EQ(cell, expect);
}

namespace {

cv::Mat randomFrame(int depth, int rows, int cols, unsigned seed) {
    std::mt19937 rng(seed);
    cv::Mat m(rows, cols, CV_MAKETYPE(depth, 4));
    const double top = depth == CV_8U ? 255 : depth == CV_16U ? 32768 : 1;
    std::uniform_real_distribution<double> u(0, 1);
    for (int y = 0; y < rows; ++y)
        for (int i = 0; i < cols * 4; ++i) {
            const double v = std::floor(u(rng) * top + 0.5);
            if (depth == CV_8U) m.ptr<uint8_t>(y)[i] = (uint8_t)v;
            else if (depth == CV_16U) m.ptr<uint16_t>(y)[i] = (uint16_t)v;
            else m.ptr<float>(y)[i] = (float)u(rng);
        }
    return m;
}

}  // namespace

// An opaque flat frame stays flat under every curve and every filled edge mode: the curves
// invert, and the border supplies the same colour.
TEST(FrameReferenceFrame, FlatOpaqueFrameIsUnchanged) {
    const GainType types[] = {GainType::NONE, GainType::GAMMA, GainType::EXP};
    const Edge edges[] = {Edge::REPEAT, Edge::TILE, Edge::MIRROR};
    for (int depth : {CV_8U, CV_16U, CV_32F}) {
        const double top = depth == CV_8U ? 255 : depth == CV_16U ? 32768 : 1;
        cv::Mat in(9, 11, CV_MAKETYPE(depth, 4), cv::Scalar(top, top * 0.2, top * 0.6, top * 0.9));
        for (GainType t : types)
            for (Edge e : edges)
                for (bool solid : {false, true}) {
                    kvxref::Settings s;
                    s.radius = 3.4f;
                    s.edge = e;
                    s.gainType = t;
                    s.gain = 2.5f;
                    s.outputSolid = solid;
                    const cv::Mat r = kvxref::referenceFrame(in, s);
                    cv::Mat want;
                    in.convertTo(want, CV_64F);
                    EXPECT_LT(cv::norm(r, want, cv::NORM_INF), 1e-9 * top)
                        << "depth " << depth << " gain type " << (int)t << " edge " << (int)e << " solid " << solid;
                }
    }
}

// Premultiplication: the colour of transparent pixels never bleeds into visible ones, and a
// pixel whose kernel sees only transparent pixels comes out NaN (8 and 16 bits), i.e. 0 after
// the conversion.
TEST(FrameReferenceFrame, TransparentColourDoesNotBleed) {
    cv::Mat in(8, 12, CV_8UC4, cv::Scalar(0, 0, 0, 0));
    in(cv::Rect(0, 0, 6, 8)).setTo(cv::Scalar(255, 40, 90, 200));  // opaque, channel 0 is alpha
    in(cv::Rect(6, 0, 6, 8)).setTo(cv::Scalar(0, 250, 250, 250));   // transparent, bright colour
    kvxref::Settings s;
    s.radius = 2.0f;
    s.edge = Edge::NONE;
    const cv::Mat r = kvxref::referenceFrame(in, s);
    for (int x = 0; x < 12; ++x) {
        const double* p = r.ptr<double>(4) + 4 * x;
        if (x <= 7) {  // within reach of the opaque half
            EXPECT_NEAR(p[1], 40, 1e-9);
            EXPECT_NEAR(p[3], 200, 1e-9);
        } else {
            EXPECT_TRUE(std::isnan(p[1]));
            EXPECT_EQ(p[0], 0);
        }
    }
    const cv::Mat pix = kvxref::toPixelType(r, CV_8U);
    EXPECT_EQ(pix.at<cv::Vec4b>(4, 10), cv::Vec4b(0, 0, 0, 0));
}

// A single point spreads into the polygon with equal weights; with EXPAND the output grows by the
// rounded-up radius and keeps all of the light.
TEST(FrameReferenceFrame, PointSpreadsIntoThePolygon) {
    cv::Mat in(15, 15, CV_32FC4, cv::Scalar(0, 0, 0, 0));
    in.at<cv::Vec4f>(7, 7) = cv::Vec4f(1, 1, 1, 1);
    kvxref::Settings s;
    s.radius = 5.0f;
    s.edge = Edge::EXPAND;
    s.outputSolid = true;
    s.polygon = Polygon::Octagon;
    const cv::Mat r = kvxref::referenceFrame(in, s);
    ASSERT_EQ(r.rows, 25);
    ASSERT_EQ(r.cols, 25);
    double sum = 0;
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 25; ++x) {
            const double v = r.at<cv::Vec4d>(y, x)[1];
            const bool inside = std::abs(x - 12) <= kvxref::polygonHalfWidth(Polygon::Octagon, 5, y - 12);
            EXPECT_NEAR(v, inside ? 1.0 / 97 : 0.0, 1e-12) << y << "," << x;
            sum += v;
        }
    EXPECT_NEAR(sum, 1.0, 1e-12);
}

// The filled modes against explicit borders: each equals the blur of the frame padded by
// OpenCV's border of the same meaning, cut back to the frame.
TEST(FrameReferenceFrame, FilledEdgesMatchOpenCVBorders) {
    const cv::Mat in = randomFrame(CV_32F, 7, 9, 3);
    const struct {
        Edge edge;
        int cvBorder;
    } cases[] = {{Edge::REPEAT, cv::BORDER_REPLICATE}, {Edge::TILE, cv::BORDER_WRAP}, {Edge::MIRROR, cv::BORDER_REFLECT_101}};
    for (const auto& k : cases) {
        kvxref::Settings s;
        s.radius = 4.0f;
        s.edge = k.edge;
        s.outputSolid = true;
        s.polygon = Polygon::Gon16;
        const cv::Mat r = kvxref::referenceFrame(in, s);
        cv::Mat padded;
        cv::copyMakeBorder(in, padded, 4, 4, 4, 4, k.cvBorder);
        s.edge = Edge::NONE;
        const cv::Mat rp = kvxref::referenceFrame(padded, s);
        EXPECT_LT(cv::norm(r, rp(cv::Rect(4, 4, 9, 7)), cv::NORM_INF), 1e-12) << (int)k.edge;
    }
}

#pragma once
// Independent model of the frame blur for the tests: double precision throughout, written from
// the polygon shapes, the gain curves and the compositing rules, sharing no code with the
// library. It sums every kernel row with prefix sums, so only cells inside the (bordered) image
// cost anything and even radii of thousands of pixels stay cheap on small frames.
#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "Korvex/base/BlurEnums.h"

namespace kvxref {

// Kernel6gonNeo's lattice hexagon, Kernel8gonNeo, Kernel12gonNeo, Kernel16gonNeo.
enum class Polygon { Hexagon, Octagon, Gon12, Gon16 };

// Half width w of row y of the polygon of radius r (the row covers |x| <= w), or -1 where the
// row is empty. The hexagon counts y in half rows. Each shape is the intersection of the
// half-planes of its edges:
//   hexagon   |x| <= r, -2r + |x| <= y <= 2r + 1 - |x|          (vertices up and down)
//   octagon   |x|, |y| <= r, |x| + |y| <= r + o + 1             (45-degree corners)
//   12-gon    |x|, |y| <= r, |x| <= d - 1 + 2(r - |y|), |y| <= d - 1 + 2(r - |x|)
//   16-gon    as the 12-gon with q for d, and the octagon's |x| + |y| <= r + o + 1
inline int polygonHalfWidth(Polygon p, int r, int y) {
    if (r < 0) return -1;
    const int ay = std::abs(y);
    if (p == Polygon::Hexagon) {
        const int w = std::min({r, y + 2 * r, 2 * r + 1 - y});
        return w < 0 ? -1 : w;
    }
    if (ay > r) return -1;
    int w = r;
    if (p == Polygon::Octagon || (p == Polygon::Gon16 && r >= 2)) {
        const int o = (int)((2 * r + 1) * 0.207106781 - 0.5);
        w = std::min(w, r + o + 1 - ay);
    }
    int e = -1;  // the edge constant of the two-column slopes
    if (p == Polygon::Gon12 && r >= 1) e = r - (int)(r * 0.7673432491 - 1.2491465348 + 0.5);
    if (p == Polygon::Gon16 && r >= 2) {
        double A = 0.235057, B = 2.483271;
        if (r <= 10) A = 0.234, B = 1.128;
        else if (r <= 43) A = 0.2976, B = 0.5653;
        else if (r <= 200) A = 0.233, B = 2.9506;
        e = (int)(0.5 + (A * r + B));
    }
    if (p == Polygon::Gon16 && r == 1) w = 1 - ay;  // the five-point plus
    if (e >= 0) {
        w = std::min(w, e - 1 + 2 * (r - ay));
        // |y| <= e - 1 + 2(r - |x|)  <=>  |x| <= r - ceil((|y| - e + 1) / 2)
        const int over = ay - e + 1;
        if (over > 0) w = std::min(w, r - (over + 1) / 2);
    }
    return w;
}

// Vertical extent of the polygon: rows -reach .. reach (hexagon: half rows -2r .. 2r + 1).
inline int polygonTop(Polygon p, int r) { return p == Polygon::Hexagon ? -2 * r : -r; }
inline int polygonBottom(Polygon p, int r) { return p == Polygon::Hexagon ? 2 * r + 1 : r; }

// Number of lattice points (the hexagon: half of its half-row cells, as only even half rows
// carry image rows).
inline long long latticeCount(Polygon p, int r) {
    long long n = 0;
    for (int y = polygonTop(p, r); y <= polygonBottom(p, r); ++y) n += polygonHalfWidth(p, r, y) * 2 + 1;
    return p == Polygon::Hexagon ? n / 2 : n;
}

// One row of a kernel on image rows: cells |x| <= halfWidth at row offset dy get `weight`
// (several entries of one dy add up).
struct KernelSpan {
    int dy;
    int halfWidth;
    double weight;
};
struct BlendKernel {
    std::vector<KernelSpan> spans;  // ordered by dy
    double total = 0;  // sum of all cell weights
};

// The polygon of a fractional radius: radius c = ceil(radius) with weight 2^fracBits - Y and
// radius c - 1 with weight Y, Y = trunc((c - radius) * 2^fracBits) formed in single precision.
// The hexagon's image row dy covers its half rows 2dy and 2dy + 1.
inline BlendKernel blendKernel(Polygon p, float radius, int fracBits) {
    const int c = (int)((double)std::ceil(radius) + 0.125);
    const float one = (float)(1 << fracBits);
    const long long Y = (long long)(((float)c - radius) * one);
    BlendKernel k;
    const struct {
        int r;
        double w;
    } parts[2] = {{c, (double)(one - (float)Y)}, {c - 1, (double)Y}};
    for (const auto& part : parts) {
        if (part.w == 0 || part.r < 0) continue;
        for (int y = polygonTop(p, part.r); y <= polygonBottom(p, part.r); ++y) {
            const int w = polygonHalfWidth(p, part.r, y);
            if (w < 0) continue;
            const int dy = p == Polygon::Hexagon ? (y >= 0 ? y / 2 : -((-y + 1) / 2)) : y;  // floor(y / 2)
            k.spans.push_back({dy, w, part.w});
            k.total += part.w * (2 * w + 1);
        }
    }
    std::stable_sort(k.spans.begin(), k.spans.end(),
                     [](const KernelSpan& a, const KernelSpan& b) { return a.dy < b.dy; });
    return k;
}

struct Settings {
    float radius = 0;
    Edge edge = Edge::NONE;
    GainType gainType = GainType::NONE;
    float gain = 1;
    Polygon polygon = Polygon::Octagon;
    int fracBits = 3;
    bool outputSolid = false;
    int mode = 0;  // index of the alpha channel
};

namespace detail {

// Source index of bordered position i (may lie outside [0, n)) for the filled edge modes.
inline int wrapIndex(int i, int n) { return ((i % n) + n) % n; }
inline int mirrorIndex(int i, int n) {  // reflect-101, period 2n - 2
    if (n == 1) return 0;
    const int t = 2 * n - 2;
    int k = wrapIndex(i, t);
    return k < n ? k : t - k;
}

struct Curve {
    GainType type;
    double g;
    bool floatInput;
    double E, K;
    Curve(GainType t, double gain, bool isFloat) : type(t), g(gain), floatInput(isFloat) {
        E = std::exp(g);
        K = 0.5 * g * E;
    }
    // Forward curve of a normalised colour value.
    double forward(double x) const {
        switch (type) {
            case GainType::NONE: return x;
            case GainType::GAMMA: return std::pow(x, g);
            default:
                // Float colours above white continue the exponential with a parabola of equal
                // value and slope at 1.
                if (floatInput && x > 1) return K * x * x + (E - 1 - K);
                return std::expm1(g * x);
        }
    }
    double inverse(double u) const {
        switch (type) {
            case GainType::NONE: return u;
            case GainType::GAMMA: return std::pow(u, 1 / g);
            default:
                if (floatInput && u > E - 1) return std::sqrt((u - (E - 1 - K)) / K);
                return std::log1p(u) / g;
        }
    }
};

}  // namespace detail

// The blurred frame in pixel scale, before the conversion to the pixel type: CV_64FC4 in the
// channel order of `in` (8-bit, 16-bit or float, four channels). Transparent pixels of the 8-bit
// and 16-bit paths come out as NaN, exactly where the division by a zero alpha leaves no colour.
// A glow whose gain has no effect returns the input itself.
inline cv::Mat referenceFrame(const cv::Mat& in, Settings s) {
    CV_Assert(in.channels() == 4);
    const int depth = in.depth();
    const bool isFloat = depth == CV_32F;
    const double maxVal = depth == CV_8U ? 255.0 : depth == CV_16U ? 32768.0 : 1.0;
    const double eps = std::ldexp(1.0, -17);

    // Gains that change nothing, or that the curves cannot take.
    if (s.gainType == GainType::GLOW && s.gain <= (float)eps) {
        cv::Mat out;
        in.convertTo(out, CV_64F);
        return out;
    }
    if (s.gainType == GainType::GAMMA && s.gain < 0.0625f) s.gain = 0.0625f;
    if (s.gainType == GainType::GLOW_SHINE_ONLY && s.gain < (float)eps) s.gain = (float)eps;
    if (s.gainType == GainType::EXP && s.gain < (float)eps) s.gainType = GainType::NONE;
    if (s.gainType == GainType::GAMMA && std::fabs(s.gain - 1.0f) < (float)eps) s.gainType = GainType::NONE;
    const detail::Curve curve(s.gainType, s.gain, isFloat);

    const int rows = in.rows, cols = in.cols, mode = s.mode;
    const int c = (int)((double)std::ceil(s.radius) + 0.125);
    const bool filled = s.edge == Edge::REPEAT || s.edge == Edge::TILE || s.edge == Edge::MIRROR;
    const bool expand = s.edge == Edge::EXPAND;
    const int m = filled ? c : 0, e = expand ? c : 0;
    const int pr = rows + 2 * m, pc = cols + 2 * m;
    const int outRows = rows + 2 * e, outCols = cols + 2 * e;

    auto sample = [&](int y, int x, int ch) -> double {
        switch (depth) {
            case CV_8U: return in.ptr<uint8_t>(y)[x * 4 + ch];
            case CV_16U: return in.ptr<uint16_t>(y)[x * 4 + ch];
            default: return in.ptr<float>(y)[x * 4 + ch];
        }
    };
    auto sourceIndex = [&](int i, int n, bool isRow) {
        if (s.edge == Edge::REPEAT) return std::min(std::max(i, 0), n - 1);
        if (s.edge == Edge::TILE) return detail::wrapIndex(i, n);
        // Mirror: a one-column plane wraps both ways, a one-row plane repeats its row.
        if (cols < 2) return detail::wrapIndex(i, n);
        if (isRow && rows == 1) return 0;
        return detail::mirrorIndex(i, n);
    };

    // Working planes (bordered) and their row prefix sums: premultiplied curve values, alpha.
    std::vector<std::vector<double>> prefix(4, std::vector<double>((size_t)pr * (pc + 1), 0.0));
    for (int by = 0; by < pr; ++by) {
        const int sy = m ? sourceIndex(by - m, rows, true) : by;
        for (int bx = 0; bx < pc; ++bx) {
            const int sx = m ? sourceIndex(bx - m, cols, false) : bx;
            const double alpha = sample(sy, sx, mode) / maxVal;
            for (int ch = 0; ch < 4; ++ch) {
                double v;
                if (ch == mode) {
                    v = alpha;
                } else {
                    double x = sample(sy, sx, ch);
                    // Above the host's white saturates before the blur, except in a solid frame
                    // without a curve, which keeps the value and clamps the blurred result.
                    if (depth == CV_16U && !(s.outputSolid && s.gainType == GainType::NONE)) x = std::min(x, 32768.0);
                    v = curve.forward(x / maxVal);
                    if (!s.outputSolid) v *= alpha;
                }
                double* p = &prefix[ch][(size_t)by * (pc + 1)];
                p[bx + 1] = p[bx] + v;
            }
        }
    }

    const BlendKernel k = blendKernel(s.polygon, s.radius, s.fracBits);
    auto blurAt = [&](int ch, int cy, int cx) {  // centre in bordered-plane coordinates
        // Only the kernel rows that land on the plane: cy - (pr - 1) <= dy <= cy.
        auto first = std::lower_bound(k.spans.begin(), k.spans.end(), cy - (pr - 1),
                                      [](const KernelSpan& sp, int dy) { return sp.dy < dy; });
        double sum = 0;
        for (auto it = first; it != k.spans.end() && it->dy <= cy; ++it) {
            const KernelSpan& sp = *it;
            const int y = cy - sp.dy;
            const int x0 = std::max(cx - sp.halfWidth, 0), x1 = std::min(cx + sp.halfWidth, pc - 1);
            if (x0 > x1) continue;
            const double* p = &prefix[ch][(size_t)y * (pc + 1)];
            sum += sp.weight * (p[x1 + 1] - p[x0]);
        }
        return sum / k.total;
    };

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double alphaEps = std::ldexp(1.0, -18);  // float paths: at or below this is transparent
    const double clampTop = depth == CV_16U ? 32768.0 : std::numeric_limits<double>::infinity();
    auto clampHi = [&](double v) { return v > clampTop ? clampTop : v; };  // keeps NaN
    cv::Mat out(outRows, outCols, CV_64FC4);
    for (int o = 0; o < outRows; ++o) {
        for (int j = 0; j < outCols; ++j) {
            const int cy = expand ? o - c : o + m, cx = expand ? j - c : j + m;
            double* px = out.ptr<double>(o) + 4 * j;
            const double B = blurAt(mode, cy, cx);  // blurred alpha, 0..1
            // The unblurred source under this output pixel (glow), zero outside the layer.
            const int sy = o - e, sx = j - e;
            const bool inside = sy >= 0 && sy < rows && sx >= 0 && sx < cols;
            const double A = inside ? sample(sy, sx, mode) / maxVal : 0.0;
            const bool opaqueOk = isFloat ? (B == B && B > alphaEps) : true;
            double alphaOut = s.outputSolid && !isFloat ? maxVal : B * maxVal;
            double F = 0;
            if (s.gainType == GainType::GLOW) {
                F = A + B - A * B;
                if (!s.outputSolid) alphaOut = F * maxVal;
            }
            for (int ch = 0; ch < 4; ++ch) {
                if (ch == mode) continue;
                const double bc = blurAt(ch, cy, cx);  // blurred (premultiplied) curve value
                const double src = inside ? sample(sy, sx, ch) : 0.0;
                double v;
                if (!s.outputSolid) {
                    const double u = isFloat ? bc / B : (B == 0 ? nan : bc / B);
                    switch (s.gainType) {
                        case GainType::GLOW:
                            if (isFloat) v = F > alphaEps ? (B / F) * bc + (A / F) * src : bc;
                            else v = F == 0 ? nan : (B / F) * bc * maxVal + (A / F) * src;
                            break;
                        case GainType::GLOW_SHINE_ONLY:
                            v = isFloat ? (B > alphaEps ? u : bc) : u * maxVal;
                            break;
                        default:
                            v = isFloat ? (opaqueOk ? curve.inverse(u) : bc) : curve.inverse(u) * maxVal;
                    }
                } else {
                    switch (s.gainType) {
                        case GainType::GLOW: v = bc * maxVal + src; break;
                        case GainType::GLOW_SHINE_ONLY: v = bc * maxVal; break;
                        case GainType::NONE: v = bc * maxVal; break;
                        default: v = isFloat ? (opaqueOk ? curve.inverse(bc) : bc) : curve.inverse(bc) * maxVal;
                    }
                }
                px[ch] = clampHi(v);
            }
            px[mode] = alphaOut;
        }
    }
    return out;
}

// The reference in the pixel type of `depth`: nearest integer with saturation for 8 and 16
// bits (NaN, a transparent pixel, becomes 0), a plain float otherwise.
inline cv::Mat toPixelType(const cv::Mat& ref, int depth) {
    cv::Mat out(ref.rows, ref.cols, CV_MAKETYPE(depth, 4));
    const double top = depth == CV_8U ? 255.0 : 65535.0;
    for (int y = 0; y < ref.rows; ++y) {
        const double* r = ref.ptr<double>(y);
        for (int i = 0; i < ref.cols * 4; ++i) {
            double v = r[i];
            if (depth == CV_32F) {
                out.ptr<float>(y)[i] = (float)v;
                continue;
            }
            v = v != v ? 0.0 : std::min(std::max(std::nearbyint(v), 0.0), top);
            if (depth == CV_8U) out.ptr<uint8_t>(y)[i] = (uint8_t)v;
            else out.ptr<uint16_t>(y)[i] = (uint16_t)v;
        }
    }
    return out;
}

}  // namespace kvxref

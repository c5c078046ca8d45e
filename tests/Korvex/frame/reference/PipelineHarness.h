#pragma once
// Test harness around blurSoA: picks the compiled variant from runtime settings, renders into
// an output buffer with guard bytes, makes random frames, and compares a frame with the model.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>

#include "Korvex/frame/blurMain.h"
#include "Korvex/frame/reference/FrameReference.h"

namespace kvxtest {

using kvxref::Polygon;

enum class Set { Low8, Mid8, Hig8, Low16, Mid16, Hig16, Low32, Mid32, Hig32 };
constexpr Set kAllSets[] = {Set::Low8, Set::Mid8, Set::Hig8, Set::Low16, Set::Mid16,
                            Set::Hig16, Set::Low32, Set::Mid32, Set::Hig32};

inline const char* setName(Set s) {
    static const char* names[] = {"Low8", "Mid8", "Hig8", "Low16", "Mid16", "Hig16", "Low32", "Mid32", "Hig32"};
    return names[(int)s];
}
inline int setDepth(Set s) { return (int)s < 3 ? CV_8U : (int)s < 6 ? CV_16U : CV_32F; }
inline int setFracBits(Set s) {
    static const int bits[] = {2, 3, 5, 1, 3, 5, 3, 3, 5};
    return bits[(int)s];
}
inline const char* polygonName(Polygon p) {
    static const char* names[] = {"hexagon", "octagon", "12-gon", "16-gon"};
    return names[(int)p];
}
inline KernelShape latticeShape(Polygon p) {  // the shape that blurs with this lattice polygon
    static const KernelShape shapes[] = {KernelShape::LATTICE_HEXAGON, KernelShape::OCTAGON, KernelShape::GON12,
                                         KernelShape::GON16};
    return shapes[(int)p];
}

using BlurFn = cv::Mat (*)(const cv::Mat&, float, Edge, GainType, float, KernelShape, Procision, ThreadBufferArray&,
                           void*, int, int, int);

namespace detail {
template <class S, int MAXV, class PIX, int MODE, bool SOLID>
BlurFn byKernel(Polygon p) {
    switch (p) {
        case Polygon::Hexagon: return &blurSoA<1, S, MAXV, PIX, MODE, SOLID, Kernel6gonNeo>;
        case Polygon::Octagon: return &blurSoA<1, S, MAXV, PIX, MODE, SOLID, Kernel8gonNeo>;
        case Polygon::Gon12: return &blurSoA<1, S, MAXV, PIX, MODE, SOLID, Kernel12gonNeo>;
        default: return &blurSoA<1, S, MAXV, PIX, MODE, SOLID, Kernel16gonNeo>;
    }
}
template <class S, int MAXV, class PIX>
BlurFn bySettings(Polygon p, int mode, bool solid) {
    if (mode == 0) return solid ? byKernel<S, MAXV, PIX, 0, true>(p) : byKernel<S, MAXV, PIX, 0, false>(p);
    return solid ? byKernel<S, MAXV, PIX, 3, true>(p) : byKernel<S, MAXV, PIX, 3, false>(p);
}
}  // namespace detail

inline BlurFn pipeline(Set s, Polygon p, int mode, bool solid) {
    using namespace detail;
    switch (s) {
        case Set::Low8: return bySettings<ChannelInstSetLow8<1>, 255, unsigned char>(p, mode, solid);
        case Set::Mid8: return bySettings<ChannelInstSetMid8<1>, 255, unsigned char>(p, mode, solid);
        case Set::Hig8: return bySettings<ChannelInstSetHig8<1>, 255, unsigned char>(p, mode, solid);
        case Set::Low16: return bySettings<ChannelInstSetLow16<1>, 32768, unsigned short>(p, mode, solid);
        case Set::Mid16: return bySettings<ChannelInstSetMid16<1>, 32768, unsigned short>(p, mode, solid);
        case Set::Hig16: return bySettings<ChannelInstSetHig16<1>, 32768, unsigned short>(p, mode, solid);
        case Set::Low32: return bySettings<ChannelInstSetLow32<1>, 1, float>(p, mode, solid);
        case Set::Mid32: return bySettings<ChannelInstSetMid32<1>, 1, float>(p, mode, solid);
        default: return bySettings<ChannelInstSetHig32<1>, 1, float>(p, mode, solid);
    }
}

// One blur of a frame with every setting spelled out.
struct Job {
    Set set = Set::Mid8;
    Polygon polygon = Polygon::Octagon;
    KernelShape shape = KernelShape::OCTAGON;
    int mode = 0;
    bool solid = false;
    float radius = 3;
    Edge edge = Edge::NONE;
    GainType gainType = GainType::NONE;
    float gain = 1;
    int threads = 4;
    int slot = 0;

    std::string describe() const {
        std::ostringstream o;
        o << setName(set) << " " << polygonName(polygon) << " shape " << (int)shape << " MODE " << mode
          << (solid ? " solid" : "") << " radius " << radius << " edge " << (int)edge << " gain type "
          << (int)gainType << " gain " << gain << " threads " << threads;
        return o.str();
    }
    kvxref::Settings model() const {
        kvxref::Settings s;
        s.radius = radius;
        s.edge = edge;
        s.gainType = gainType;
        s.gain = gain;
        s.polygon = polygon;
        s.fracBits = setFracBits(set);
        s.outputSolid = solid;
        s.mode = mode;
        return s;
    }
};

inline ThreadBufferArray& sharedBuffers() {
    static ThreadBufferArray buffers;
    return buffers;
}

constexpr int kGuardBytes = 64;
constexpr unsigned char kGuard = 0xA5;

// Renders `in` into a buffer of its own whose rows carry guard bytes past the pixels; fails the
// test if a guard byte changed. Returns the pixels (a view into the buffer).
inline cv::Mat render(const Job& j, const cv::Mat& in) {
    const int grow = j.edge == Edge::EXPAND ? kvx::frameIntRadius(j.radius) : 0;
    const int rows = in.rows + 2 * grow, cols = in.cols + 2 * grow;
    const int rowBytes = cols * (int)in.elemSize();
    cv::Mat buf(rows, rowBytes + kGuardBytes, CV_8U, cv::Scalar(kGuard));
    pipeline(j.set, j.polygon, j.mode, j.solid)(in, j.radius, j.edge, j.gainType, j.gain, j.shape, Procision::MID,
                                                sharedBuffers(), buf.data, (int)buf.step, j.threads, j.slot);
    for (int y = 0; y < rows; ++y)
        for (int i = rowBytes; i < rowBytes + kGuardBytes; ++i)
            if (buf.ptr(y)[i] != kGuard) {
                ADD_FAILURE() << "byte " << i << " of row " << y << " written past the pixels: " << j.describe();
                return cv::Mat(rows, cols, in.type(), buf.data, buf.step).clone();
            }
    return cv::Mat(rows, cols, in.type(), buf.data, buf.step).clone();
}

// Random colours; alpha a mix of transparent, opaque and partial (from alphaFloor up), 16-bit
// colours now and then above the host's white (32768), float colours now and then above 1.
inline cv::Mat randomFrame(int depth, int rows, int cols, unsigned seed, double alphaFloor = 0.5) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    cv::Mat m(rows, cols, CV_MAKETYPE(depth, 4));
    const double top = depth == CV_8U ? 255 : depth == CV_16U ? 32768 : 1;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            for (int ch = 0; ch < 4; ++ch) {
                double v = u(rng);
                if (ch == 0 || ch == 3) {  // either may be the alpha channel
                    const double pick = u(rng);
                    v = pick < 0.2 ? 0.0 : pick < 0.45 ? 1.0 : alphaFloor + (1 - alphaFloor) * v;
                } else if (u(rng) < 0.05) {
                    v = depth == CV_16U ? 1.0 + 0.5 * v : depth == CV_32F ? 1.0 + 0.15 * v : 1.0;
                }
                if (depth == CV_8U) m.ptr<uint8_t>(y)[4 * x + ch] = (uint8_t)std::lround(v * top);
                else if (depth == CV_16U) m.ptr<uint16_t>(y)[4 * x + ch] = (uint16_t)std::min(std::lround(v * top), 65535L);
                else m.ptr<float>(y)[4 * x + ch] = (float)v;
            }
    return m;
}

// Largest difference of a rendered frame from the model, per channel kind, and where it is.
struct Diff {
    double worst = 0;
    int y = -1, x = -1, ch = -1;
    double got = 0, want = 0;
};

// Integer frames against the rounded model; float frames by |got - want| / max(1, |want|).
// With `allowed`, the result is the largest |got - want| / allowed(want): 1 or below passes.
inline Diff compare(const cv::Mat& got, const cv::Mat& model, std::function<double(double)> allowed = nullptr) {
    Diff d;
    const int depth = got.depth();
    const cv::Mat want = kvxref::toPixelType(model, depth);
    for (int y = 0; y < got.rows; ++y)
        for (int i = 0; i < got.cols * 4; ++i) {
            double g, w;
            if (depth == CV_8U) g = got.ptr<uint8_t>(y)[i], w = want.ptr<uint8_t>(y)[i];
            else if (depth == CV_16U) g = got.ptr<uint16_t>(y)[i], w = want.ptr<uint16_t>(y)[i];
            else g = got.ptr<float>(y)[i], w = model.ptr<double>(y)[i];
            double e = std::fabs(g - w);
            if (allowed) e = g != g ? INFINITY : e / allowed(model.ptr<double>(y)[i]);
            else if (depth == CV_32F) e = g != g ? INFINITY : e / std::max(1.0, std::fabs(w));
            if (e > d.worst) d = {e, y, i / 4, i % 4, g, w};
        }
    return d;
}

inline std::string describe(const Diff& d) {
    std::ostringstream o;
    o << "worst " << d.worst << " at (" << d.y << ", " << d.x << ") channel " << d.ch << ": got " << d.got
      << ", model " << d.want;
    return o.str();
}

}  // namespace kvxtest

#pragma once
// Frame blur pipeline: blurSoA blurs one four-channel frame as four planes on a team of threads.
//
// Exposed for callers and tests:
//   blurSoA<1, Set<1>, MAX_VAL, PIX, MODE, outputSolid, Kernel>(...)   the pipeline (this file);
//       144 instantiations (9 channel sets x MODE 0/3 x outputSolid x 4 kernels), compiled in
//       Korvex/blurMain_<Set>.cpp.
//   kvx::frameBand(t, n, rows)            row band [first, second) of thread t in a team of n
//   kvx::frameGain(type, gain)            gain pre-checks and the effective GainType
//   kvx::frameGeometry(...)               margins, plane sizes, strides and the vector-4 layout
//   kvx::mid8ColourNeedsWideLines(c)      when the ChannelInstSetMid8 colour planes blur with
//                                         64-bit line sums (rounded-up radius c >= 2048)
//   (Korvex/blurMainGeometry.h), and the parallel body kvx::blurSoABody (Korvex/blurMainBody.h).
//
// A failure inside the parallel region (std::bad_alloc from a plane's scratch or the stretch
// table) skips the rest of the frame on every thread and is rethrown to the caller unchanged;
// the output buffer is written only in the last phase, so a failed frame leaves it untouched.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <shared_mutex>
#include <type_traits>

#include <opencv2/core.hpp>

#include "Korvex/pixel/BitBudget.h"
#include "Korvex/base/BlurEnums.h"
#include "Korvex/pixel/BlurUtlGain.h"
#include "Korvex/pixel/BlurUtlHexagon.h"
#include "Korvex/pixel/ChannelInstSet.h"
#include "Korvex/base/DepthOf.h"
#include "Korvex/base/IsaNamespace.h"
#include "Korvex/base/KvAssert.h"
#include "Korvex/plane/PolygonKernels.h"
#include "Korvex/base/ScratchVector.h"
#include "Korvex/frame/blurMainBody.h"
#include "Korvex/frame/blurMainFrame.h"
#include "Korvex/frame/blurMainGeometry.h"

namespace kvx {
KVX_ISA_BEGIN
// Gain table storage of render slot `slot`, at least `bytes` long, kept across frames (a 16-bit
// table of floats is 256 KB, too much for a host thread's stack). The caller holds the slot.
void* frameGainTable(int slot, std::size_t bytes);
KVX_ISA_END
}  // namespace kvx

KVX_ISA_BEGIN

template <int simdWidth, class ChannelInstSet, int MAX_VAL, class PIX, int MODE, bool outputSolid, class Kernel>
cv::Mat blurSoA(const cv::Mat& in, float radius, Edge edge, GainType gainType, float gain, KernelShape shape,
                Procision procision, ThreadBufferArray& buffers, void* retPtr, int retPtrSrep, int useThreads,
                int slot) {
    using CS = ChannelInstSet;
    using ColT = typename CS::Col::Storage::Real;
    using AlpT = typename CS::Alp::Storage::Real;
    static_assert(std::is_same_v<PIX, typename CS::PIX> && MAX_VAL == CS::MAX_VAL, "pixel type of another set");
    static_assert(MODE == 0 || MODE == 3, "alpha is the first or the last channel");
    (void)procision;  // the channel set already reflects it

    KVX_ASSERT(in.channels() == 4);
    KVX_ASSERT(MAX_VAL != 255 || in.depth() == CV_8U);
    KVX_ASSERT(MAX_VAL != 32768 || in.depth() == CV_16U);
    KVX_ASSERT(MAX_VAL != 1 || in.depth() == CV_32F);
    KVX_ASSERT(retPtr == nullptr || retPtrSrep > 0);
    KVX_ASSERT(useThreads >= 4);
    // Both end up in integer conversions (radius, margins, gain table) that NaN or infinity
    // would make undefined.
    KVX_ASSERT(std::isfinite(radius) && radius >= 0.0f);
    KVX_ASSERT(std::isfinite(gain));

    const kvx::FrameGain fg = kvx::frameGain(gainType, gain);
    if (fg.returnsInput) return in;

    // One stretch table per pipeline variant, shared by its renders; grown under the exclusive
    // side of the lock, read under the shared side.
    static RegularCorrectionTable RegularCorrection_buf;
    static std::shared_timed_mutex RegularCorrection_bufMutex;

    const bool scratchOutput = retPtr == nullptr;
    const bool isGlow = kvx::isGlowType(fg.type);
    const kvx::FrameGeometry geo =
        kvx::frameGeometry(in.rows, in.cols, radius, edge, isGlow, CS::planeElemBytes, CS::hasPixPlanes,
                           static_cast<int>(sizeof(PIX)), scratchOutput, retPtrSrep);

    // Before any allocation: a budget that stops the frame must not wait for gigabytes of planes.
    const BitBudgets budgets = computeBitBudgets<CS, Kernel>(radius);

    // An output without pixels has nothing to blur into, and its planes may have no memory at
    // all: no phase may run on their null pointers.
    if (geo.outRows == 0 || geo.outCols == 0) return cv::Mat(geo.outRows, geo.outCols, in.type());

    SlotBuffers& slotBuffers = buffers[slot];
    ScratchVector& frameVec = slotBuffers[4];
    resizeScratch(frameVec, static_cast<std::size_t>(geo.totalBytes(scratchOutput)));
    unsigned char* const base = frameVec.data();

    cv::Mat out;
    kvx::FrameBlur<CS> f(in, out, slotBuffers, RegularCorrection_buf, RegularCorrection_bufMutex);
    f.radius = radius;
    f.edge = edge;
    f.shape = shape;
    f.gainType = fg.type;
    f.gain = fg.gain;
    f.isGlow = isGlow;
    f.geo = geo;

    const std::size_t planeStride = static_cast<std::size_t>(geo.planeStride);
    const std::ptrdiff_t inset = static_cast<std::ptrdiff_t>(geo.borderMargin) * geo.planeStride;
    for (int k = 0; k < 4; ++k) {
        unsigned char* block = base + k * geo.blockBytes();
        const int depth = k == MODE ? getDepthFromType<AlpT>() : getDepthFromType<ColT>();
        f.planes[k] = cv::Mat(geo.planeRows, geo.planeCols, CV_MAKETYPE(depth, 1), block, planeStride);
        if (k == MODE)
            f.alphaPtr = reinterpret_cast<AlpT*>(block + inset) + geo.borderMargin;
        else
            f.colourPtrs[k < MODE ? k : k - 1] = reinterpret_cast<ColT*>(block + inset) + geo.borderMargin;
        if constexpr (CS::hasPixPlanes)
            f.pixPtrs[k] = reinterpret_cast<PIX*>(block + geo.planeBytes);
        else
            f.pixPtrs[k] = reinterpret_cast<PIX*>(block + inset) + geo.borderMargin;
    }
    out = cv::Mat(geo.outRows, geo.outCols, in.type(), scratchOutput ? base + geo.outOffset() : retPtr,
                  static_cast<std::size_t>(geo.outStride));

    f.CDataBits = budgets.CDataBits;
    f.ADataBits = budgets.ADataBits;

    f.lutScale = 1.0;
    if constexpr (CS::hasLut) {
        using TableT = std::conditional_t<outputSolid, typename CS::LutSolid, typename CS::LutNonSolid>;
        constexpr std::size_t entries = MAX_VAL == 255 ? 256 : 65536;
        TableT* table = static_cast<TableT*>(kvx::frameGainTable(slot, entries * sizeof(TableT)));
        f.gainTable = table;
        const double inverseScale = makeLUT<typename CS::Col::Blur, outputSolid, TableT>(
            table, MAX_VAL, fg.type, static_cast<double>(fg.gain), f.CDataBits);
        f.lutScale = outputSolid ? inverseScale : inverseScale * MAX_VAL;
    }

#pragma omp parallel num_threads(useThreads)
    kvx::blurSoABody<CS, MAX_VAL, MODE, outputSolid, Kernel>(f);

    f.failure.rethrowIfFailed();
    return out;
}

// Every pipeline variant, compiled once in the instantiation units.
#define KVX_BLURSOA_ONE(EXT, SET, MAXV, PIXT, MODEV, SOLID, KERNEL)                                                \
    EXT template cv::Mat blurSoA<1, SET<1>, MAXV, PIXT, MODEV, SOLID, KERNEL>(                                     \
        const cv::Mat&, float, Edge, GainType, float, KernelShape, Procision, ThreadBufferArray&, void*, int, int, \
        int);
#define KVX_BLURSOA_KERNELS(EXT, SET, MAXV, PIXT, MODEV, SOLID)         \
    KVX_BLURSOA_ONE(EXT, SET, MAXV, PIXT, MODEV, SOLID, Kernel6gonNeo)  \
    KVX_BLURSOA_ONE(EXT, SET, MAXV, PIXT, MODEV, SOLID, Kernel8gonNeo)  \
    KVX_BLURSOA_ONE(EXT, SET, MAXV, PIXT, MODEV, SOLID, Kernel12gonNeo) \
    KVX_BLURSOA_ONE(EXT, SET, MAXV, PIXT, MODEV, SOLID, Kernel16gonNeo)
#define KVX_BLURSOA_SET(EXT, SET, MAXV, PIXT)           \
    KVX_BLURSOA_KERNELS(EXT, SET, MAXV, PIXT, 0, false) \
    KVX_BLURSOA_KERNELS(EXT, SET, MAXV, PIXT, 0, true)  \
    KVX_BLURSOA_KERNELS(EXT, SET, MAXV, PIXT, 3, false) \
    KVX_BLURSOA_KERNELS(EXT, SET, MAXV, PIXT, 3, true)

KVX_BLURSOA_SET(extern, ChannelInstSetLow8, 255, unsigned char)
KVX_BLURSOA_SET(extern, ChannelInstSetMid8, 255, unsigned char)
KVX_BLURSOA_SET(extern, ChannelInstSetHig8, 255, unsigned char)
KVX_BLURSOA_SET(extern, ChannelInstSetLow16, 32768, unsigned short)
KVX_BLURSOA_SET(extern, ChannelInstSetMid16, 32768, unsigned short)
KVX_BLURSOA_SET(extern, ChannelInstSetHig16, 32768, unsigned short)
KVX_BLURSOA_SET(extern, ChannelInstSetLow32, 1, float)
KVX_BLURSOA_SET(extern, ChannelInstSetMid32, 1, float)
KVX_BLURSOA_SET(extern, ChannelInstSetHig32, 1, float)

KVX_ISA_END

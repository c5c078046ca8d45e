/*
 * Turns three run-time values, the SIMD width, the accuracy level and the kernel shape, into
 * template arguments, one per function: blurSoA_A checks the width, blurSoA_W fixes the channel
 * set, blurSoA_S fixes the kernel. Depth, MODE and outputSolid are already template arguments on
 * entry, so one blurSoA_A instantiation reaches twelve blurSoA instantiations, three sets times
 * four kernels. No state is kept here, and the matrix that blurSoA returns is passed straight
 * back.
 */
#pragma once
// Run-time settings to the compiled pipeline: blurSoA_A picks the channel set from the accuracy
// level (blurSoA_W) and the kernel class from the shape (blurSoA_S) and tail-calls the one
// matching blurSoA instantiation. Nothing is examined beyond the selection keys.
#include "Korvex/base/IsaNamespace.h"
#include "Korvex/frame/blurMain.h"

namespace kvx {
KVX_ISA_BEGIN
// The three channel sets of one pixel depth, by accuracy level.
template <int MAX_VAL>
struct DepthSets;
// The primary template has no definition, so a MAX_VAL other than 255, 32768 or 1 fails to compile
// instead of picking a wrong set.
template <>
struct DepthSets<255> {
    template <int w> using Low = ChannelInstSetLow8<w>;
    template <int w> using Mid = ChannelInstSetMid8<w>;
    template <int w> using Hig = ChannelInstSetHig8<w>;
};
template <>
struct DepthSets<32768> {
    template <int w> using Low = ChannelInstSetLow16<w>;
    template <int w> using Mid = ChannelInstSetMid16<w>;
    template <int w> using Hig = ChannelInstSetHig16<w>;
};
template <>
struct DepthSets<1> {
    template <int w> using Low = ChannelInstSetLow32<w>;
    template <int w> using Mid = ChannelInstSetMid32<w>;
    template <int w> using Hig = ChannelInstSetHig32<w>;
};
KVX_ISA_END
}  // namespace kvx

KVX_ISA_BEGIN

template <class Set, int MAX_VAL, int MODE, bool outputSolid>
cv::Mat blurSoA_S(const cv::Mat& in, float radius, Edge edge, GainType gainType, float gain, KernelShape shape,
                  Procision procision, ThreadBufferArray& buffers, void* retPtr, int retPtrSrep, int useThreads,
                  int slot) {
    using PIX = typename Set::PIX;
    switch (shape) {
        // Both hexagon shapes share one kernel class. The shape is still passed on, so blurSoA can
        // tell them apart.
        case KernelShape::LATTICE_HEXAGON:
        case KernelShape::HEXAGON:
            return blurSoA<1, Set, MAX_VAL, PIX, MODE, outputSolid, Kernel6gonNeo>(
                in, radius, edge, gainType, gain, shape, procision, buffers, retPtr, retPtrSrep, useThreads, slot);
        case KernelShape::OCTAGON:
            return blurSoA<1, Set, MAX_VAL, PIX, MODE, outputSolid, Kernel8gonNeo>(
                in, radius, edge, gainType, gain, shape, procision, buffers, retPtr, retPtrSrep, useThreads, slot);
        case KernelShape::GON12:
            return blurSoA<1, Set, MAX_VAL, PIX, MODE, outputSolid, Kernel12gonNeo>(
                in, radius, edge, gainType, gain, shape, procision, buffers, retPtr, retPtrSrep, useThreads, slot);
        case KernelShape::GON16:
            return blurSoA<1, Set, MAX_VAL, PIX, MODE, outputSolid, Kernel16gonNeo>(
                in, radius, edge, gainType, gain, shape, procision, buffers, retPtr, retPtrSrep, useThreads, slot);
    }
    // Reached only by a shape value outside the cases above, as each case returns.
    KVX_ASSERT(false);
}

template <int MAX_VAL, int MODE, bool outputSolid>
cv::Mat blurSoA_W(const cv::Mat& in, float radius, Edge edge, GainType gainType, float gain, KernelShape shape,
                  Procision procision, ThreadBufferArray& buffers, void* retPtr, int retPtrSrep, int useThreads,
                  int slot) {
    using Sets = kvx::DepthSets<MAX_VAL>;
    // For example, MAX_VAL 32768 with MID and GON12 ends in blurSoA with ChannelInstSetMid16<1>
    // and Kernel12gonNeo.
    switch (procision) {
        case Procision::LOW:
            return blurSoA_S<typename Sets::template Low<1>, MAX_VAL, MODE, outputSolid>(
                in, radius, edge, gainType, gain, shape, procision, buffers, retPtr, retPtrSrep, useThreads, slot);
        case Procision::MID:
            return blurSoA_S<typename Sets::template Mid<1>, MAX_VAL, MODE, outputSolid>(
                in, radius, edge, gainType, gain, shape, procision, buffers, retPtr, retPtrSrep, useThreads, slot);
        // LEGACY compiles to the same set as HIGH and adds no instantiation; only the forwarded
        // procision value still differs.
        case Procision::HIGH:
        case Procision::LEGACY:
            return blurSoA_S<typename Sets::template Hig<1>, MAX_VAL, MODE, outputSolid>(
                in, radius, edge, gainType, gain, shape, procision, buffers, retPtr, retPtrSrep, useThreads, slot);
        default:
            break;
    }
    KVX_ASSERT(false);
}

template <int MAX_VAL, int MODE, bool outputSolid>
cv::Mat blurSoA_A(int simdWidth, const cv::Mat& in, float radius, Edge edge, GainType gainType, float gain,
                  KernelShape shape, Procision procision, ThreadBufferArray& buffers, void* retPtr, int retPtrSrep,
                  int useThreads, int slot) {
    // The width is not forwarded, and the set and blurSoA arguments below are a literal 1. Without
    // this check a request for width 8 would run the scalar code unnoticed.
    if (simdWidth != 1) KVX_ASSERT(false);  // the scalar width is the only one compiled
    return blurSoA_W<MAX_VAL, MODE, outputSolid>(in, radius, edge, gainType, gain, shape, procision, buffers, retPtr,
                                                 retPtrSrep, useThreads, slot);
}

KVX_ISA_END

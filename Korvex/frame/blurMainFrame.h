#pragma once
// What the set-up of a frame blur hands to its parallel body, and how the team carries a failure
// out of the parallel region.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <shared_mutex>
#include <type_traits>

#include <opencv2/core.hpp>

#include "Korvex/base/BlurEnums.h"
#include "Korvex/pixel/BlurUtlHexagon.h"
#include "Korvex/base/IsaNamespace.h"
#include "Korvex/base/ScratchVector.h"
#include "Korvex/frame/blurMainGeometry.h"

namespace kvx {
KVX_ISA_BEGIN

// An exception must not leave an OpenMP region. Each phase runs under run(); the first failure
// is kept and rethrown by the calling thread after the region. failed() is read only right after
// a barrier, so the whole team agrees on whether the later phases run.
class TeamFailure {
public:
    template <class F>
    void run(F&& f) noexcept {
        try {
            f();
        } catch (...) {
            record(std::current_exception());
        }
    }
    bool failed() const noexcept { return failed_.load(std::memory_order_acquire); }
    void rethrowIfFailed() const {
        if (first_) std::rethrow_exception(first_);
    }

private:
    void record(std::exception_ptr e) noexcept {
        // Spin instead of a mutex: taking a lock could itself throw.
        while (busy_.test_and_set(std::memory_order_acquire)) {
        }
        if (!first_) first_ = e;
        busy_.clear(std::memory_order_release);
        failed_.store(true, std::memory_order_release);
    }

    std::atomic_flag busy_ = ATOMIC_FLAG_INIT;
    std::atomic<bool> failed_{false};
    std::exception_ptr first_;
};

// Index of the k-th colour channel (k = 0, 1, 2) when the alpha channel is MODE.
template <int MODE>
constexpr int colourChannel(int k) {
    return k < MODE ? k : k + 1;
}

// Shared values of one frame's parallel region. Written by the set-up; inside the region only
// what the body's phases say is written (lutScale by thread 0, planes[p] and blurred[p] by the
// thread of plane p, rows of the bands).
template <class ChannelInstSet>
struct FrameBlur {
    FrameBlur(const cv::Mat& input, cv::Mat& output, SlotBuffers& slot, RegularCorrectionTable& table,
              std::shared_timed_mutex& tableMutex)
        : in(input), out(output), slotBuffers(slot), stretchTable(table), stretchTableMutex(tableMutex) {}

    using ColT = typename ChannelInstSet::Col::Storage::Real;
    using AlpT = typename ChannelInstSet::Alp::Storage::Real;
    using PIX = typename ChannelInstSet::PIX;

    const cv::Mat& in;
    float radius = 0.0f;
    Edge edge = Edge::NONE;
    KernelShape shape = KernelShape::OCTAGON;
    GainType gainType = GainType::NONE;  // effective
    float gain = 0.0f;
    bool isGlow = false;
    FrameGeometry geo{};

    cv::Mat planes[4];
    ColT* colourPtrs[3] = {};
    AlpT* alphaPtr = nullptr;
    PIX* pixPtrs[4] = {};
    cv::Mat blurred[4];
    cv::Mat& out;
    SlotBuffers& slotBuffers;
    void* gainTable = nullptr;  // element type by set and outputSolid; none for the float sets
    double lutScale = 1.0;
    int CDataBits = 0;
    int ADataBits = 0;

    RegularCorrectionTable& stretchTable;
    std::shared_timed_mutex& stretchTableMutex;
    TeamFailure failure;
};

KVX_ISA_END
}  // namespace kvx

#pragma once
// One frame: wrap the host's input, map the raw values to blur settings, copy for a zero radius
// without a glow, else take a render slot and a thread budget and blur into the host's output.
#include <opencv2/core.hpp>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "AE_Effect.h"
#include "AE_EffectCB.h"
#include "effect/BlurInfo.h"
#include "effect/EffectErrors.h"
#include "effect/RenderResources.h"
#include "effect/RenderSettings.h"
#include "effect/blurHub.h"

namespace orvane {

// Whether `bytes` per row (positive, a multiple of the sample size) hold `width` pixels.
inline bool rowBytesHold(int64_t bytes, int64_t width, int pixelBytes) {
    return bytes >= width * pixelBytes && bytes % (pixelBytes / 4) == 0;
}

// Whether samples can be read at `data`: a misaligned 16-bit or float sample is no sample the
// blur may load.
inline bool samplesAligned(const void* data, int pixelBytes) {
    return reinterpret_cast<uintptr_t>(data) % static_cast<uintptr_t>(pixelBytes / 4) == 0;
}

// The worlds can hold what the blur reads and writes: the input at its row bytes, the output at
// least outCols x outRows. Checked before anything is written.
inline bool worldsHold(const PF_LayerDef& input, const void* inData, A_long inRowBytes, const PF_LayerDef& output,
                       const void* outData, A_long outRowBytes, int64_t outCols, int64_t outRows, int pixelBytes) {
    if (input.width < 0 || input.height < 0) return false;
    if (input.width > 0 && input.height > 0 &&
        (inData == nullptr || !rowBytesHold(inRowBytes, input.width, pixelBytes) ||
         !samplesAligned(inData, pixelBytes)))
        return false;
    if (outCols == 0 || outRows == 0) return true;
    return output.width >= outCols && output.height >= outRows && outData != nullptr &&
           rowBytesHold(outRowBytes, outCols, pixelBytes) && samplesAligned(outData, pixelBytes);
}

}  // namespace orvane

template <int simdWidth, int MODE>
PF_Err renderMain(PF_InData* in_data, PF_OutData* out_data, PF_LayerDef* input, PF_LayerDef* output, void* inData,
                  A_long inRowBytes, void* outData, A_long outRowBytes, const BlurInfo& info, int depth) {
    static_assert(simdWidth == 1, "the scalar width is the only one compiled");
    static_assert(MODE == 0 || MODE == 3, "alpha is the first or the last channel");
    (void)out_data;
    using namespace orvane;

    const int maxVal = depth == 32 ? 1 : depth == 16 ? 32768 : 255;
    const int cvType = depth == 32 ? CV_32FC4 : depth == 16 ? CV_16UC4 : CV_8UC4;
    const int pixelBytes = depth == 32 ? 16 : depth == 16 ? 8 : 4;

    const float f = hexagonFactor(info.param[Blur_Shape]);
    const Edge edge = edgeFromPopup(info.param[Blur_Edge], info.inputSolid);
    const GainType gainType = gainTypeFromPopup(info.param[Blur_GainType]);
    const std::optional<float> scaled =
        pixelRadius(info.param[Blur_Radius], info.param[Blur_Shape], in_data->downsample_x);
    if (!scaled) return kErrBadScale;
    const float radius = *scaled;
    float gain = gainValCollection<float>(static_cast<float>(info.param[Blur_Gain]) * (1.0f / 65536.0f),
                                          static_cast<float>(info.param[Blur_Radius]) * f * (1.0f / 65536.0f),
                                          gainType, static_cast<Procision>(info.param[Blur_Procision]));
    const int grow = growOf(radius);
    const bool glow = gainType == GainType::GLOW || gainType == GainType::GLOW_SHINE_ONLY;

    if (!glow && grow == 0) return in_data->utils->copy(in_data->effect_ref, input, output, nullptr, nullptr);

    // A layer without pixels blurs to nothing. Expanded, that is a transparent frame, unless the
    // host's output has no pixels either (smart pre-render does not grow an empty rectangle).
    const bool emptyInput = input->width == 0 || input->height == 0;
    if (emptyInput && (output->width <= 0 || output->height <= 0)) return PF_Err_NONE;
    // The blur's sizes are ints: the frame with its borders and its lines must fit one.
    if (2 * std::max<int64_t>(input->width, input->height) + 4 * int64_t{grow} + 64 > INT32_MAX) return kErrBadWorld;
    const int64_t margin = edge == Edge::EXPAND ? grow : 0;
    const int64_t outCols = input->width + 2 * margin, outRows = input->height + 2 * margin;
    if (!worldsHold(*input, inData, inRowBytes, *output, outData, outRowBytes, outCols, outRows, pixelBytes))
        return kErrBadWorld;
    if (outCols == 0 || outRows == 0) return PF_Err_NONE;  // no pixel to write
    // A layer without pixels has nothing behind its data pointer and row bytes to wrap (they need
    // not even be whole samples): an empty header of its size stands in.
    const cv::Mat in = emptyInput ? cv::Mat(input->height, input->width, cvType)
                                  : cv::Mat(input->height, input->width, cvType, inData,
                                            static_cast<std::size_t>(inRowBytes));

    if (glow && gain < 0.0009765625f) gain = 0.0009765625f;  // 2^-10: a glow always shows
    if (info.param[Blur_Shape] >= 5) KVX_ASSERT(false);
    const KernelShape shape = static_cast<KernelShape>(info.param[Blur_Shape]);
    Procision procision = Procision::AUTO;  // every value is set below or stops
    switch (info.param[Blur_Procision]) {
        case 1: procision = rules::normalPicksLow(grow, gain) ? Procision::LOW : Procision::MID; break;
        case 2: procision = Procision::HIGH; break;
        case 3: procision = Procision::LEGACY; break;
        default: KVX_ASSERT(info.param[Blur_Procision] == (int)Procision::AUTO);
    }

    const RenderSlot slot;
    const ThreadBudget budget(in_data->appl_id == 0x50724D72);  // 'PrMr': Premiere Pro
    blurSoA_MAS(maxVal, MODE, info.outputSolid, simdWidth, in, radius, edge, gainType, gain, shape, procision,
                ThreadBuffers, outData, outRowBytes, budget.threads(), slot.index());
    return PF_Err_NONE;
}

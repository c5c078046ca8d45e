#pragma once
// The pipeline variant hub: picks the instruction-set level for the frame, then the run-time
// pixel type, alpha position and solid flag pick the matching compiled selector.
#include <opencv2/core.hpp>

#include "Korvex/base/BlurEnums.h"
#include "Korvex/base/ScratchVector.h"
#include "imgprim/CpuFeatures.h"

cv::Mat blurSoA_MAS(int MAX_VAL, int MODE, bool outputSolid, int simdWidth, const cv::Mat& in, float radius, Edge edge,
                    GainType gainType, float gain, KernelShape shape, Procision procision, ThreadBufferArray& buffers,
                    void* retPtr, int retPtrSrep, int useThreads, int slot);

// Caps the level below what the processor has (tests and benchmarks); the next frame obeys it.
void blurSoA_capLevel(imgprim::IsaLevel cap);
// The highest level the build compiled (x86-64 alone in the sanitizer builds).
imgprim::IsaLevel blurSoA_highestLevel();
// The level the next frame runs: the processor's, at most the cap and the highest compiled.
imgprim::IsaLevel blurSoA_level();

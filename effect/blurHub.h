#pragma once
// The pipeline variant hub: run-time pixel type, alpha position and solid flag to the matching
// compiled selector.
#include <opencv2/core.hpp>

#include "Korvex/BlurEnums.h"
#include "Korvex/ScratchVector.h"

cv::Mat blurSoA_MAS(int MAX_VAL, int MODE, bool outputSolid, int simdWidth, const cv::Mat& in, float radius, Edge edge,
                    GainType gainType, float gain, KernelShape shape, Procision procision, ThreadBufferArray& buffers,
                    void* retPtr, int retPtrSrep, int useThreads, int slot);

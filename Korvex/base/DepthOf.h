#pragma once
// OpenCV depth code of a plane's sample type. Half floats travel in 16-bit unsigned planes.
#include <opencv2/core.hpp>
#include <type_traits>

#include "Korvex/base/HalfFloat.h"
#include "Korvex/base/IsaNamespace.h"

KVX_ISA_BEGIN

template <class T>
constexpr int getDepthFromType() {
    if constexpr (std::is_same_v<T, unsigned char>) {
        return CV_8U;
    } else if constexpr (std::is_same_v<T, unsigned short> || std::is_same_v<T, HalfFloat::float16>) {
        return CV_16U;
    } else if constexpr (std::is_same_v<T, float>) {
        return CV_32F;
    } else {
        static_assert(std::is_same_v<T, double>, "no plane depth for this sample type");
        return CV_64F;
    }
}

KVX_ISA_END

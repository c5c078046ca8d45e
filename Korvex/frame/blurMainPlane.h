#pragma once
// Per-plane steps of the frame blur's plane phase that depend only on the stored sample type:
// the border fill by edge mode, zeroing the row slack, and the hexagon's squeeze and stretch.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Korvex/base/BlurEnums.h"
#include "Korvex/pixel/BlurUtlBorder.h"
#include "Korvex/pixel/BlurUtlHexagon.h"
#include "Korvex/base/HalfFloat.h"
#include "Korvex/base/IsaNamespace.h"
#include "Korvex/base/KvAssert.h"
#include "Korvex/base/SimdTypes.h"
#include "imgprim/ImagePrimitives.h"

namespace kvx {
KVX_ISA_BEGIN

// The pipeline's stop for values its callers never produce (an unknown edge mode or gain type).
[[noreturn]] inline void blurSoAFail() { ::kvx::assertFail("false", "blurSoA", __FILE__, __LINE__); }

// Vector class the border and squeeze utilities take for a stored sample type.
template <class T>
struct PlaneVec {
    using type = NoSIMD<T>;
};
template <>
struct PlaneVec<HalfFloat::float16> {
    using type = AVX_HalfDummy;
};

// Wrap fill of a plane the primitive layer has no wrap routine for: every image row sideways,
// then whole padded rows up and down (which wraps the corners too).
template <class T>
void wrapBorderRows(T* image, std::ptrdiff_t strideElems, int cols, int rows, int border) {
    using V = typename PlaneVec<T>::type;
    for (int y = 0; y < rows; ++y) CopyWrapBorderLR<V, T>(image + y * strideElems, cols, border);
    CopyWrapBorderUD<V, T>(image - border, static_cast<int>(strideElems), rows, border);
}

// Fills the border cells around the image (pixel (0, 0) at `image`, `cols` x `rows` cells,
// `border` cells on every side) as `edge` asks. NONE and EXPAND have no border.
template <class T>
void fillPlaneBorder(T* image, int stride, int cols, int rows, int border, Edge edge) {
    if (edge == Edge::NONE || edge == Edge::EXPAND) return;
    if (edge != Edge::REPEAT && edge != Edge::TILE && edge != Edge::MIRROR) blurSoAFail();
    const IppiSize src{cols, rows};
    const IppiSize dst{cols + 2 * border, rows + 2 * border};
    const std::ptrdiff_t strideElems = stride / static_cast<int>(sizeof(T));
    if constexpr (std::is_same_v<T, unsigned char>) {
        if (edge == Edge::REPEAT) ippiCopyReplicateBorder_8u_C1IR(image, stride, src, dst, border, border);
        if (edge == Edge::TILE) wrapBorderRows(image, strideElems, cols, rows, border);
        if (edge == Edge::MIRROR) ippiCopyMirrorBorder_8u_C1IR(image, stride, src, dst, border, border);
    } else if constexpr (std::is_same_v<T, unsigned short> || std::is_same_v<T, HalfFloat::float16>) {
        // Half-float samples are only copied here, so the 16-bit fills serve them as well.
        uint16_t* img16 = reinterpret_cast<uint16_t*>(image);
        if (edge == Edge::REPEAT) ippiCopyReplicateBorder_16u_C1IR(img16, stride, src, dst, border, border);
        if (edge == Edge::TILE) wrapBorderRows(image, strideElems, cols, rows, border);
        if (edge == Edge::MIRROR) ippiCopyMirrorBorder_16u_C1IR(img16, stride, src, dst, border, border);
    } else if constexpr (std::is_same_v<T, float>) {
        if (edge == Edge::REPEAT) ippiCopyReplicateBorder_32f_C1IR(image, stride, src, dst, border, border);
        if (edge == Edge::TILE) ippiCopyWrapBorder_32f_C1IR(image, stride, src, dst, border, border);
        if (edge == Edge::MIRROR) ippiCopyMirrorBorder_32f_C1IR(image, stride, src, dst, border, border);
    } else {
        static_assert(std::is_same_v<T, double>, "no border fill for this sample type");
        if (edge == Edge::REPEAT) {
            for (int y = 0; y < rows; ++y) {
                double* row = image + y * strideElems;
                for (int x = 1; x <= border; ++x) {
                    row[-x] = row[0];
                    row[cols - 1 + x] = row[cols - 1];
                }
            }
            CopyReplicateBorderUD<NoSIMD<double>, double>(image - border, static_cast<int>(strideElems), rows, border);
        }
        if (edge == Edge::TILE) wrapBorderRows(image, strideElems, cols, rows, border);
        if (edge == Edge::MIRROR) ippiCopyMirrorBorder<NoSIMD<double>>(image, stride, cols, rows, border);
    }
}

// Zeroes `cols` samples on each of `rows` rows from `first`, the rows `stride` bytes apart.
template <class T>
void zeroPlaneRegion(T* first, int stride, int cols, int rows) {
    if (cols <= 0 || rows <= 0) return;
    const IppiSize roi{cols, rows};
    if constexpr (std::is_same_v<T, unsigned char>) {
        ippiSet_8u_C1R(0, first, stride, roi);
    } else if constexpr (std::is_same_v<T, unsigned short> || std::is_same_v<T, HalfFloat::float16>) {
        ippiSet_16u_C1R(0, reinterpret_cast<uint16_t*>(first), stride, roi);
    } else if constexpr (std::is_same_v<T, float>) {
        ippiSet_32f_C1R(0.0f, first, stride, roi);
    } else {
        static_assert(std::is_same_v<T, double>, "no zero fill for this sample type");
        unsigned char* base = reinterpret_cast<unsigned char*>(first);
        for (int y = 0; y < rows; ++y)
            std::memset(base + static_cast<std::ptrdiff_t>(y) * stride, 0, static_cast<std::size_t>(cols) * sizeof(T));
    }
}

// Zeroes, on every one of `rows` rows, the samples from column `cols` to the end of the stride:
// rows are laid out for four- or eight-byte samples, so narrower samples leave room the blur
// reads as part of its lines.
template <class T>
void clearPlaneSlack(T* plane, int stride, int cols, int rows) {
    zeroPlaneRegion(plane + cols, stride, stride / static_cast<int>(sizeof(T)) - cols, rows);
}

// Vertical squeeze by sqrt(3)/2 of the whole bordered plane before the hexagon blur: weighted
// and rounded to `bits` for float and double samples, nearest row for the integer and half ones.
template <class T>
void squeezePlane(T* plane, int stride, int bits, int rows, int cols) {
    if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
        shrink_sqrt3_2<NoSIMD<T>>(plane, stride, bits, rows, cols);
    } else {
        shrink_sqrt3_2__near<typename PlaneVec<T>::type, T>(plane, stride, rows, cols);
    }
}

KVX_ISA_END
}  // namespace kvx

#pragma once
// Border fills of working planes that carry their border inside the same buffer, for the sample
// types and layouts the primitive layer's in-place fills do not take: wrap (tile), replicate of
// the rows above and below, and mirror without repeating the edge cell (reflect-101). They run
// the primitive layer's generic bodies (imgprim/BorderFill.h), so every sample type gets the
// same borders; the vector class argument does not change the behaviour.
#include <cstddef>

#include "Korvex/base/HalfFloat.h"
#include "Korvex/base/IsaNamespace.h"
#include "Korvex/base/SimdTypes.h"
#include "imgprim/BorderFill.h"

KVX_ISA_BEGIN

// Wrap of one image row: `row` is its first image cell.
template <class V, class T>
void CopyWrapBorderLR(T* row, int width, int border) {
    imgprim::border::wrapRowLR(row, width, border);
}

// Wrap of the border rows: `rowStart` is the first border cell of image row 0, `rowLength` the
// padded row length in elements. Runs after CopyWrapBorderLR, so the corners wrap too.
template <class V, class T>
void CopyWrapBorderUD(T* rowStart, int rowLength, int height, int border) {
    imgprim::border::wrapRowsUD(rowStart,
                                static_cast<std::ptrdiff_t>(rowLength) * static_cast<std::ptrdiff_t>(sizeof(T)),
                                static_cast<std::size_t>(rowLength), height, border);
}

// Replicate of the border rows; the caller has filled the left and right cells of every row.
template <class V, class T>
void CopyReplicateBorderUD(T* rowStart, int rowLength, int height, int border) {
    imgprim::border::replicateRowsUD(rowStart,
                                     static_cast<std::ptrdiff_t>(rowLength) * static_cast<std::ptrdiff_t>(sizeof(T)),
                                     static_cast<std::size_t>(rowLength), height, border);
}

// Mirror fill of a whole plane; `image` is image pixel (0, 0), `step` the row stride in bytes.
template <class V>
void ippiCopyMirrorBorder(typename V::Real* image, int step, int width, int height, int border) {
    using T = typename V::Real;
    imgprim::border::mirrorPlane(image, step, static_cast<std::size_t>(step) / sizeof(T), width, height, border);
}

#define KVX_BORDER_WRAP_EXTERN(V, T)                                              \
    extern template void CopyWrapBorderLR<V, T>(T*, int, int);                   \
    extern template void CopyWrapBorderUD<V, T>(T*, int, int, int);
KVX_BORDER_WRAP_EXTERN(NoSIMD<unsigned char>, unsigned char)
KVX_BORDER_WRAP_EXTERN(NoSIMD<unsigned short>, unsigned short)
KVX_BORDER_WRAP_EXTERN(AVX_HalfDummy, HalfFloat::float16)
KVX_BORDER_WRAP_EXTERN(NoSIMD<double>, double)
#undef KVX_BORDER_WRAP_EXTERN
extern template void CopyReplicateBorderUD<NoSIMD<double>, double>(double*, int, int, int);
extern template void ippiCopyMirrorBorder<NoSIMD<double>>(double*, int, int, int, int);

KVX_ISA_END

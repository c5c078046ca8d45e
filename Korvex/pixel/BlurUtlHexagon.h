#pragma once
// Vertical √3/2 squeeze before the blur and 2/√3 stretch after it, which turn the lattice hexagon
// kernel into a regular hexagon in the image. Both are area (box) resamplings in place, row by
// row: a squeezed row i covers source rows [i/s, (i+1)/s) from the plane's top edge; a stretched
// row k covers [k*s, (k+1)*s) of the blurred rows from a centre line. Only the first `width`
// samples of a row are touched; strides are in bytes.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "Korvex/pixel/FracRound.h"
#include "Korvex/base/HalfFloat.h"
#include "Korvex/base/IsaNamespace.h"
#include "Korvex/base/KvAssert.h"
#include "Korvex/base/SimdTypes.h"
#include "imgprim/RowAddress.h"

KVX_ISA_BEGIN

// Entry k: (the part, in output-row units, of source row `second` left from the start of
// stretched row k; that source row, both counted from the centre line). first >= 1 means the
// output row lies wholly inside one source row.
using RegularCorrectionTable = std::vector<std::pair<double, int>>;

KVX_ISA_END

namespace kvx {
KVX_ISA_BEGIN
namespace hex {

using imgprim::rowAt;

template <class T>
inline void zeroRows(T* plane, int step, int from, int height, int width) {
    for (int r = from; r < height; ++r) std::memset(static_cast<void*>(rowAt(plane, step, r)), 0, sizeof(T) * static_cast<std::size_t>(width));
}

// Weights quantised to 1/256 in single precision (truncating conversion after adding 0.5).
inline float quantise256(double w) {
    return static_cast<float>(static_cast<int>(static_cast<float>(w) * 256.0f + 0.5f)) * 0.00390625f;
}

}  // namespace hex
KVX_ISA_END
}  // namespace kvx

KVX_ISA_BEGIN

// Squeeze with weights; the results keep `bits` fraction bits. Output row i reads only source
// rows >= i, so the top-down walk in place is safe; rows past the content are zeroed.
template <class V>
void shrink_sqrt3_2(typename V::Real* plane, int step, int bits, int height, int width) {
    using Real = typename V::Real;
    const double s = std::sqrt(3.0) * 0.5;
    const Real R = [bits] {
        if constexpr (std::is_same_v<Real, float>) return kvx::roundConstF(bits);
        else return kvx::roundConstD(bits);
    }();
    double w1 = s, w2 = 1.0 - s, w3 = 0.0;
    const int last = height - 1;
    int j = 0, i = 0;
    while (j < height) {
        const float q1 = kvx::hex::quantise256(w1);
        const float q3 = kvx::hex::quantise256(w3);
        const float q2 = 1.0f - q1 - q3;
        const Real a = static_cast<Real>(q1), b = static_cast<Real>(q2), c = static_cast<Real>(q3);
        Real* out = kvx::hex::rowAt(plane, step, i);
        const Real* r0 = kvx::hex::rowAt(plane, step, j);
        if (j >= last) {
            for (int x = 0; x < width; ++x) out[x] = kvx::roundWith(static_cast<Real>(r0[x] * a), R);
        } else if (q3 <= 0.0f || j + 2 > last) {
            const Real* r1 = kvx::hex::rowAt(plane, step, j + 1);
            for (int x = 0; x < width; ++x) out[x] = kvx::roundWith(static_cast<Real>(r0[x] * a + r1[x] * b), R);
        } else {
            const Real* r1 = kvx::hex::rowAt(plane, step, j + 1);
            const Real* r2 = kvx::hex::rowAt(plane, step, j + 2);
            for (int x = 0; x < width; ++x)
                out[x] = kvx::roundWith(static_cast<Real>((r0[x] * a + r1[x] * b) + r2[x] * c), R);
        }
        if (q3 > 0.0f) {
            j += 2;
            w1 = s - w3;
        } else {
            j += 1;
            w1 = s - w2;
        }
        w2 = (s > 1.0 - w1) ? 1.0 - w1 : s;
        w3 = (1.0 - w1) - w2;
        ++i;
    }
    kvx::hex::zeroRows(plane, step, i, height, width);
}

// Squeeze by copying the nearest source row (samples are only moved, never combined). The same
// walk as the weighted form on the raw weights; ties go to the upper row and a row past the end
// is replaced by the last row.
template <class V, class T>
void shrink_sqrt3_2__near(T* plane, int step, int height, int width) {
    const double s = std::sqrt(3.0) * 0.5;
    double w1 = s, w2 = 1.0 - s, w3 = 0.0;
    const int last = height - 1;
    const std::size_t bytes = sizeof(T) * static_cast<std::size_t>(width);
    int j = 0, i = 0;
    while (j < height) {
        int src;
        if (w3 > 0.0) {
            if (w1 >= w2 && w1 >= w3) src = j;
            else if (w2 >= w1 && w2 >= w3) src = std::min(j + 1, last);
            else src = std::min(j + 2, last);
            j += 2;
            w1 = s - w3;
        } else {
            src = (w1 >= w2) ? j : std::min(j + 1, last);
            j += 1;
            w1 = s - w2;
        }
        if (src != i) std::memcpy(kvx::hex::rowAt(plane, step, i), kvx::hex::rowAt(plane, step, src), bytes);
        w2 = (s > 1.0 - w1) ? 1.0 - w1 : s;
        w3 = (1.0 - w1) - w2;
        ++i;
    }
    kvx::hex::zeroRows(plane, step, i, height, width);
}

// Makes the stretch table hold at least n entries. Each entry follows from the previous one, so
// a table grown in steps equals one grown at once.
void enlarge_2sqrt3_init(RegularCorrectionTable& v, int n);

// Stretch by 2/√3 from the centre line above row c. Each half is written from its far end
// inwards: every source row is at least as close to the line as the row being written, so no
// source is overwritten before it is read.
template <class V, class T>
void enlarge_2sqrt3(T* plane, int step, RegularCorrectionTable& v, int height, int width, int c) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"
    KVX_ASSERT(v.size() >= height);
#pragma GCC diagnostic pop
    const std::size_t bytes = sizeof(T) * static_cast<std::size_t>(width);
    // Output row `dst` from source rows a (weight w) and b (weight 1 - w), or a copy of a.
    auto blend = [&](int dst, int a, int b, double w) {
        T* out = kvx::hex::rowAt(plane, step, dst);
        const T* ra = kvx::hex::rowAt(plane, step, a);
        if (w >= 1.0) {
            if (a != dst) std::memcpy(out, ra, bytes);
            return;
        }
        const T* rb = kvx::hex::rowAt(plane, step, b);
        const T wa = static_cast<T>(w);
        const T wb = static_cast<T>(1.0 - w);
        for (int x = 0; x < width; ++x) out[x] = ra[x] * wa + rb[x] * wb;
    };
    for (int i = 0; i < c; ++i) {
        const auto& e = v[static_cast<std::size_t>(c - 1 - i)];
        blend(i, c - 1 - e.second, c - 2 - e.second, e.first);
    }
    for (int r = height - 1; r >= c; --r) {
        const auto& e = v[static_cast<std::size_t>(r - c)];
        blend(r, c + e.second, c + e.second + 1, e.first);
    }
}

extern template void shrink_sqrt3_2<NoSIMD<float>>(float*, int, int, int, int);
extern template void shrink_sqrt3_2<NoSIMD<double>>(double*, int, int, int, int);
extern template void shrink_sqrt3_2__near<NoSIMD<unsigned char>, unsigned char>(unsigned char*, int, int, int);
extern template void shrink_sqrt3_2__near<NoSIMD<unsigned short>, unsigned short>(unsigned short*, int, int, int);
extern template void shrink_sqrt3_2__near<AVX_HalfDummy, HalfFloat::float16>(HalfFloat::float16*, int, int, int);
extern template void enlarge_2sqrt3<NoSIMD<float>, float>(float*, int, RegularCorrectionTable&, int, int, int);
extern template void enlarge_2sqrt3<NoSIMD<double>, double>(double*, int, RegularCorrectionTable&, int, int, int);

KVX_ISA_END

#pragma once
// Polygon kernels as signed point deltas on seven lines (box, L11, R11, L12, R12, L21, R21).
// Running sums of the deltas along each line's direction, then down the columns, give back the
// polygon's 0/1 indicator times the weight, which is what lets the blur cost the same for any
// radius. A key is (row offset, column offset); a map accumulates, so the two radii that a
// fractional radius blends can share one set of maps.
#include <cstdint>
#include <map>
#include <type_traits>
#include <utility>

#include "Korvex/base/IsaNamespace.h"

KVX_ISA_BEGIN

template <class T>
using DeltaMap = std::map<std::pair<int, int>, T>;

KVX_ISA_END

namespace kvx {
KVX_ISA_BEGIN
namespace kernel_detail {

template <class T>
inline void plus(DeltaMap<T>& m, int row, int col, T w) {
    T& v = m[std::make_pair(row, col)];
    v = static_cast<T>(v + w);
}
template <class T>
inline void minus(DeltaMap<T>& m, int row, int col, T w) {
    T& v = m[std::make_pair(row, col)];
    v = static_cast<T>(v - w);
}

// A delta and its mirror image (column negated) in the matching right-hand map.
template <class T>
inline void mirrored(DeltaMap<T>& Lm, DeltaMap<T>& Rm, int row, int col, T w, bool add) {
    if (add) {
        plus(Lm, row, col, w);
        plus(Rm, row, -col, w);
    } else {
        minus(Lm, row, col, w);
        minus(Rm, row, -col, w);
    }
}

// The single pixel (radius 0) as a box-line rectangle.
template <class T>
inline double singlePixel(DeltaMap<T>& box, T w) {
    plus(box, 0, 0, w);
    minus(box, 0, 1, w);
    minus(box, 1, 0, w);
    plus(box, 1, 1, w);
    return static_cast<double>(w);
}

// Lattice-point count times weight. Float weights multiply in single precision, so the count of
// a very large polygon keeps 24 significant bits; integer weights multiply in 64 bits (a short is
// widened first, never narrowed back). `asUnsigned` reads the count or integer product as an
// unsigned 64-bit number on its way to a floating type.
template <class T, bool asUnsigned>
inline double countTimes(long long n, T w) {
    if constexpr (std::is_integral_v<T>) {
        const long long p = n * static_cast<long long>(w);
        if constexpr (asUnsigned) {
            return static_cast<double>(static_cast<unsigned long long>(p));
        } else {
            return static_cast<double>(p);
        }
    } else if constexpr (asUnsigned) {
        return static_cast<double>(static_cast<T>(static_cast<unsigned long long>(n)) * w);
    } else {
        return static_cast<double>(static_cast<T>(n) * w);
    }
}

// Half the side of the octagon's top edge less one, shared by the octagon and the 16-gon.
inline int octagonInset(int r) { return static_cast<int>(((1.0 + r) + r) * 0.207106781 - 0.5); }

}  // namespace kernel_detail
KVX_ISA_END
}  // namespace kvx

KVX_ISA_BEGIN

// Hexagon on half rows: vertical sides and edges of one column per half row (L11, R11 only).
struct Kernel6gonNeo {
    template <class T>
    static double addParams(DeltaMap<T>&, DeltaMap<T>& L11, DeltaMap<T>& R11, DeltaMap<T>&, DeltaMap<T>&,
                            DeltaMap<T>&, DeltaMap<T>&, int r, T w) {
        using namespace kvx::kernel_detail;
        if (r < 0) return 0.0;  // only asked for with weight 0: contributes nothing
        plus(L11, 1 - 2 * r, -1, w);
        minus(L11, 1 - r, -r - 1, w);
        minus(L11, r + 2, r, w);
        plus(L11, 2 * r + 3, -1, w);

        plus(R11, -2 * r, 0, w);
        minus(R11, 1 - r, r + 1, w);
        minus(R11, r + 2, -r, w);
        plus(R11, 2 * r + 2, 0, w);
        return (1.0 + static_cast<double>(3 * r) * (static_cast<double>(r) + 1.0)) * static_cast<double>(w);
    }
};

// Octagon: horizontal, vertical and 45-degree edges (box, L11, R11).
struct Kernel8gonNeo {
    template <class T>
    static double addParams(DeltaMap<T>& box, DeltaMap<T>& L11, DeltaMap<T>& R11, DeltaMap<T>&, DeltaMap<T>&,
                            DeltaMap<T>&, DeltaMap<T>&, int r, T w) {
        using namespace kvx::kernel_detail;
        if (r < 0) return 0.0;
        const int o = octagonInset(r);
        plus(box, -r, -o, w);
        minus(box, -r, o + 1, w);
        minus(box, r + 1, -o, w);
        plus(box, r + 1, o + 1, w);

        plus(L11, -r, -o - 1, w);
        minus(L11, -o, -r - 1, w);
        minus(L11, o + 2, r, w);
        plus(L11, r + 2, o, w);

        plus(R11, -r, o + 1, w);
        minus(R11, -o, r + 1, w);
        minus(R11, o + 2, -r, w);
        plus(R11, r + 2, -o, w);

        const long long R = r, O = o;
        const long long n = (2 * R + 1) * (2 * R + 1) - 2 * (R - O) * (R - O - 1);
        return countTimes<T, false>(n, w);
    }
};

// 12-gon: horizontal, vertical, two columns per row and one column per two rows
// (box, L12, R12, L21, R21).
struct Kernel12gonNeo {
    // The mirror-image pair: w at (y, x) in b and at (y, -x) in a.
    template <class T>
    static void addParam12Symmetry2(DeltaMap<T>& a, DeltaMap<T>& b, int y, int x, T w) {
        kvx::kernel_detail::plus(b, y, x, w);
        kvx::kernel_detail::plus(a, y, -x, w);
    }

    template <class T>
    static double addParams(DeltaMap<T>& box, DeltaMap<T>&, DeltaMap<T>&, DeltaMap<T>& L12, DeltaMap<T>& R12,
                            DeltaMap<T>& L21, DeltaMap<T>& R21, int r, T w) {
        using namespace kvx::kernel_detail;
        if (r < 0) return 0.0;
        if (r == 0) return singlePixel(box, w);
        const int a = static_cast<int>(r * 0.7673432491 - 1.2491465348 + 0.5);
        const int t = a / 3, s = a % 3, d = r - a, p = r - t;

        plus(box, -r, 1 - d, w);
        minus(box, -r, d, w);
        minus(box, r + 1, 1 - d, w);
        plus(box, r + 1, d, w);

        // L12 deltas, each placed with its mirror image (column negated) in R12.
        auto pair = [&](int row, int col, bool add) { mirrored(L12, R12, row, col, w, add); };
        addParam12Symmetry2(L12, R12, 1 - r, d, w);
        pair(1 - r, -d - 1, true);
        pair(r + 1, d - 2, true);
        pair(r + 1, d - 1, true);
        if (s == 0) {
            pair(1 - p, -p, false);
            pair(1 - p, -p - 1, false);
            pair(p + 1, p - 2, false);
            pair(p + 1, p - 1, false);
        } else if (s == 1) {
            pair(2 - p, -p - 1, false);
            pair(1 - p, -p, false);
            pair(p + 1, p - 2, false);
            pair(p, p - 1, false);
        } else {
            pair(2 - p, -p, false);
            pair(2 - p, -p - 1, false);
            pair(p, p - 2, false);
            pair(p, p - 1, false);
        }

        mirrored(L21, R21, 1 - d - 2 * t, -p, w, true);
        mirrored(L21, R21, 3 - d, -r - 1, w, false);
        mirrored(L21, R21, d, r, w, false);
        mirrored(L21, R21, d + 2 * t + 2, p - 1, w, true);

        const long long R = r, Tt = t, Ss = s;
        const long long n = (2 * R + 1) * (2 * R + 1) - (12 * Tt + 4 + 8 * Ss) * (Tt + 1);
        return countTimes<T, false>(n, w);
    }
};

// 16-gon: horizontal, vertical, two columns per row, 45 degrees and one column per two rows
// (all seven lines).
struct Kernel16gonNeo {
    template <class T>
    static double addParams(DeltaMap<T>& box, DeltaMap<T>& L11, DeltaMap<T>& R11, DeltaMap<T>& L12,
                            DeltaMap<T>& R12, DeltaMap<T>& L21, DeltaMap<T>& R21, int r, T w) {
        using namespace kvx::kernel_detail;
        if (r < 0) return 0.0;
        if (r == 0) return singlePixel(box, w);
        if (r == 1) {
            // The five-point plus: a vertical and a horizontal bar less the doubled centre.
            plus(box, -1, 0, w);
            minus(box, -1, 1, w);
            plus(box, 0, -1, w);
            minus(box, 0, 0, w);
            plus(box, 0, 1, w);
            minus(box, 0, 2, w);
            minus(box, 1, -1, w);
            plus(box, 1, 0, w);
            minus(box, 1, 1, w);
            plus(box, 1, 2, w);
            minus(box, 2, 0, w);
            plus(box, 2, 1, w);
            return static_cast<double>(static_cast<T>(5 * w));
        }
        const int o = octagonInset(r);
        double A, B;
        if (r <= 10) {
            A = 0.234, B = 1.128;
        } else if (r <= 43) {
            A = 0.2976, B = 0.5653;
        } else if (r <= 200) {
            A = 0.233, B = 2.9506;
        } else {
            A = 0.235057, B = 2.483271;
        }
        const int q = static_cast<int>(0.5 + (A * r + B));
        const int m = o - q + 2;
        const int u = o + m;

        plus(box, -r, 1 - q, w);
        minus(box, -r, q, w);
        minus(box, r + 1, 1 - q, w);
        plus(box, r + 1, q, w);

        // Every slanted delta goes into its L map and, column negated, into the R map.
        auto both = [&](DeltaMap<T>& Lm, DeltaMap<T>& Rm, int row, int col, bool add) {
            mirrored(Lm, Rm, row, col, w, add);
        };
        both(L12, R12, 1 - r, -q, true);
        both(L12, R12, 1 - r, -q - 1, true);
        both(L12, R12, m + 1 - r, -u - 2, false);
        both(L12, R12, m + 1 - r, -u - 3, false);
        both(L12, R12, r - m + 1, u, false);
        both(L12, R12, r - m + 1, u + 1, false);
        both(L12, R12, r + 1, q - 2, true);
        both(L12, R12, r + 1, q - 1, true);

        both(L11, R11, m + 1 - r, -u - 2, true);
        both(L11, R11, -u - 1, m - r, false);
        both(L11, R11, u + 2, r - m, false);
        both(L11, R11, r - m + 1, u + 1, true);

        both(L21, R21, -u - 1, m - r, true);
        both(L21, R21, 3 - q, -r - 1, false);
        both(L21, R21, q, r, false);
        both(L21, R21, u + 2, r - m, true);

        const long long R = r, O = o, M = m;
        const long long n = 1 + 6 * R + 2 * (R * R - O * O - O) + 4 * (O * R - M * M - M);
        return countTimes<T, true>(n, w);
    }
};

// Every kernel with every weight type; compiled once in myBlurFastTemplateV4_Kernels.cpp.
#define KVX_KERNEL_DECL(KERNEL, T)                                                                              \
    template double KERNEL::addParams<T>(DeltaMap<T>&, DeltaMap<T>&, DeltaMap<T>&, DeltaMap<T>&, DeltaMap<T>&, \
                                         DeltaMap<T>&, DeltaMap<T>&, int, T);
#define KVX_KERNEL_EXTERN(KERNEL, T) extern KVX_KERNEL_DECL(KERNEL, T)
#define KVX_KERNEL_EACH_TYPE(X, KERNEL) X(KERNEL, short) X(KERNEL, long long) X(KERNEL, float) X(KERNEL, double)
#define KVX_KERNEL_EACH_WEIGHT(X)                                                                   \
    KVX_KERNEL_EACH_TYPE(X, Kernel6gonNeo) KVX_KERNEL_EACH_TYPE(X, Kernel8gonNeo)                   \
    KVX_KERNEL_EACH_TYPE(X, Kernel12gonNeo) KVX_KERNEL_EACH_TYPE(X, Kernel16gonNeo)

KVX_KERNEL_EACH_WEIGHT(KVX_KERNEL_EXTERN)

KVX_ISA_END

// Stretch table growth and the instantiation unit of the hexagon squeeze and stretch.
#include "Korvex/pixel/BlurUtlHexagon.h"
#include "Korvex/base/IsaNamespace.h"

// Extends the caller's cached table of stretch weights, which enlarge_2sqrt3 asserts holds at
// least height entries, and emits the template bodies that the header declares extern.
KVX_ISA_BEGIN

void enlarge_2sqrt3_init(RegularCorrectionTable& v, int n) {
    // Rejecting n <= 0 first keeps a negative n from becoming a huge size_t.
    if (n <= 0 || v.size() >= static_cast<std::size_t>(n)) return;
    const double b = 2.0 / std::sqrt(3.0);
    if (v.empty()) v.emplace_back(b, 0);
    while (v.size() < static_cast<std::size_t>(n)) {
        // Copied by value, since emplace_back may reallocate.
        const auto [d, j] = v.back();
        // An output row uses 1.0 of the remainder; a shortfall comes from the next source row, b
        // long: 1.1547, 0.1547 (row 0), then 0.3094 (row 1).
        if (d > 1.0) v.emplace_back(d - 1.0, j);
        else v.emplace_back(d + (b - 1.0), j + 1);
    }
}

// Each needs a matching extern line in the header; a new sample type goes in both.
template void shrink_sqrt3_2<NoSIMD<float>>(float*, int, int, int, int);
template void shrink_sqrt3_2<NoSIMD<double>>(double*, int, int, int, int);
template void shrink_sqrt3_2__near<NoSIMD<unsigned char>, unsigned char>(unsigned char*, int, int, int);
template void shrink_sqrt3_2__near<NoSIMD<unsigned short>, unsigned short>(unsigned short*, int, int, int);
template void shrink_sqrt3_2__near<AVX_HalfDummy, HalfFloat::float16>(HalfFloat::float16*, int, int, int);
template void enlarge_2sqrt3<NoSIMD<float>, float>(float*, int, RegularCorrectionTable&, int, int, int);
template void enlarge_2sqrt3<NoSIMD<double>, double>(double*, int, RegularCorrectionTable&, int, int, int);

KVX_ISA_END

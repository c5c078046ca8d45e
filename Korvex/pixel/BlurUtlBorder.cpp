// Instantiation unit of the border fills.
#include "Korvex/pixel/BlurUtlBorder.h"

// Emits the wrap fills in pairs per sample type, because the up-down pass copies whole padded rows
// and gets its corners from side cells the left-right pass has already filled.
#define KVX_BORDER_WRAP_INST(V, T)                                   \
    template void CopyWrapBorderLR<V, T>(T*, int, int);             \
    template void CopyWrapBorderUD<V, T>(T*, int, int, int);
KVX_BORDER_WRAP_INST(NoSIMD<unsigned char>, unsigned char)
KVX_BORDER_WRAP_INST(NoSIMD<unsigned short>, unsigned short)
KVX_BORDER_WRAP_INST(AVX_HalfDummy, HalfFloat::float16)
KVX_BORDER_WRAP_INST(NoSIMD<double>, double)
#undef KVX_BORDER_WRAP_INST
template void CopyReplicateBorderUD<NoSIMD<double>, double>(double*, int, int, int);
template void ippiCopyMirrorBorder<NoSIMD<double>>(double*, int, int, int, int);

// Compiled instances of the polygon kernels for every weight type.
#include "Korvex/plane/PolygonKernels.h"

KVX_KERNEL_EACH_WEIGHT(KVX_KERNEL_DECL)

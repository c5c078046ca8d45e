#pragma once
// The namespace of the instruction-set level being compiled: KVX_ISA_NS, and KVX_ISA_BEGIN /
// KVX_ISA_END around the hot code. Defined with the image-primitive layer, which has hot code too.
#include "imgprim/IsaNamespace.h"

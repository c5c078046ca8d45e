#pragma once
// Address of row y of a strided plane. Strides are in bytes and the offset is formed in 64-bit
// arithmetic, so large planes never overflow an int.
#include <cstddef>
#include <type_traits>

#include "imgprim/IsaNamespace.h"

namespace imgprim {
KVX_ISA_BEGIN

template <class T>
inline T* rowAt(T* base, std::ptrdiff_t strideBytes, std::ptrdiff_t y) {
    using Byte = std::conditional_t<std::is_const_v<T>, const unsigned char, unsigned char>;
    return reinterpret_cast<T*>(reinterpret_cast<Byte*>(base) + y * strideBytes);
}

KVX_ISA_END
}  // namespace imgprim

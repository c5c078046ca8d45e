#pragma once
// The namespace of the instruction-set level being compiled. The hot code is compiled once per
// level (KVX_ISA is set by the build: x86_64, v2, v3, v4); each level's symbols live in a
// namespace of their own, so a template or inline function compiled for a wide level is never
// taken by the linker for a narrower one. The namespace is inline: the code names nothing of it.
// Defined here, in the lowest layer that has hot code; Korvex/base/IsaNamespace.h passes it on.
#ifndef KVX_ISA
#define KVX_ISA x86_64
#endif
#define KVX_ISA_NS_JOIN_(l) kvx_isa_##l
#define KVX_ISA_NS_JOIN(l) KVX_ISA_NS_JOIN_(l)
#define KVX_ISA_NS KVX_ISA_NS_JOIN(KVX_ISA)
#define KVX_ISA_BEGIN inline namespace KVX_ISA_NS {
#define KVX_ISA_END }

// cpuid and xgetbv. Vendor strings are not consulted: a feature counts when the processor reports
// it and the operating system has enabled the state it needs.
#include "imgprim/CpuFeatures.h"

#include <cpuid.h>

namespace imgprim {
namespace {

// Reads extended control register 0, whose value comes back split over EDX:EAX. The instruction
// faults unless the operating system has enabled XSAVE, so call this only after the OSXSAVE bit
// has been seen.
uint64_t xgetbv0() {
    uint32_t lo, hi;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (static_cast<uint64_t>(hi) << 32) | lo;
}

// Later cpuid queries reuse a to d, so the leaf 1 bits have to be tested before leaf 7 overwrites
// them.
uint64_t readFeatures() {
    unsigned a, b, c, d;
    uint64_t f = 0;
    const unsigned maxLeaf = static_cast<unsigned>(__get_cpuid_max(0, nullptr));
    if (maxLeaf < 1 || !__get_cpuid(1, &a, &b, &c, &d)) return f;
    if (d & bit_SSE2) f |= kSSE2;
    if (c & bit_SSE3) f |= kSSE3;
    if (c & bit_SSSE3) f |= kSSSE3;
    if (c & bit_SSE4_1) f |= kSSE41;
    if (c & bit_SSE4_2) f |= kSSE42;
    if (c & bit_POPCNT) f |= kPOPCNT;
    if (c & bit_CMPXCHG16B) f |= kCX16;
    if (c & bit_FMA) f |= kFMA;
    if (c & bit_F16C) f |= kF16C;
    if (c & bit_MOVBE) f |= kMOVBE;
    const bool avx = (c & bit_AVX) != 0;
    if ((c & bit_OSXSAVE) != 0) {
        const uint64_t xcr0 = xgetbv0();
        // Both bits must be set, hence the compare with the mask. An xcr0 of 0x7 gives kOSYMM but
        // not kOSZMM.
        if ((xcr0 & 0x6) == 0x6) f |= kOSYMM;            // SSE and AVX state
        if ((xcr0 & 0xE6) == 0xE6) f |= kOSZMM;          // plus opmask, ZMM0-15 upper, ZMM16-31
    }
    // Records the processor's bit alone; isaLevelOf asks for kOSYMM as well before it grants V3.
    if (avx) f |= kAVX;
    if (maxLeaf >= 7 && __get_cpuid_count(7, 0, &a, &b, &c, &d)) {
        if (b & bit_AVX2) f |= kAVX2;
        if (b & bit_BMI) f |= kBMI1;
        if (b & bit_BMI2) f |= kBMI2;
        if (b & bit_AVX512F) f |= kAVX512F;
        if (b & bit_AVX512BW) f |= kAVX512BW;
        if (b & bit_AVX512CD) f |= kAVX512CD;
        if (b & bit_AVX512DQ) f |= kAVX512DQ;
        if (b & bit_AVX512VL) f |= kAVX512VL;
    }
    // Extended leaves have their own maximum, queried separately from the basic one.
    const unsigned maxExtended = static_cast<unsigned>(__get_cpuid_max(0x80000000u, nullptr));
    if (maxExtended >= 0x80000001u && __get_cpuid(0x80000001u, &a, &b, &c, &d)) {
        if (c & bit_LAHF_LM) f |= kLAHF;
        if (c & bit_ABM) f |= kLZCNT;
    }
    return f;
}

}  // namespace

uint64_t cpuFeatures() {
    static const uint64_t word = readFeatures();
    return word;
}

// Each mask contains the one below it, so testing from the top finds the highest complete level.
// One missing bit drops the whole level: a word with every feature but kOSZMM yields V3, and one
// that also lacks kMOVBE yields V2.
IsaLevel isaLevelOf(uint64_t f) {
    constexpr uint64_t v2 = kSSE2 | kSSE3 | kSSSE3 | kSSE41 | kSSE42 | kPOPCNT | kCX16 | kLAHF;
    constexpr uint64_t v3 = v2 | kAVX | kAVX2 | kBMI1 | kBMI2 | kFMA | kF16C | kLZCNT | kMOVBE | kOSYMM;
    constexpr uint64_t v4 = v3 | kAVX512F | kAVX512BW | kAVX512CD | kAVX512DQ | kAVX512VL | kOSZMM;
    if ((f & v4) == v4) return IsaLevel::V4;
    if ((f & v3) == v3) return IsaLevel::V3;
    if ((f & v2) == v2) return IsaLevel::V2;
    return IsaLevel::Baseline;
}

const char* isaLevelName(IsaLevel level) {
    switch (level) {
        case IsaLevel::V4: return "x86-64-v4";
        case IsaLevel::V3: return "x86-64-v3";
        case IsaLevel::V2: return "x86-64-v2";
        default: return "x86-64";
    }
}

}  // namespace imgprim

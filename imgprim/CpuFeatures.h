#pragma once
// The processor feature word: what the processor reports through cpuid and what the operating
// system has enabled (xgetbv), on any vendor. Filled once, thread-safely, on first use.
#include <cstdint>

namespace imgprim {

enum CpuFeature : uint64_t {
    kSSE2 = 1ull << 0,
    kSSE3 = 1ull << 1,
    kSSSE3 = 1ull << 2,
    kSSE41 = 1ull << 3,
    kSSE42 = 1ull << 4,
    kPOPCNT = 1ull << 5,
    kCX16 = 1ull << 6,
    kLAHF = 1ull << 7,
    kAVX = 1ull << 8,
    kAVX2 = 1ull << 9,
    kBMI1 = 1ull << 10,
    kBMI2 = 1ull << 11,
    kFMA = 1ull << 12,
    kF16C = 1ull << 13,
    kLZCNT = 1ull << 14,
    kMOVBE = 1ull << 15,
    kAVX512F = 1ull << 16,
    kAVX512BW = 1ull << 17,
    kAVX512CD = 1ull << 18,
    kAVX512DQ = 1ull << 19,
    kAVX512VL = 1ull << 20,
    kOSYMM = 1ull << 21,  // the operating system saves the YMM state
    kOSZMM = 1ull << 22,  // ... and the opmask and ZMM state
};

// x86-64 micro-architecture levels.
enum class IsaLevel : int { Baseline = 0, V2 = 1, V3 = 2, V4 = 3 };

uint64_t cpuFeatures();
// The highest level whose every feature (and the register state it needs) is present.
IsaLevel isaLevelOf(uint64_t features);
inline IsaLevel cpuIsaLevel() { return isaLevelOf(cpuFeatures()); }
const char* isaLevelName(IsaLevel level);

}  // namespace imgprim

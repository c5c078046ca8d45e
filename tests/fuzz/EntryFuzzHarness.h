#pragma once
// Bytes to one render through our host and the effect's entry point, shared by the fuzz target
// (entry_fuzz.cpp) and the replay test that runs the corpus in the normal suite.
//
// The bytes choose the host, the render path, the depth and the pixel format the host reports,
// the frame size, row pads and row-bytes overrides, the output world's size, the downsample
// factor, every parameter's raw value, the layer's solid flag, the host failures and the pixels.
// A run breaks a rule when the entry returns anything but a host error code or a render, writes
// a guard byte or the input, leaves the host's ledger unbalanced, or keeps a render slot or
// worker threads. Crashes, aborts and hangs are the fuzzer's (or the test runner's) to see.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvfuzz {

// The choices of one input as the bytes give them, before they are folded into host options
// (the folding lives in runCase, so a seed written with encode() means the same in every build).
struct FuzzCase {
    uint8_t flags = 0;         // bit 0 Premiere Pro, 1 smart path, 2 "ja_JP", 3 solid layer, 4 bottom-up
    uint8_t depth = 0;         // % 3: 8, 16, 32 bits per channel
    uint8_t format = 0;        // < 128: the depth's own format; else a code from a table, declared or not
    uint8_t width = 0;         // % 64 + 1; from 0xF0 up 0 (a world without columns)
    uint8_t height = 0;        // % 64 + 1; from 0xF0 up 0 (without rows)
    uint8_t inRowPad = 0;      // bytes after every input row
    uint8_t outRowPad = 0;     // bytes after every output row
    uint8_t rowBytesMode = 0;  // < 160: the input's own row bytes; else an override from rowBytesRaw
                               //   (bit 0 flips its sign; for one row, bit 1 any value, bit 2 extremes)
    uint32_t rowBytesRaw = 0;
    uint8_t outDelta = 0;      // output world larger or smaller than asked (0, -1, 1, -2, 2, 3 by
                               //   nibble % 6): low nibble columns, high nibble rows
    uint8_t downsample = 0;    // below 0x80: num 1 + (b & 3), den 1 + (b >> 2) % 8; from 0x80 up the
                               //   raw fields below, over the record's whole ranges ((b >> 2) & 3:
                               //   both raw, raw num, raw den, or extremes of both)
    uint8_t radiusMode = 0;    // how radiusRaw becomes the "Radius" value (in range, or not)
    uint32_t radiusRaw = 0;
    uint8_t gainMode = 0;      // how gainRaw becomes the "Gain" value
    uint32_t gainRaw = 0;
    uint8_t popup[4] = {};     // "Gain Type", "Edge", "Shape", "Accuracy": mostly a choice, else any value
    uint8_t fault[2] = {};     // host failures during the render, each one or none
    uint8_t faultArg = 0;      // low 2 bits: the error failing callbacks return; bits 2-4: parameter index
    uint8_t setupFault = 0;    // a failure during global or parameter setup, or none
    uint32_t downsampleNumRaw = 0;  // only present (and encoded) when downsample >= 0x80
    uint32_t downsampleDenRaw = 0;
    std::vector<uint8_t> pixels;  // sample bytes, repeated over the frame
};

FuzzCase decode(const uint8_t* data, std::size_t size);
std::vector<uint8_t> encode(const FuzzCase& c);

// Sets up a fresh host, renders the case once; empty when every rule held, else what broke.
// *err, when given, receives what the setup (when it failed) or the render returned.
std::string runCase(const FuzzCase& c, int32_t* err = nullptr);
inline std::string runBytes(const uint8_t* data, std::size_t size, int32_t* err = nullptr) {
    return runCase(decode(data, size), err);
}

}  // namespace orvfuzz

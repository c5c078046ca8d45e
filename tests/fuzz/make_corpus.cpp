// Writes the seed inputs of the fuzz corpus: one per main path, plus the hostile values and
// host failures the fuzzer should start from. Usage: fuzz_make_corpus <folder>
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/fuzz/EntryFuzzHarness.h"

using orvfuzz::FuzzCase;

namespace {

std::vector<uint8_t> ramp(int n, int start, int step) {
    std::vector<uint8_t> v;
    for (int i = 0; i < n; ++i) v.push_back(static_cast<uint8_t>(start + i * step));
    return v;
}

// Popup bytes below 0xE0 pick choice 1 + b % n.
FuzzCase base(uint8_t flags, uint8_t depth, int w, int h, int radiusPixels) {
    FuzzCase c;
    c.flags = flags;
    c.depth = depth;
    c.width = static_cast<uint8_t>(w - 1);
    c.height = static_cast<uint8_t>(h - 1);
    c.radiusMode = 1;  // whole pixels
    c.radiusRaw = static_cast<uint32_t>(radiusPixels);
    c.gainRaw = 163840;  // 2.5
    c.pixels = ramp(61, 7, 37);
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    enum : uint8_t { PR = 1, SMART = 2, JA = 4, SOLID = 8, BOTTOM_UP = 16 };
    std::vector<std::pair<std::string, FuzzCase>> seeds;
    auto add = [&](const char* name, FuzzCase c) { seeds.emplace_back(name, std::move(c)); };

    FuzzCase c = base(SMART, 0, 23, 17, 5);
    c.popup[1] = 1;  // Expand
    c.popup[2] = 1;  // octagon
    add("seed-ae-smart-8-expand-octagon", c);

    c = base(SMART | SOLID | JA, 1, 16, 12, 4);
    c.popup[0] = 1;  // Gamma
    c.gainMode = 2;
    c.gainRaw = 8;   // 2.5 from the special values
    add("seed-ae-smart-16-auto-solid-hexagon-gamma", c);

    c = base(SMART, 2, 9, 7, 3);
    c.popup[0] = 3;  // Glow
    c.popup[1] = 3;  // Mirror
    c.pixels = ramp(40, 0xC0, 1);  // every special float
    add("seed-ae-smart-32-special-floats-glow", c);

    c = base(PR | BOTTOM_UP, 1, 12, 10, 2);
    c.popup[1] = 3;  // Mirror
    c.popup[2] = 2;  // 12-gon
    c.pixels = ramp(32, 0xE0, 1);  // white, over white, full scale
    add("seed-pr-16-bottom-up-over-white", c);

    c = base(PR, 2, 14, 6, 3);
    c.popup[1] = 4;  // Tile
    c.popup[2] = 3;  // 16-gon
    c.popup[3] = 1;  // High
    add("seed-pr-32-tile-16gon-high", c);

    c = base(0, 0, 20, 20, 26);
    c.downsample = 1 << 2;  // 1/2
    c.popup[3] = 2;  // Legacy
    add("seed-ae-plain-8-half-resolution-legacy", c);

    c = base(0, 1, 8, 8, 0);
    c.popup[0] = 2;  // Glow(Shine Only) at radius 0
    c.gainMode = 2;
    c.gainRaw = 0;
    add("seed-ae-plain-16-radius0-glow", c);

    c = base(SMART, 0, 6, 5, 0);
    c.radiusMode = 6;
    c.radiusRaw = 3u << 24;  // radius just above the range
    c.popup[0] = 0xE1;       // a fifth gain type
    add("seed-values-out-of-range", c);

    c = base(SMART, 0, 6, 5, 3);
    c.fault[0] = 0x90;  // no handle suite
    add("seed-fault-handle-suite", c);

    c = base(SMART, 1, 6, 5, 3);
    c.fault[0] = 0x90 + 6;      // checkout_param of "Edge" fails
    c.fault[1] = 0x90 + 8;      // and the layer's pixels
    c.faultArg = (4 << 2) | 1;  // with an out-of-memory error
    add("seed-fault-checkouts", c);

    c = base(PR, 1, 7, 7, 2);
    c.format = 128 + 0;  // After Effects' ARGB32, not declared to Premiere Pro
    add("seed-pr-undeclared-format", c);

    c = base(0, 0, 10, 4, 2);
    c.rowBytesMode = 160;
    c.rowBytesRaw = 30;  // input rows shorter than their pixels
    c.outDelta = 0x11;   // output a row and a column short
    add("seed-rowbytes-and-output-too-small", c);

    c = base(PR | BOTTOM_UP, 0, 5, 1, 1);
    c.rowBytesMode = 160 | 2;
    c.rowBytesRaw = 0xFFFFFF00u;  // any row bytes for a frame of one row
    add("seed-pr-one-row-any-rowbytes", c);

    c = base(0, 0, 5, 5, 1);
    c.setupFault = 0xC0 + 4;  // add_param of "Gain" fails
    add("seed-setup-add-param-fails", c);

    // Worlds without columns or rows: once the empty output stopped the blur at an assertion,
    // and a frame without rows passed its null plane to memset.
    c = base(SMART, 0, 7, 7, 5);
    c.width = 0xF0;  // no columns
    add("seed-ae-smart-8-no-columns-auto", c);

    c = base(PR, 2, 10, 1, 0);
    c.height = 0xF0;  // no rows
    c.popup[0] = 2;   // Glow(Shine Only) at radius 0
    add("seed-pr-32-no-rows-glow", c);

    // Downsample factors from the record's whole ranges: a numerator of 1000 at radius 10000 (once
    // an overflowing float-to-int conversion), and a zero denominator.
    c = base(SMART, 0, 8, 6, 0);
    c.downsample = 0x80;  // both raw
    c.downsampleNumRaw = 1000;
    c.downsampleDenRaw = 1;
    c.radiusMode = 6;
    c.radiusRaw = 5u << 24;  // 10000, the top of the range
    add("seed-downsample-1000-radius-10000", c);

    c = base(0, 1, 8, 6, 3);
    c.downsample = 0x80 | (2 << 2);  // raw denominator
    c.downsampleNumRaw = 0;
    c.downsampleDenRaw = 0;
    c.popup[1] = 1;  // Expand
    add("seed-downsample-zero-denominator", c);

    for (const auto& [name, fc] : seeds) {
        const std::vector<uint8_t> bytes = orvfuzz::encode(fc);
        std::ofstream out(std::string(argv[1]) + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", name.c_str());
            return 1;
        }
    }
    std::printf("%zu seeds\n", seeds.size());
    return 0;
}

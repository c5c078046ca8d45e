// libFuzzer target: every input is one render through our host and the effect's entry point. A
// broken rule aborts, so that libFuzzer keeps the input as a crash.
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/EntryFuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string broke = orvfuzz::runBytes(data, size);
    if (!broke.empty()) {
        std::fprintf(stderr, "entry_fuzz: %s\n", broke.c_str());
        std::fflush(stderr);
        std::abort();
    }
    return 0;
}

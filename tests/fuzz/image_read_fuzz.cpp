// libFuzzer target of one image reader (ORVANE_READ_FORMAT, set by the build: one executable per
// format). A broken rule aborts, so that libFuzzer keeps the input as a crash; memory past the
// run's limit is libFuzzer's own failure.
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/ImageReadHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string broke = orvfuzz::readImageBytes(ocli::FileFormat::ORVANE_READ_FORMAT, data, size);
    if (!broke.empty()) {
        std::fprintf(stderr, "image_read_fuzz: %s\n", broke.c_str());
        std::fflush(stderr);
        std::abort();
    }
    return 0;
}

// The fuzz corpus in the normal suite: every seed and every input the fuzzer once broke the
// effect with, replayed through the fuzz target's own function.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/fuzz/EntryFuzzHarness.h"

namespace fs = std::filesystem;

TEST(FuzzCorpus, EveryInputRendersOrReturnsAnError) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(ORVANE_FUZZ_CORPUS)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 12u) << ORVANE_FUZZ_CORPUS;
    int rendered = 0;
    for (const fs::path& p : files) {
        std::ifstream in(p, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        int32_t err = -1;
        EXPECT_EQ(orvfuzz::runBytes(bytes.data(), bytes.size(), &err), "") << p.filename() << ", err " << err;
        rendered += err == 0;
    }
    // The seeds of the main paths render; a harness that refused everything would test nothing.
    EXPECT_GE(rendered, 7);
}

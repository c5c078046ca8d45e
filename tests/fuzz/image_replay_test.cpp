// The image readers' fuzz corpora in the normal suite: every seed and every input that once broke
// a reader, replayed through the fuzz targets' own function.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/fuzz/ImageReadHarness.h"

namespace fs = std::filesystem;

TEST(ImageFuzzCorpus, EveryInputIsReadOrRefused) {
    const struct {
        const char* folder;
        ocli::FileFormat format;
    } readers[] = {{"corpus-png", ocli::FileFormat::Png},
                   {"corpus-tiff", ocli::FileFormat::Tiff},
                   {"corpus-exr", ocli::FileFormat::Exr},
                   {"corpus-jpeg", ocli::FileFormat::Jpeg}};
    for (const auto& r : readers) {
        SCOPED_TRACE(r.folder);
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(fs::path(ORVANE_FUZZ_DIR) / r.folder)) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        ASSERT_GE(files.size(), 4u);
        int read = 0, defects = 0;
        for (const fs::path& p : files) {
            std::ifstream in(p, std::ios::binary);
            const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            bool ok = false;
            EXPECT_EQ(orvfuzz::readImageBytes(r.format, bytes.data(), bytes.size(), &ok), "") << p.filename();
            read += ok;
            // The defects' inputs are damaged files: each must be refused.
            if (p.filename().string().rfind("defect-", 0) == 0) {
                ++defects;
                EXPECT_FALSE(ok) << p.filename() << " was read";
            }
        }
        // The seeds read; a reader that refused everything would test nothing.
        EXPECT_GE(read, 3);
        EXPECT_GE(defects, 1);
    }
}

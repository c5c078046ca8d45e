// PNG encoding and decoding as the command line does them.
//   cli_png_encoding encode [-n RUNS] [-t THREADS] IMAGE...
//     a row per deflate level (0 to 9) and filter (none, sub, up, average, paeth, adaptive):
//     level, filter, then per image the median time (ms) of RUNS writes to a file in memory with
//     one thread and with THREADS (default: every core), and the size (bytes). The runs of the
//     two thread counts alternate.
//   cli_png_encoding decode [-n RUNS] IMAGE...
//     a row per image: the median time (ms) of RUNS reads by the command line's reader and by
//     libspng (row by row into the image, as the reader did before), alternating.
// See png_encoding.sh.
#include <spng.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "cli/ImageFile.h"
#include "cli/ImagePng.h"

namespace {

double now() { return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Writes the image into the memory file; returns its size (0 on failure).
std::size_t encode(int fd, const ocli::FileImage& img, const ocli::codec::png::EncodeSettings& s) {
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) return 0;
    std::string error;
    if (!ocli::codec::png::writeFile(fd, img, s, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 0;
    }
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
}

// The reader before: libspng, the file's own samples, row by row onto the growing image.
bool readWithSpng(const std::string& path, std::vector<uint8_t>* data) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_file(ctx, f);
    spng_set_crc_action(ctx, SPNG_CRC_ERROR, SPNG_CRC_ERROR);
    spng_ihdr ihdr{};
    std::size_t size = 0;
    bool ok = spng_get_ihdr(ctx, &ihdr) == 0 && spng_decoded_image_size(ctx, SPNG_FMT_PNG, &size) == 0 &&
              spng_decode_image(ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_DECODE_PROGRESSIVE) == 0;
    const std::size_t row = size / ihdr.height;
    data->clear();
    data->reserve(row);
    for (int r = 0; ok && r != SPNG_EOI;) {
        data->resize(data->size() + row);
        r = spng_decode_row(ctx, data->data() + data->size() - row, row);
        ok = r == 0 || r == SPNG_EOI;
    }
    ok = ok && spng_decode_chunks(ctx) == 0;
    spng_ctx_free(ctx);
    std::fclose(f);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: cli_png_encoding encode|decode [-n RUNS] [-t THREADS] IMAGE...\n");
        return 2;
    }
    const bool decode = std::strcmp(argv[1], "decode") == 0;
    int runs = 5, threads = static_cast<int>(std::thread::hardware_concurrency()), first = 2;
    for (; first + 1 < argc && argv[first][0] == '-'; first += 2)
        (argv[first][1] == 'n' ? runs : threads) = std::atoi(argv[first + 1]);
    std::vector<std::string> paths(argv + first, argv + argc);
    if (decode) {
        for (const std::string& p : paths) {
            std::vector<double> ours, spng;
            for (int r = 0; r < runs; ++r) {
                ocli::FileImage img;
                std::string error;
                double t = now();
                if (!ocli::readImage(p, &img, &error)) return std::fprintf(stderr, "%s: %s\n", p.c_str(), error.c_str()), 2;
                ours.push_back(now() - t);
                std::vector<uint8_t> data;
                t = now();
                if (!readWithSpng(p, &data)) return std::fprintf(stderr, "%s: libspng failed\n", p.c_str()), 2;
                spng.push_back(now() - t);
            }
            std::printf("%s\t%.1f\t%.1f\n", p.c_str(), median(ours), median(spng));
        }
        return 0;
    }
    std::vector<ocli::FileImage> images;
    for (const std::string& p : paths) {
        ocli::FileImage img;
        std::string error;
        if (!ocli::readImage(p, &img, &error)) return std::fprintf(stderr, "%s: %s\n", p.c_str(), error.c_str()), 2;
        images.push_back(std::move(img));
    }
    const int fd = ::memfd_create("png-encoding", 0);
    const char* const filters[] = {"none", "sub", "up", "average", "paeth", "adaptive"};
    for (int level = 0; level <= 9; ++level)
        for (int filter = 0; filter <= ocli::codec::png::kAdaptive; ++filter) {
            std::printf("%d\t%s", level, filters[filter]);
            for (const ocli::FileImage& img : images) {
                std::vector<double> one, all;
                std::size_t size = 0;
                for (int r = 0; r < runs; ++r)
                    for (int n : {1, threads}) {
                        const double t = now();
                        size = encode(fd, img, {level, filter, n});
                        (n == 1 ? one : all).push_back(now() - t);
                    }
                std::printf("\t%.1f\t%.1f\t%zu", median(one), median(all), size);
            }
            std::printf("\n");
            std::fflush(stdout);
        }
    return 0;
}

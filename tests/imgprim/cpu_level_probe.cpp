// Prints the instruction-set level the processor feature word selects. With `--at-least LEVEL`
// it exits 0 when the processor has that level and 77 (a skipped test) when it has not, so a
// test built for a wide level runs only where the processor can run it.
#include <cstdio>
#include <cstring>

#include "imgprim/CpuFeatures.h"

int main(int argc, char** argv) {
    const imgprim::IsaLevel level = imgprim::cpuIsaLevel();
    if (argc == 3 && std::strcmp(argv[1], "--at-least") == 0) {
        const char* names[] = {"x86_64", "v2", "v3", "v4"};
        for (int l = 0; l < 4; ++l)
            if (std::strcmp(argv[2], names[l]) == 0) {
                if (static_cast<int>(level) >= l) return 0;
                std::printf("this processor runs %s, not %s: skipped\n", imgprim::isaLevelName(level), argv[2]);
                return 77;
            }
        std::fprintf(stderr, "unknown level %s\n", argv[2]);
        return 2;
    }
    std::printf("%s\n", imgprim::isaLevelName(level));
    return 0;
}

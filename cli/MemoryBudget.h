#pragma once
// How much memory a frame takes at its peak, how much the process may take, and the figures as
// people read them.
#include <cstdint>
#include <string>

#include "host/OrvaneHost.h"

namespace ocli {

// One frame as the render will see it: the decoded input's size and depth, the parameters and
// the host's side (RenderOptions::solid as the frame will be rendered).
struct FrameSpec {
    int width = 0;
    int height = 0;
    int depth = 8;
    ohost::App app = ohost::App::AfterEffects;
    ohost::ParamValues values;
    ohost::RenderOptions render;
};

// The peak of one frame, in bytes, term by term (see estimateFrameMemory).
struct FrameMemory {
    uint64_t process = 0;      // the command with the effect module loaded, before any frame
    uint64_t decodedInput = 0; // the input file's pixels, alive until the frame is written
    uint64_t hostWorlds = 0;   // the host's share: its input world, the check copy of it, its output world
    uint64_t outputImage = 0;  // the rendered pixels handed back by the host and written to the file
    uint64_t effect = 0;       // the effect's scratch for this frame; its render slot keeps it afterwards
    int outWidth = 0, outHeight = 0;  // the output's size (an expanded one may pass the hosts' limit)
    uint64_t total() const { return process + decodedInput + hostWorlds + outputImage + effect; }
    // What the frame adds to a process that is already running.
    uint64_t frame() const { return total() - process; }
};

FrameMemory estimateFrameMemory(const FrameSpec& spec);

// What frames may take: the memory available to the process, or what --memory set.
struct MemoryBudget {
    uint64_t bytes = 0;          // for frames, beyond what the process already holds
    std::string what;            // how the figure reads in a message: "available", "allowed by --memory", ...
    bool addressSpace = false;   // the limit counts address space (ulimit -v / -d), not resident memory
    uint64_t threadReserve = 0;  // address space each running frame's threads reserve, under such a limit
};

// The least of: MemAvailable (/proc/meminfo), the cgroup's limit less its usage (v2 or v1, this
// process's group and its parents), RLIMIT_AS and RLIMIT_DATA less what the process maps. Read
// once the effect module is loaded, so that its mappings count.
MemoryBudget availableMemory();
// A budget of `bytes` for the whole process, as --memory gives it.
MemoryBudget memoryBudgetOf(uint64_t bytes);

// Under an address-space limit glibc's per-thread malloc arenas (64 MB of address space each)
// would take what the frames need: from here on the threads share one.
void shareMallocArenaUnderAddressLimit();

// "2G", "512M", "1.5T", "4096": K, M, G, T are powers of 1024, an optional trailing B (or iB)
// is allowed, no suffix means bytes. False for anything else, zero or too large.
bool parseSize(const std::string& text, uint64_t* bytes);
// "15.3 GB" (powers of 1024, as parseSize reads them), "640 MB", "12 KB", "100 bytes".
std::string formatSize(uint64_t bytes);

}  // namespace ocli

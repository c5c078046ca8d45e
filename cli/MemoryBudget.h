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
    int channels = 4;  // the file's layout
    ohost::App app = ohost::App::AfterEffects;
    ohost::ParamValues values;
    ohost::RenderOptions render;
};

// The peak of one frame, in bytes, term by term (see estimateFrameMemory). The effect's scratch
// has two figures: what it allocates, which is what an address-space limit (ulimit -v) counts,
// and what it writes, which is what becomes resident and so what memory limits count.
struct FrameMemory {
    uint64_t process = 0;      // the command with the effect module loaded, before any frame
    uint64_t decodedInput = 0; // the input in the host's layout, under the host's input world
    uint64_t outputImage = 0;  // the output world, handed back by the host and written to the file
    uint64_t writtenImage = 0; // the result in the file's layout where the input's memory cannot hold it
    uint64_t effect = 0;         // the effect's scratch as allocated; its render slot keeps it afterwards
    uint64_t effectResident = 0; // the part of it the render writes
    int outWidth = 0, outHeight = 0;  // the output's size (an expanded one may pass the hosts' limit)
    uint64_t passing() const { return decodedInput + outputImage + writtenImage; }
    // The scratch as the limit of that kind counts it.
    uint64_t effectCounted(bool addressSpace) const { return addressSpace ? effect : effectResident; }
    // The peak resident size of the whole command rendering this frame alone, and under an
    // address-space limit the address space it takes.
    uint64_t total(bool addressSpace = false) const { return process + passing() + effectCounted(addressSpace); }
    // What the frame adds to a process that is already running.
    uint64_t frame(bool addressSpace = false) const { return total(addressSpace) - process; }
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

// How malloc serves the frames, set before any thread of ours allocates. A frame's buffers
// (decoded picture, worlds, file image: megabytes each) stay in the heap when freed and serve the
// next buffer, instead of being mapped afresh and cleared again by the kernel page by page (an HD
// frame at radius 0 takes 7 % less time); the peak grows by a few of them, within what the
// memory estimate allows for. Under an address-space limit the threads also share one arena:
// glibc's per-thread arenas (64 MB of address space each) would take what the frames need.
void tuneMallocForFrames();

// "2G", "512M", "1.5T", "4096": K, M, G, T are powers of 1024, an optional trailing B (or iB)
// is allowed, no suffix means bytes. False for anything else, zero or too large.
bool parseSize(const std::string& text, uint64_t* bytes);
// "15.3 GB" (powers of 1024, as parseSize reads them), "640 MB", "12 KB", "100 bytes".
std::string formatSize(uint64_t bytes);

}  // namespace ocli

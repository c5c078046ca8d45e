// orvane render: plans the frames (every input, output and limit checked before anything is
// rendered), then reads, converts, renders and writes them, several at once as memory allows,
// and reports what became of them.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <system_error>
#include <thread>
#include <new>
#include <utility>
#include <vector>

#include "cli/Commands.h"
#include "cli/EffectRules.h"
#include "cli/ImageFile.h"
#include "cli/MemoryBudget.h"
#include "cli/OutputFile.h"
#include "cli/PixelLayout.h"
#include "cli/Progress.h"
#include "cli/SequenceRunner.h"

namespace ocli {

static_assert(kMaxImageSide == PF_MAX_WORLD_WIDTH && kMaxImageSide == PF_MAX_WORLD_HEIGHT,
              "the files' size limit is the hosts' world limit");

namespace {

struct Frame {
    std::string in, out;
    FileFormat format = FileFormat::Png;
    ImageInfo info;
    bool solid = false;        // rendered as a solid layer: --solid, or an opaque file
    bool opacityKnown = false; // solid is what the pixels say (no alpha channel, or decoded)
    FrameMemory memory;
};

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Something other than a regular file (a FIFO, a device, a socket) is at `path`.
bool isSpecial(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

// A file's identity (device, inode), whatever path names it; none for a file that does not exist.
using FileId = std::pair<dev_t, ino_t>;
bool fileId(const std::string& path, FileId* id) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    *id = {st.st_dev, st.st_ino};
    return true;
}

std::string depthName(int depth) { return depth == 32 ? "float" : std::to_string(depth) + "-bit"; }

std::string sizeText(int64_t w, int64_t h) { return std::to_string(w) + "x" + std::to_string(h); }

// The render options of one frame: the layer is solid for --solid and for opaque files.
ohost::RenderOptions frameRender(const Options& o, bool solid) {
    ohost::RenderOptions r = o.render;
    r.solid = solid && pathOf(o.host.app, r) == ohost::RenderPath::Smart;
    return r;
}

FrameSpec specOf(const Options& o, const Frame& f) {
    FrameSpec s;
    s.width = f.info.width;
    s.height = f.info.height;
    s.depth = f.info.depth;
    s.channels = f.info.channels;
    s.app = o.host.app;
    s.values = o.values;
    s.render = frameRender(o, f.solid);
    return s;
}

// The name checks the file system would fail at write time.
bool nameFits(const std::string& out, std::string* why) {
    const long nameMax = ::pathconf(folderOf(out).c_str(), _PC_NAME_MAX);
    const std::size_t most = nameMax > 0 ? static_cast<std::size_t>(nameMax) : NAME_MAX;
    if (baseName(out).size() > most) {
        *why = "the name is too long for the file system (" + std::to_string(baseName(out).size()) +
               " bytes, at most " + std::to_string(most) + ")";
        return false;
    }
    if (out.size() >= PATH_MAX) {
        *why = "the path is too long (" + std::to_string(out.size()) + " bytes, at most " +
               std::to_string(PATH_MAX - 1) + ")";
        return false;
    }
    return true;
}

// Every check of the files that needs no rendering, so that a bad argument stops the command
// before any file is written. Returns 0 or the exit status after printing the error.
int planFiles(const Options& o, std::vector<Frame>* frames) {
    const std::string& out = o.paths.back();
    const std::size_t inputs = o.paths.size() - 1;
    const bool toFolder = isFolder(out);
    if (inputs > 1 && !toFolder) return failWith(2, out + ": not a folder (several inputs need an existing output folder)");
    std::map<std::string, std::string> writers;  // output path -> the input that writes it
    std::map<FileId, std::string> inputFiles;     // no output may replace any of these
    for (std::size_t i = 0; i < inputs; ++i) {
        FileId id;
        if (fileId(o.paths[i], &id)) inputFiles.emplace(id, o.paths[i]);
    }
    for (std::size_t i = 0; i < inputs; ++i) {
        Frame f;
        f.in = o.paths[i];
        f.out = toFolder ? (out.back() == '/' ? out : out + "/") + baseName(f.in) : out;
        std::string error;
        // Reading a FIFO or a terminal would wait for a writer, and a device is no picture.
        if (isSpecial(f.in) || isFolder(f.in)) return failWith(2, f.in + ": not a regular file");
        if (!probeImage(f.in, &f.info, &error)) return failWith(2, f.in + ": " + error);
        if (!formatForName(f.out, &f.format))
            return failWith(2, f.out + ": unsupported output type (use " + outputExtensions() + ")");
        if (!formatHoldsDepth(f.format, f.info.depth))
            return failWith(2, f.out + ": " + formatName(f.format) + " cannot hold the " + depthName(f.info.depth) +
                                   " image of " + f.in + (f.info.depth == 32 ? " (use .tif or .exr)" : " (use .png or .tif)"));
        if (f.info.depth == 32 && o.host.app == ohost::App::AfterEffects && o.render.path == ohost::RenderPath::Plain)
            return failWith(2, f.in + ": After Effects renders float frames only through the smart path (drop --path plain)");
        if (!nameFits(f.out, &error)) return failWith(2, f.out + ": " + error);
        FileId outId;
        if (fileId(f.out, &outId) && inputFiles.count(outId))
            return failWith(2, f.out + ": would overwrite the input " + inputFiles[outId]);
        if (isFolder(f.out)) return failWith(2, f.out + ": is a folder");
        // Writing replaces the file by renaming a new one over it: a device there would be lost.
        if (isSpecial(f.out)) return failWith(2, f.out + ": not a regular file");
        if (::access(folderOf(f.out).c_str(), W_OK) != 0)
            return failWith(2, f.out + ": cannot write: " + std::strerror(errno));
        auto [it, fresh] = writers.emplace(f.out, f.in);
        if (!fresh) return failWith(2, f.out + ": written by both " + it->second + " and " + f.in);
        f.solid = o.solidGiven || !f.info.hasAlpha();
        f.opacityKnown = f.solid;
        frames->push_back(f);
    }
    return 0;
}

// Whether the planned frame expands past the hosts' world limit; *why says so.
bool tooLarge(const Frame& f, std::string* why) {
    const int64_t w = f.memory.outWidth, h = f.memory.outHeight;
    if (w <= PF_MAX_WORLD_WIDTH && h <= PF_MAX_WORLD_HEIGHT) return false;
    *why = "expanding by " + std::to_string((w - f.info.width) / 2) + " pixels a side makes " + sizeText(w, h) +
           ", above the hosts' " + std::to_string(PF_MAX_WORLD_WIDTH) +
           "-pixel limit (lower --radius, or use another --edge)";
    return true;
}

std::string radiusText(int32_t raw) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", raw / 65536.0);
    return buf;
}

bool tooMuchMemory(const Options& o, const Frame& f, const MemoryBudget& budget, std::string* why) {
    if (f.memory.frame(budget.addressSpace) + budget.threadReserve <= budget.bytes) return false;
    const char* free = o.memory != 0 ? "raise --memory" : budget.addressSpace ? "raise the limit" : "free memory";
    *why = "needs about " + formatSize(f.memory.total(budget.addressSpace)) + " at radius " + radiusText(o.values.radius) + ", " +
           formatSize(budget.bytes) + " " + budget.what + ": lower --radius, use --edge none, or " + free;
    return true;
}

// The checks that need the frames' sizes against the hosts' limits and the memory budget.
// An input whose opacity decides (its alpha may be full everywhere, which makes Auto repeat
// instead of expand) is decoded to settle it.
int planLimits(const Options& o, const MemoryBudget& budget, std::vector<Frame>* frames) {
    for (Frame& f : *frames) {
        f.memory = estimateFrameMemory(specOf(o, f));
        std::string why;
        const bool smart = pathOf(o.host.app, o.render) == ohost::RenderPath::Smart;
        if (!f.opacityKnown && smart && (tooLarge(f, &why) || tooMuchMemory(o, f, budget, &why))) {
            FileImage file;
            std::string error;
            if (!readImage(f.in, &file, &error)) return failWith(2, f.in + ": " + error);
            f.solid = isOpaque(file);
            f.opacityKnown = true;
            f.memory = estimateFrameMemory(specOf(o, f));
        }
        why.clear();
        if (tooLarge(f, &why)) return failWith(2, f.in + ": " + why);
        if (tooMuchMemory(o, f, budget, &why)) return failWith(2, f.in + " " + why);
    }
    return 0;
}

// A file read on a thread of its own from construction on: the first frame's decoding overlaps
// the loading and set-up of the effect module.
class ReadAhead {
public:
    explicit ReadAhead(const std::string& path) {
        try {
            thread_ = std::thread([this, path] {
                try {
                    ok_ = readImage(path, &image_, &error_);
                } catch (const std::exception& e) {
                    error_ = e.what();
                }
            });
        } catch (const std::system_error&) {
            // No thread to be had: the frame reads its file itself.
        }
    }
    ~ReadAhead() {
        if (thread_.joinable()) thread_.join();
    }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The read's result, once it is done; false when there is none (no thread could be started,
    // or it was taken), and the caller reads the file itself.
    bool take(FileImage* image, bool* ok, std::string* error) {
        if (!thread_.joinable()) return false;
        thread_.join();
        *image = std::move(image_);
        *ok = ok_;
        *error = std::move(error_);
        return true;
    }

private:
    std::thread thread_;
    bool ok_ = false;
    FileImage image_;
    std::string error_;
};

FrameOutcome renderFrameOrThrow(ohost::Host& host, const Options& o, const Frame& f, RenderTurns& turns, int threads,
                                ReadAhead* early) {
    FileImage file;
    std::string error;
    bool read = false;
    if (early == nullptr || !early->take(&file, &read, &error)) read = readImage(f.in, &file, &error);
    if (!read) return {2, f.in + ": " + error};
    if (!formatHoldsDepth(f.format, file.depth))  // the file changed since it was checked
        return {2, f.out + ": " + formatName(f.format) + " cannot hold the " + depthName(file.depth) + " image of " + f.in};
    // An opaque picture is a solid layer: Auto then repeats its edges and keeps its size.
    const ohost::RenderOptions render = frameRender(o, o.solidGiven || isOpaque(file));
    const ohost::App app = o.host.app;
    FileTraits traits;  // the layout and metadata the result keeps
    HostFrame input = toHostImage(std::move(file), app, &traits, threads);
    traits.addsTransparency = addsTransparency(effectiveEdge(o.values, app, render));
    // The host's checks are off: the input world lies over `input`, the output world's memory
    // comes back in r.output.
    ohost::RenderedFrame r;
    {
        RenderTurns::Turn turn(turns);
        r = host.render(ohost::viewOf(input), o.values, render);
    }
    if (r.result.err != 0) {
        std::string line = f.in + ": the effect failed to render (error " + std::to_string(r.result.err) + ")";
        if (!r.result.message.empty()) line += ": " + r.result.message;
        return {1, line};
    }
    if (r.output.width < 1 || r.output.height < 1) return {1, f.in + ": the effect returned an empty frame"};
    const FileImage result = toFileImage(std::move(r.output), app, std::move(traits), r.result.originX,
                                         r.result.originY, threads, std::move(input.data));
    if (!writeImage(f.out, f.format, result, o.write, &error)) return {2, f.out + ": " + error};
    return {};
}

// The host and the conversions allocate whole frames; running out of memory fails this frame.
FrameOutcome renderFrame(ohost::Host& host, const Options& o, const Frame& f, RenderTurns& turns, int threads,
                         ReadAhead* early) {
    try {
        return renderFrameOrThrow(host, o, f, turns, threads, early);
    } catch (const std::bad_alloc&) {
        return {1, f.in + ": not enough memory to render it"};
    } catch (const std::exception& e) {
        return {1, f.in + ": " + e.what()};
    }
}

void warnOfCopy(const Options& o) {
    if (o.quiet || !copiesInput(o.values, o.render)) return;
    if (o.values.radius == 0)
        std::fputs("orvane: warning: radius 0 (the default) leaves the picture unchanged; give --radius to blur\n",
                   stderr);
    else
        std::fprintf(stderr, "orvane: warning: radius %s is 0 pixels at this resolution and leaves the picture unchanged\n",
                     radiusText(o.values.radius).c_str());
}

// The end of a sequence: every failed frame, then what was written where.
int report(const Options& o, const std::vector<Frame>& frames, const RunReport& r) {
    const int count = static_cast<int>(frames.size());
    for (const auto& [i, outcome] : r.failures) failWith(outcome.status, outcome.message);
    if (count == 1) return r.failures.empty() ? 0 : r.failures.front().second.status;
    const std::string where = o.paths.back();
    if (!r.failures.empty()) {
        std::fprintf(stderr, "orvane: wrote %d of %d frames to %s in %.1f s; %zu failed\n", r.done, count,
                     where.c_str(), r.seconds, r.failures.size());
        return 2;
    }
    if (!o.quiet)
        std::fprintf(stderr, "orvane: wrote %d frames to %s in %.1f s (%s)\n", r.done, where.c_str(), r.seconds,
                     rateText(r.done, r.seconds).c_str());
    return 0;
}

}  // namespace

int runRender(const Options& o) {
    std::vector<Frame> frames;
    if (int status = planFiles(o, &frames)) return status;
    tuneMallocForFrames();  // before any thread of ours takes an arena of its own
    ReadAhead first(frames.front().in);
    HostSession session;
    ohost::HostConfig config = o.host;
    config.checks = false;  // the tests' checks of the worlds; here pure cost
    if (!openHost(config, SetUp::GlobalAndParams, &session)) return 1;
    // Read with the module loaded, so that its mappings count under an address-space limit.
    const MemoryBudget budget = o.memory != 0 ? memoryBudgetOf(o.memory) : availableMemory();
    if (int status = planLimits(o, budget, &frames)) return status;
    warnOfCopy(o);

    const int count = static_cast<int>(frames.size());
    MemoryPlan memory;
    memory.budget = budget.bytes;
    memory.slotReserve = budget.threadReserve;
    for (const Frame& f : frames) {
        memory.passing.push_back(f.memory.passing());
        memory.kept.push_back(f.memory.effectCounted(budget.addressSpace));
    }
    const int cores = machineCores();
    const int renders = o.jobs > 0 ? o.jobs : defaultJobs(cores);
    const int underWay = std::min(framesUnderWay(renders, cores), count);
    // The conversions between the files' layouts and the host's share the cores with the
    // frames under way beside them; under an address-space limit their threads' stacks would
    // take address space the plan does not hold, so they run on the frame's thread.
    const int conversionThreads = budget.addressSpace ? 1 : std::max(1, cores / underWay);
    ProgressLine progress(count, count > 1 && !o.quiet && isatty(STDERR_FILENO));
    progress.update(0);
    const RunReport r = runFrames(
        count, underWay, renders, memory,
        [&](int i, RenderTurns& turns) {
            return renderFrame(*session.host, o, frames[i], turns, conversionThreads, i == 0 ? &first : nullptr);
        },
        [&](int done) { progress.update(done); });
    progress.end();
    return report(o, frames, r);
}

}  // namespace ocli

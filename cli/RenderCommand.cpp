// orvane render: plans the frames (every input and output checked before anything is rendered),
// then reads, converts, renders and writes them, several at once.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <map>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "cli/Commands.h"
#include "cli/ImageFile.h"
#include "cli/PixelLayout.h"
#include "cli/SequenceRunner.h"

namespace ocli {

static_assert(kMaxImageSide == PF_MAX_WORLD_WIDTH && kMaxImageSide == PF_MAX_WORLD_HEIGHT,
              "the files' size limit is the hosts' world limit");

namespace {

struct Frame {
    std::string in, out;
    FileFormat format = FileFormat::Png;
};

std::string baseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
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

// Every check that needs no rendering, so that a bad argument stops the command before any file
// is written. Returns 0 or the exit status after printing the error.
int plan(const Options& o, std::vector<Frame>* frames) {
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
        ImageInfo info;
        std::string error;
        if (!probeImage(f.in, &info, &error)) return failWith(2, f.in + ": " + error);
        if (!formatForName(f.out, &f.format))
            return failWith(2, f.out + ": unsupported output type (use .png, .tif, .tiff or .exr)");
        if (!formatHoldsDepth(f.format, info.depth))
            return failWith(2, f.out + ": " + formatName(f.format) + " cannot hold the " + depthName(info.depth) +
                                   " image of " + f.in + (info.depth == 32 ? " (use .tif or .exr)" : " (use .png or .tif)"));
        FileId outId;
        if (fileId(f.out, &outId) && inputFiles.count(outId))
            return failWith(2, f.out + ": would overwrite the input " + inputFiles[outId]);
        if (isFolder(f.out)) return failWith(2, f.out + ": is a folder");
        if (::access(folderOf(f.out).c_str(), W_OK) != 0)
            return failWith(2, f.out + ": cannot write: " + std::strerror(errno));
        auto [it, fresh] = writers.emplace(f.out, f.in);
        if (!fresh) return failWith(2, f.out + ": written by both " + it->second + " and " + f.in);
        frames->push_back(f);
    }
    return 0;
}

FrameOutcome renderFrameOrThrow(ohost::Host& host, const Options& o, const Frame& f) {
    FileImage file;
    std::string error;
    if (!readImage(f.in, &file, &error)) return {2, f.in + ": " + error};
    if (!formatHoldsDepth(f.format, file.depth))  // the file changed since it was checked
        return {2, f.out + ": " + formatName(f.format) + " cannot hold the " + depthName(file.depth) + " image of " + f.in};
    const ohost::App app = o.host.app;
    FileTraits traits;  // the layout and metadata the result keeps
    const ohost::Image input = toHostImage(std::move(file), app, &traits);
    ohost::RenderResult r = host.render(input, o.values, o.render);
    if (r.err != 0) {
        std::string line = f.in + ": the effect failed to render (error " + std::to_string(r.err) + ")";
        if (!r.message.empty()) line += ": " + r.message;
        return {1, line};
    }
    if (!r.guardsIntact) return {1, f.in + ": the effect wrote outside the output buffer"};
    if (r.output.width < 1 || r.output.height < 1) return {1, f.in + ": the effect returned an empty frame"};
    const FileImage result = toFileImage(std::move(r.output), app, std::move(traits), r.originX, r.originY);
    if (!writeImage(f.out, f.format, result, &error)) return {2, f.out + ": " + error};
    return {};
}

// The host and the conversions allocate whole frames; running out of memory fails this frame.
FrameOutcome renderFrame(ohost::Host& host, const Options& o, const Frame& f) {
    try {
        return renderFrameOrThrow(host, o, f);
    } catch (const std::bad_alloc&) {
        return {1, f.in + ": not enough memory to render it"};
    } catch (const std::exception& e) {
        return {1, f.in + ": " + e.what()};
    }
}

}  // namespace

int runRender(const Options& o) {
    std::vector<Frame> frames;
    if (int status = plan(o, &frames)) return status;
    HostSession session;
    if (!openHost(o.host, SetUp::GlobalAndParams, &session)) return 1;
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    const int jobs = o.jobs > 0 ? o.jobs : defaultJobs(cores > 0 ? cores : 1);
    const int count = static_cast<int>(frames.size());
    const FrameOutcome r = runFrames(count, jobs, count > 1, [&](int i) { return renderFrame(*session.host, o, frames[i]); });
    if (r.status != 0) return failWith(r.status, r.message);
    return 0;
}

}  // namespace ocli

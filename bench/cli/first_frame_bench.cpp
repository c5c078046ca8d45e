// The first frame of a fresh process against the warm ones that follow it, as the command line
// renders them: the module loaded by our host, global and parameter setup, then frames through
// the smart path (After Effects, HD 8-bit, octagon radius 64, the other parameters at their
// defaults). Each run is a new process (this program started again with --child), so nothing
// is warm that a user's process would not have warm. The host's checks on (the tests' host:
// render(Image)) and off (the command line's: render(ImageView), the output handed over), runs
// of the two alternating. Prints each run and, per setting, the medians over the runs.
// --start-team opens one parallel region of the team size the effect will ask for (the runtime's
// maximum: After Effects' first render gets every idle thread) on the rendering thread before the
// first frame, as the command line could while it decodes the file: the team's start-up then
// happens before the frame. The runtime's idle threads wait passively, as the command line has
// them (OMP_WAIT_POLICY=passive, unless it is set already); --wait default leaves the runtime's
// own default (they spin a while before they sleep).
//
//   cli_first_frame_bench [--runs N] [--frames M] [--checks on|off|both] [--start-team]
//                         [--wait passive|default] [--module PATH]
#include <omp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/OrvaneHost.h"

namespace {

long minorFaults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// Soft blobs on a dark ground with a few bright points: a frame like the ones the effect gets.
ohost::Image makeFrame(int w, int h) {
    ohost::Image im(w, h, 8);
    std::mt19937 rng(7);
    for (int y = 0; y < h; ++y) {
        uint8_t* p = im.row(y);
        for (int x = 0; x < w; ++x, p += 4) {
            const bool spark = (rng() & 1023) == 0;
            p[0] = 255;
            p[1] = spark ? 255 : static_cast<uint8_t>((x * 96) / w + 16);
            p[2] = spark ? 255 : static_cast<uint8_t>((y * 96) / h + 16);
            p[3] = spark ? 255 : static_cast<uint8_t>(((x + y) * 64) / (w + h) + 24);
        }
    }
    return im;
}

struct FrameTime {
    double wallMs, entryMs;
    long faults;
};

// One process: renders `frames` frames and prints one line per frame.
int child(int frames, bool checks, bool startTeam, const std::string& modulePath) {
    std::string error;
    // Kept loaded until exit: unloading would pull the OpenMP runtime from under its idle threads.
    ohost::Module* module = ohost::Module::load(modulePath, &error).release();
    if (!module) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    ohost::Host host(module->entry(), {ohost::App::AfterEffects, "en_US", checks});
    if (host.setUp() != 0) return 1;
    const ohost::Image in = makeFrame(1920, 1080);
    if (startTeam) {
#pragma omp parallel num_threads(omp_get_max_threads())
        {
            volatile int t = omp_get_thread_num();
            (void)t;
        }
    }
    ohost::ParamValues v;
    v.radius = 64 << 16;
    v.shape = 2;  // regular octagon
    for (int i = 0; i < frames; ++i) {
        const long f0 = minorFaults();
        const auto t0 = std::chrono::steady_clock::now();
        ohost::RenderResult r;
        if (checks) {
            r = host.render(in, v);
        } else {
            ohost::RenderedFrame f = host.render(ohost::viewOf(in), v);
            r = std::move(f.result);
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (r.err != 0) return 1;
        std::printf("%.3f %.3f %ld\n", wall * 1e3, r.entrySeconds * 1e3, minorFaults() - f0);
    }
    std::fflush(stdout);
    std::_Exit(0);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

struct Medians {
    std::vector<double> firstEntry, warmEntry, firstWall, warmWall, firstFaults, warmFaults;
};

// One child process; false when it failed.
bool run(const std::string& cmd, int frames, Medians& m, const char* label, int index) {
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return false;
    std::vector<FrameTime> t;
    FrameTime f{};
    while (std::fscanf(p, "%lf %lf %ld", &f.wallMs, &f.entryMs, &f.faults) == 3) t.push_back(f);
    if (pclose(p) != 0 || static_cast<int>(t.size()) != frames) return false;
    std::vector<double> we, ww, wf;
    for (int i = 1; i < frames; ++i) {
        we.push_back(t[i].entryMs);
        ww.push_back(t[i].wallMs);
        wf.push_back(static_cast<double>(t[i].faults));
    }
    m.firstEntry.push_back(t[0].entryMs);
    m.firstWall.push_back(t[0].wallMs);
    m.firstFaults.push_back(static_cast<double>(t[0].faults));
    m.warmEntry.push_back(median(we));
    m.warmWall.push_back(median(ww));
    m.warmFaults.push_back(median(wf));
    std::printf("%-6s %3d  %8.1f  %8.1f  %8.1f  %8.1f  %8.0f  %8.0f\n", label, index, t[0].wallMs,
                m.warmWall.back(), t[0].entryMs, m.warmEntry.back(), m.firstFaults.back(), m.warmFaults.back());
    return true;
}

void report(const char* label, int runs, const Medians& m) {
    const double fw = median(m.firstWall), ww = median(m.warmWall);
    const double fe = median(m.firstEntry), we = median(m.warmEntry);
    std::printf("checks %s, median over %d processes: whole host.render first %.1f ms, warm %.1f ms, first / warm "
                "%.2f; inside the entry first %.1f ms, warm %.1f ms, first / warm %.2f; minor page faults first "
                "%.0f, warm %.0f\n",
                label, runs, fw, ww, fw / ww, fe, we, fe / we, median(m.firstFaults), median(m.warmFaults));
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 9, frames = 6;
    std::string modulePath = ohost::defaultModulePath();
    std::string checks = "both";
    std::string wait = "passive";
    bool isChild = false, startTeam = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--child") isChild = true;
        else if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--frames" && i + 1 < argc) frames = std::max(2, std::atoi(argv[++i]));
        else if (a == "--checks" && i + 1 < argc) checks = argv[++i];
        else if (a == "--start-team") startTeam = true;
        else if (a == "--wait" && i + 1 < argc) wait = argv[++i];
        else if (a == "--module" && i + 1 < argc) modulePath = argv[++i];
        else {
            std::fprintf(stderr,
                         "usage: %s [--runs N] [--frames M] [--checks on|off|both] [--start-team] [--wait passive|default] "
                         "[--module PATH]\n",
                         argv[0]);
            return 2;
        }
    }
    if (checks != "on" && checks != "off" && checks != "both") {
        std::fprintf(stderr, "--checks takes on, off or both\n");
        return 2;
    }
    if (wait != "passive" && wait != "default") {
        std::fprintf(stderr, "--wait takes passive or default\n");
        return 2;
    }
    if (isChild) return child(frames, checks != "off", startTeam, modulePath);

    char self[4096];
    const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (len <= 0) return 1;
    self[len] = 0;
    // This program's own runtime has read its environment before main(), so the policy is set
    // for the children.
    const char* policy = std::getenv("OMP_WAIT_POLICY");
    const std::string env = wait == "passive" && policy == nullptr ? "OMP_WAIT_POLICY=passive " : "";
    auto command = [&](const char* mode) {
        return env + "'" + self + "' --child --checks " + mode + (startTeam ? " --start-team" : "") + " --frames " +
               std::to_string(frames) + " --module '" + modulePath + "'";
    };

    std::printf("module %s; OMP_WAIT_POLICY %s\n", modulePath.c_str(),
                policy != nullptr ? policy : wait == "passive" ? "passive" : "(unset)");
    std::printf("checks run  first ms   warm ms  first entry  warm entry  first faults  warm faults\n");
    Medians on, off;
    for (int r = 0; r < runs; ++r) {
        if (checks != "off" && !run(command("on"), frames, on, "on", r + 1)) {
            std::fprintf(stderr, "run %d (checks on) failed\n", r + 1);
            return 1;
        }
        if (checks != "on" && !run(command("off"), frames, off, "off", r + 1)) {
            std::fprintf(stderr, "run %d (checks off) failed\n", r + 1);
            return 1;
        }
    }
    if (checks != "off") report("on", runs, on);
    if (checks != "on") report("off", runs, off);
    return 0;
}

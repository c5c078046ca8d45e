// The built `orvane` run as a process: its frames equal the pipeline's own, sequences equal
// single renders, bad input stops with one line and status 2 and writes nothing, and the
// parameters come back as the effect declared them.
#include <gtest/gtest.h>
#include <spng.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Korvex/frame/blurMain.h"
#include "cli/ImageFile.h"
#include "cli/CliFixtures.h"
#include "cli/CliRun.h"

namespace {

using namespace clitest;
using ocli::FileFormat;
using ocli::FileImage;

// --- The reference: the pipeline called directly ------------------------------------------

using BlurFn = cv::Mat (*)(const cv::Mat&, float, Edge, GainType, float, KernelShape, Procision, ThreadBufferArray&,
                           void*, int, int, int);

// Radius below 64 and gain below 5.5 under "Normal" accuracy: the low channel sets.
BlurFn lowOctagon(int depth, int mode) {
    // Sample type, white value and mode are template arguments, so the run-time depth and mode can
    // only pick among finished instantiations here. The instantiation must match the type of the
    // matrices passed to it: unsigned char for 8, unsigned short for 16.
    if (depth == 8)
        return mode == 0 ? &blurSoA<1, ChannelInstSetLow8<1>, 255, unsigned char, 0, false, Kernel8gonNeo>
                         : &blurSoA<1, ChannelInstSetLow8<1>, 255, unsigned char, 3, false, Kernel8gonNeo>;
    if (depth == 16)
        return mode == 0 ? &blurSoA<1, ChannelInstSetLow16<1>, 32768, unsigned short, 0, false, Kernel8gonNeo>
                         : &blurSoA<1, ChannelInstSetLow16<1>, 32768, unsigned short, 3, false, Kernel8gonNeo>;
    // Any depth other than 8 or 16 ends up here and is treated as float with white at 1.
    return mode == 0 ? &blurSoA<1, ChannelInstSetLow32<1>, 1, float, 0, false, Kernel8gonNeo>
                     : &blurSoA<1, ChannelInstSetLow32<1>, 1, float, 3, false, Kernel8gonNeo>;
}

// Host channel k holds file channel order[k]: A R G B (MODE 0) or B G R A (MODE 3).
const int* hostOrder(int mode) {
    // With mode 0, host channel 0 takes file channel 3, the alpha, and host channel 1 takes file
    // channel 0, the red. With mode 3, host channel 0 takes file channel 2, the blue, and alpha
    // stays last.
    static const int ae[4] = {3, 0, 1, 2}, premiere[4] = {2, 1, 0, 3};
    return mode == 0 ? ae : premiere;
}

// The frame blurSoA renders from the file's pixels, back in the file's RGBA and range.
FileImage pipelineFrame(const FileImage& f, int mode, float radius, Edge edge, float gain) {
    // Has to agree with lowOctagon's choice for the same depth, because the kernel reads and
    // writes these matrices through its own sample type.
    const int cvDepth = f.depth == 8 ? CV_8U : f.depth == 16 ? CV_16U : CV_32F;
    cv::Mat in(f.height, f.width, CV_MAKETYPE(cvDepth, 4));
    const int* order = hostOrder(mode);
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            for (int k = 0; k < 4; ++k) {
                // The index counts samples, not bytes: pixel number times 4 plus the file channel.
                // The cast comes before the product so that it is computed in size_t rather than
                // int.
                const double v = sampleAt(f, (static_cast<std::size_t>(y) * f.width + x) * 4 + order[k]);
                // 8-bit and float values pass unchanged. 16-bit values go from the file's 0..65535
                // to the pipeline's 0..32768 with rounding, so 65535 becomes 32768. This must
                // round as the program does, or the frames differ by one step.
                if (f.depth == 8) in.ptr<uint8_t>(y)[4 * x + k] = static_cast<uint8_t>(v);
                else if (f.depth == 16) in.ptr<uint16_t>(y)[4 * x + k] = static_cast<uint16_t>(std::lround(v * 32768 / 65535));
                else in.ptr<float>(y)[4 * x + k] = static_cast<float>(v);
            }
    // Growth applies to Edge::EXPAND alone and is the octagon's reach, the radius rounded up. With
    // radius 6 a 41x29 picture becomes 53x41; with the other edge modes it keeps its size.
    const int grow = edge == Edge::EXPAND ? static_cast<int>(std::ceil(radius)) : 0;
    cv::Mat out(f.height + 2 * grow, f.width + 2 * grow, in.type());
    // Static, so the scratch memory outlives the call and later frames reuse it. Two threads must
    // therefore not run this function at once.
    static ThreadBufferArray buffers;
    // The result lands in out through the data pointer and row step, so the returned matrix is
    // ignored. Gain type, shape and accuracy are fixed here and have to match the options the test
    // puts on the command line.
    lowOctagon(f.depth, mode)(in, radius, edge, GainType::EXP, gain, KernelShape::OCTAGON, Procision::LOW, buffers,
                              out.data, static_cast<int>(out.step), 4, 0);
    FileImage r(out.cols, out.rows, f.depth);
    for (int y = 0; y < out.rows; ++y)
        for (int x = 0; x < out.cols; ++x)
            for (int k = 0; k < 4; ++k) {
                // The same table serves both directions: the input loop read file channel order[k]
                // into host channel k, and this writes host channel k back to file channel
                // order[k].
                const std::size_t i = (static_cast<std::size_t>(y) * out.cols + x) * 4 + order[k];
                // The 16-bit branch clamps to 32768 before scaling back. Without the clamp 32769
                // would scale to 65537, which wraps to 1 in a uint16_t and turns an overbright
                // sample nearly black.
                if (f.depth == 8) r.data[i] = out.ptr<uint8_t>(y)[4 * x + k];
                else if (f.depth == 16)
                    reinterpret_cast<uint16_t*>(r.data.data())[i] = static_cast<uint16_t>(
                        std::lround(std::min<double>(out.ptr<uint16_t>(y)[4 * x + k], 32768) * 65535 / 32768));
                else reinterpret_cast<float*>(r.data.data())[i] = out.ptr<float>(y)[4 * x + k];
            }
    return r;
}

// --- Tests ----------------------------------------------------------------------------------

TEST(Orvane, RendersTheFramesThePipelineRenders) {
    struct Case {
        const char* name;
        int depth;
        const char* in;
        const char* out;
        std::vector<std::string> host;  // host-side options
        // Has to agree with the host options: 3 goes with "--host premiere", 0 with "--host ae"
        // and with no host option.
        int mode;
        const char* edge;
        // The same edge mode as the option text in edge, given to the direct call. If the two
        // disagree, the comparison fails on size or pixels although the program is right.
        Edge pipelineEdge;
    };
    const Case cases[] = {
        {"AE 8-bit PNG", 8, "in.png", "out.png", {"--host", "ae"}, 0, "repeat", Edge::REPEAT},
        {"Premiere 8-bit PNG, plain path", 8, "in.png", "out.png", {"--host", "premiere", "--path", "plain"}, 3,
         "repeat", Edge::REPEAT},
        {"AE 16-bit PNG", 16, "in.png", "out.png", {}, 0, "repeat", Edge::REPEAT},
        {"Premiere 16-bit TIFF", 16, "in.tif", "out.tif", {"--host", "premiere"}, 3, "repeat", Edge::REPEAT},
        {"AE float TIFF to OpenEXR", 32, "in.tif", "out.exr", {}, 0, "repeat", Edge::REPEAT},
        {"AE 8-bit PNG, expanding", 8, "in.png", "out.png", {}, 0, "expand", Edge::EXPAND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // Width and height differ, so swapped axes would show. The seed depends on the depth (15,
        // 23 and 39), and the same image feeds both the file and the reference.
        const FileImage input = sampleImage(41, 29, c.depth, 7u + c.depth);
        save(dir.file(c.in), input);
        // Radius 6 and gain 3 lie inside the range that lowOctagon's channel sets stand for.
        // Values at or beyond 64 and 5.5 would need another reference function, not just new
        // numbers here and in the pipelineFrame call.
        std::vector<std::string> args = {"render", c.in,      c.out,    "--radius",    "6",     "--shape",
                                         "regular-octagon",   "--edge", c.edge,        "--gain-type",
                                         "exp",               "--gain", "3",           "--accuracy", "normal"};
        args.insert(args.end(), c.host.begin(), c.host.end());
        const Outcome r = orvane(dir, args);
        // A fatal check: without a good exit there may be no output to load. It ends the whole
        // test, so the remaining cases do not run either.
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const FileImage got = load(dir.file(c.out));
        const FileImage want = pipelineFrame(input, c.mode, 6.0f, c.pipelineEdge, 3.0f);
        ASSERT_EQ(got.width, want.width);
        ASSERT_EQ(got.height, want.height);
        ASSERT_EQ(got.depth, c.depth);
        // Compares stored bytes with no tolerance, for float frames too, where even 0.0 and -0.0
        // would count as different.
        EXPECT_TRUE(got.data == want.data);
    }
}

// A PNG without an alpha channel (RGB), as cameras and most programs write them.
void saveRgbPng(const std::string& path, const FileImage& img) {
    // Bytes per sample, 1 or 2. Float images do not fit this helper, since PNG has no float
    // samples.
    const std::size_t sample = img.depth / 8;
    std::vector<uint8_t> rgb;
    // Takes the first three of the four samples of each pixel, so the alpha of the source image is
    // dropped and the reader has to supply it.
    for (std::size_t p = 0; p < static_cast<std::size_t>(img.width) * img.height; ++p)
        for (std::size_t b = 0; b < 3 * sample; ++b) {
            // PNG stores 16-bit samples big-endian.
            const std::size_t at = p * 4 * sample + (sample == 2 ? (b ^ 1) : b);
            rgb.push_back(img.data[at]);
        }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // Fatal assertions need a function returning void, and they leave just this helper: the caller
    // still goes on to its next statement.
    ASSERT_NE(f, nullptr);
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_png_file(ctx, f);
    // Zeroed first, so the fields not set below stay 0, which in PNG means the standard
    // compression and filter methods and no interlacing.
    spng_ihdr ihdr{};
    ihdr.width = static_cast<uint32_t>(img.width);
    ihdr.height = static_cast<uint32_t>(img.height);
    ihdr.bit_depth = static_cast<uint8_t>(img.depth);
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    spng_set_ihdr(ctx, &ihdr);
    // SPNG_ENCODE_FINALIZE also writes the closing chunk, so this one call produces the complete
    // file. The code is kept and checked after the cleanup, so that a failed encode leaks neither
    // the context nor the file.
    const int r = spng_encode_image(ctx, rgb.data(), rgb.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    spng_ctx_free(ctx);
    // The context does not own a file passed to spng_set_png_file, so it is closed here, after the
    // context that wrote to it is gone.
    std::fclose(f);
    ASSERT_EQ(r, 0) << spng_strerror(r);
}

TEST(Orvane, OpaqueFilesAreSolidLayers) {
    // Auto repeats the edges of an opaque picture (no alpha, or alpha full everywhere): the size
    // is kept and the result is opaque; a picture with transparency, or --edge expand, grows by
    // the reach (6 for an octagon of radius 6) on every side.
    struct Case {
        const char* name;
        int depth;
        bool rgb;     // written without alpha
        // Must be true wherever rgb is true: a file without alpha counts as opaque whatever the
        // source image held.
        bool opaque;  // alpha full everywhere
        const char* in;
        const char* out;
        std::vector<std::string> options;
        // Pixels added on each side, so 6 turns 33x21 into 45x33.
        int grow;
    };
    const Case cases[] = {
        {"RGB 8-bit PNG", 8, true, true, "in.png", "out.png", {}, 0},
        {"RGB 16-bit PNG", 16, true, true, "in.png", "out.png", {}, 0},
        {"RGBA 8-bit PNG, alpha full", 8, false, true, "in.png", "out.png", {}, 0},
        {"RGBA 16-bit PNG, alpha full", 16, false, true, "in.png", "out.png", {}, 0},
        {"float TIFF, alpha full", 32, false, true, "in.tif", "out.exr", {}, 0},
        {"RGB 8-bit PNG, Premiere", 8, true, true, "in.png", "out.png", {"--host", "premiere"}, 0},
        {"RGB 8-bit PNG, --edge expand", 8, true, true, "in.png", "out.png", {"--edge", "expand"}, 6},
        {"RGBA 16-bit PNG, alpha full, --edge expand", 16, false, true, "in.png", "out.png", {"--edge", "expand"}, 6},
        {"RGBA 8-bit PNG with transparency", 8, false, false, "in.png", "out.png", {}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const FileImage input = c.opaque ? opaqueImage(33, 21, c.depth, 9) : sampleImage(33, 21, c.depth, 9);
        if (c.rgb) saveRgbPng(dir.file(c.in), input);
        else save(dir.file(c.in), input);
        // No --edge among the common arguments: unless the case's options name one, Auto has to
        // decide from the picture's alpha.
        std::vector<std::string> args = {"render", c.in, c.out, "--radius", "6", "--shape", "regular-octagon"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Outcome r = orvane(dir, args);
        ASSERT_EQ(r.status, 0) << r.err;
        const FileImage got = load(dir.file(c.out));
        EXPECT_EQ(got.width, 33 + 2 * c.grow);
        EXPECT_EQ(got.height, 21 + 2 * c.grow);
        // Opacity is asked of the cases that keep their size; the opaque pictures that grow are
        // checked by size alone.
        if (c.opaque && c.grow == 0) {
            EXPECT_TRUE(ocli::isOpaque(got));
        }
    }
}

TEST(Orvane, SequenceFramesEqualSingleRenders) {
    TempDir dir;
    const std::vector<std::string> names = {"f1.png", "f2.png", "f3.png"};
    // Made beforehand so that "seq" is an existing directory when the program runs. The path goes
    // through a shell, hence the quoting.
    ASSERT_EQ(std::system(("mkdir " + quote(dir.file("seq"))).c_str()), 0);
    std::vector<std::string> args = {"render"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Seeds 100, 101 and 102 give three different pictures, so frames swapped between the two
        // jobs would fail the comparison.
        save(dir.file(names[i]), sampleImage(37, 23, 8, 100 + static_cast<unsigned>(i)));
        args.push_back(names[i]);
    }
    // Shared by the sequence and the single renders. An option that changes pixels belongs in this
    // list, while --jobs is added to the sequence alone because it must not change them.
    const std::vector<std::string> settings = {"--radius", "9.5", "--gain-type", "gamma", "--shape", "regular-hexagon"};
    args.push_back("seq");
    args.insert(args.end(), settings.begin(), settings.end());
    args.insert(args.end(), {"--jobs", "2"});
    const Outcome seq = orvane(dir, args);
    ASSERT_EQ(seq.status, 0) << seq.err;
    // Off a terminal only the summary.
    EXPECT_EQ(seq.err.rfind("orvane: wrote 3 frames to seq in ", 0), 0u) << seq.err;
    EXPECT_EQ(std::count(seq.err.begin(), seq.err.end(), '\n'), 1) << seq.err;
    // one.png is overwritten in each round, so it has to be compared before the next frame is
    // rendered.
    for (const std::string& n : names) {
        SCOPED_TRACE(n);
        std::vector<std::string> one = {"render", n, "one.png"};
        one.insert(one.end(), settings.begin(), settings.end());
        ASSERT_EQ(orvane(dir, one).status, 0);
        EXPECT_TRUE(load(dir.file("seq/" + n)).data == load(dir.file("one.png")).data);
    }
}

TEST(Orvane, BadInputStopsWithOneLineAndWritesNothing) {
    struct Case {
        std::vector<std::string> args;
        // Searched for as a substring anywhere in the message, so it can be an option, a path or a
        // longer piece of the text.
        const char* named;  // the message names this
    };
    const Case cases[] = {
        {{"render", "in.png", "out.png", "--frobnicate", "3"}, "--frobnicate"},
        {{"render", "in.png", "out.png", "-r", "3"}, "-r"},
        {{"render", "in.png", "out.png", "--radius", "10000.5"}, "--radius"},
        {{"render", "in.png", "out.png", "--radius", "-1"}, "--radius"},
        {{"render", "in.png", "out.png", "--radius", "6px"}, "--radius"},
        {{"render", "in.png", "out.png", "--radius", "nan"}, "--radius"},
        {{"render", "in.png", "out.png", "--gain", "50.01"}, "--gain"},
        {{"render", "in.png", "out.png", "--edge", "wrap"}, "--edge"},
        {{"render", "in.png", "out.png", "--shape", "circle"}, "--shape"},
        {{"render", "in.png", "out.png", "--accuracy", "low"}, "--accuracy"},
        {{"render", "in.png", "out.png", "--shape"}, "--shape"},
        {{"render", "in.png", "out.png", "--host", "resolve"}, "--host"},
        {{"render", "in.png", "out.png", "--path", "fast"}, "--path"},
        {{"render", "in.png", "out.png", "--solid=yes"}, "--solid"},
        {{"render", "in.png", "out.png", "--solid", "--path", "plain"}, "--solid"},
        {{"render", "in.png", "out.png", "--downsample", "0"}, "--downsample"},
        {{"render", "in.png", "out.png", "--jobs", "65"}, "--jobs"},
        {{"render", "in.png", "out.png", "--language", "Japanese"}, "--language"},
        {{"render", "in.png"}, "render"},
        {{"frob", "in.png", "out.png"}, "frob"},
        {{"about", "--radius", "3"}, "--radius"},
        {{"params", "in.png"}, "params"},
        {{"render", "missing.png", "out.png"}, "missing.png"},
        {{"render", "text.png", "out.png"}, "text.png"},
        {{"render", "cut.png", "out.png", "--radius", "2"}, "cut.png"},
        {{"render", "in.png", "out.bmp"}, "out.bmp"},
        {{"render", "float.tif", "out.png"}, "out.png"},
        {{"render", "in.png", "out.exr"}, "out.exr"},
        {{"render", "in.png", "in.png"}, "in.png"},
        {{"render", "in.png", "."}, "./in.png"},  // the same file under another name
        {{"render", "in.png", "float.tif", "out.png"}, "out.png"},
        {{"render", "in.png", "nodir/out.png"}, "nodir/out.png"},
        {{"render", "in.png", "out.png", "--memory", "2X"}, "--memory"},
        {{"render", "in.png", "out.png", "--compression", "10"}, "--compression"},
        {{"render", "in.png", "out.png", "--quality", "0"}, "--quality"},
        // Planning: what the host, the paths or the file system would fail at.
        {{"render", "fifo.png", "out.png"}, "fifo.png: not a regular file"},
        {{"render", "/dev/stdin", "out.png"}, "/dev/stdin: not a regular file"},
        {{"render", "in.png", "fifo.png"}, "fifo.png: not a regular file"},
        {{"render", "in.png", std::string(300, 'n') + ".png"}, "too long"},
        {{"render", "in.png", "outdir/" + std::string(5000, 'n') + ".png"}, "too long"},
        {{"render", "float.tif", "out.tif", "--path", "plain", "--radius", "3"}, "smart path"},
        // 10001 + 2 x 10000 > 30000; the hexagon's reach is ceil(10000 x sqrt(3)/2) = 8661, so
        // 12679 + 2 x 8661 > 30000 too, while 10000 and 12678 columns stay within the limit
        // (and are then refused for their memory).
        {{"render", "wide10001.png", "out.png", "--radius", "10000", "--shape", "regular-octagon"}, "30001x20001"},
        {{"render", "wide10000.png", "out.png", "--radius", "10000", "--shape", "regular-octagon", "--memory", "1M"},
         "wide10000.png needs about"},
        {{"render", "wide10001.png", "out.png", "--radius", "10000", "--shape", "regular-octagon", "--downsample", "2",
          "--memory", "1M"},
         "wide10001.png needs about"},  // at half resolution the reach is 5000
        {{"render", "wide12679.png", "out.png", "--radius", "10000"}, "30000-pixel limit"},
        {{"render", "wide12678.png", "out.png", "--radius", "10000", "--memory", "1M"}, "wide12678.png needs about"},
        // Opaque, so Auto repeats: no growth, only the memory.
        {{"render", "opaque12679.png", "out.png", "--radius", "10000", "--memory", "1M"}, "needs about"},
        {{"render", "in.png", "out.png", "--radius", "3000", "--memory", "100M"},
         "in.png needs about 645 MB at radius 3000, 100 MB allowed by --memory: lower --radius, use --edge none, or "
         "raise --memory"},
    };
    // One directory serves all cases, so a file left by one case would also fail the checks of
    // those after it.
    TempDir dir;
    save(dir.file("in.png"), sampleImage(16, 12, 8, 1));
    save(dir.file("float.tif"), sampleImage(16, 12, 32, 2));
    std::ofstream(dir.file("text.png")) << "not an image\n";
    {
        save(dir.file("full.png"), sampleImage(64, 64, 8, 3));
        const std::string bytes = slurp(dir.file("full.png"));
        // Half of the bytes keeps the PNG signature and header intact, so the file starts as a
        // valid image and breaks off in its data. The temporary stream closes at the end of the
        // statement, before the program reads the file.
        std::ofstream(dir.file("cut.png"), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
        // Removed so that it does not add to the number of entries checked at the end.
        std::remove(dir.file("full.png").c_str());
    }
    ASSERT_EQ(std::system(("mkdir " + quote(dir.file("outdir"))).c_str()), 0);
    // Opening a fifo normally blocks until the other end is opened. The program has to look at the
    // file type first, or these cases would hang instead of failing.
    ASSERT_EQ(std::system(("mkfifo " + quote(dir.file("fifo.png"))).c_str()), 0);
    // One row keeps the inputs small while the width tests the limit. Expanded by 10000 on every
    // side, 10001x1 becomes 30001x20001, the size one message must name.
    for (int w : {10000, 10001, 12678, 12679}) save(dir.file("wide" + std::to_string(w) + ".png"), sampleImage(w, 1, 8, 4));
    save(dir.file("opaque12679.png"), opaqueImage(12679, 1, 8, 5));
    // Kept because some cases name in.png as their own output, directly or through the directory
    // ".".
    const std::string before = slurp(dir.file("in.png"));
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        const Outcome r = orvane(dir, c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.rfind("orvane: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        // Looked at after each case, so the trace names the command that wrote the file. Outputs
        // not listed here, such as out.tif, are left to the count of entries below.
        for (const char* out : {"out.png", "out.bmp", "out.exr", "outdir/in.png", "outdir/cut.png"})
            EXPECT_FALSE(dir.has(out)) << out << " was written";
    }
    EXPECT_EQ(slurp(dir.file("in.png")), before);
    // The 11 are in.png, float.tif, text.png, cut.png, outdir, fifo.png, the four wide files and
    // opaque12679.png. A new fixture in this directory needs a new number.
    EXPECT_EQ(entries(dir.path).size(), 11u) << "stray files";
}

TEST(Orvane, ParamsAndAboutShowWhatTheEffectDeclared) {
    struct Case {
        std::vector<std::string> args;
        // Each string is searched for on its own, so neither their order nor the text between them
        // is checked.
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {{"params"},
         {"1 Radius: slider", "valid 0 to 10000, slider 0 to 250, default 0, precision 1", "2 Gain Type: popup",
          "Exp|Gamma|Glow(Shine Only)|Glow", "default 2.5", "Auto|Expand|Repeat|Mirror|Tile|None",
          "Regular Hexagon|Regular Octagon| 12-gon| 16-gon", "6 Accuracy: popup", "Normal|High|Legacy(deprecated)"}},
        {{"params", "--language", "ja_JP"},
         {"1 半径: slider", "2 Gain 方法: popup", "指数ブラー|ガンマブラー|グロー(発光のみ)|グロー", "エッジピクセル",
          "自動|広げる|繰り返す|ミラー|タイル|追加処理なし", "正6角形|正8角形|12角形|16角形", "精度",
          "通常|高|レガシー(非推奨)"}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        // The argument count tells the two cases apart: 1 for the default language, 3 for ja_JP.
        SCOPED_TRACE(c.args.size());
        const Outcome r = orvane(dir, c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        for (const std::string& s : c.shown) EXPECT_NE(r.out.find(s), std::string::npos) << s << " in\n" << r.out;
    }
    const Outcome about = orvane(dir, {"about"});
    EXPECT_EQ(about.status, 0) << about.err;
    // More than one byte, so a bare newline does not pass as the text.
    EXPECT_GT(about.out.size(), 1u);
    // Line ends must be plain newlines; a carriage return would send a terminal back to the start
    // of the line and overwrite it.
    EXPECT_EQ(about.out.find('\r'), std::string::npos);
}

}  // namespace

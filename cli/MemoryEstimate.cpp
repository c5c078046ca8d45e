// The peak memory of one frame. Memory follows the blur's reach more than the picture: the
// effect's working planes are (w + 2r) x (h + 2r) whatever the picture, so a 1x1 image at a large
// radius takes gigabytes. Every term below is an allocation that is alive at the frame's peak,
// which comes when the effect has written the output world: its scratch is held by its render
// slot, the input frame lies under the host's input world. The effect's scratch counts twice
// over: as allocated, and as far as the render writes it, which is all that becomes resident.
#include <algorithm>

#include "Korvex/base/SizeRules.h"
#include "cli/EffectRules.h"
#include "cli/MemoryBudget.h"
#include "cli/PixelLayout.h"

namespace ocli {

namespace {

using kvx::align128;

constexpr uint64_t MiB = 1024 * 1024;

// Peak resident memory of a render that only copies a 1x1 image: the executable, the codec and
// effect libraries, the threads' stacks.
constexpr uint64_t kProcess = 12 * MiB;

// Bytes of a line sum, a column sum and an output sample of one polygon-blur variant.
struct BlurSums {
    int line, column, out;
};

// The effect's channel set of a depth and accuracy level: the room per sample in a working-plane
// row, whether the input is also kept in planes of its own type, and the sums of the colour and
// the alpha planes' blur.
struct ChannelSet {
    int elemBytes;
    bool pixPlanes;
    BlurSums colour, alpha;
};

// [8-bit, 16-bit, float][low, middle, high].
const ChannelSet kSets[3][3] = {
    {{4, true, {4, 4, 4}, {4, 4, 4}}, {4, true, {4, 8, 4}, {4, 8, 4}}, {4, true, {8, 8, 4}, {4, 8, 4}}},
    {{4, true, {4, 8, 4}, {4, 4, 4}}, {4, true, {8, 8, 4}, {8, 8, 4}}, {4, true, {8, 8, 4}, {8, 8, 4}}},
    {{4, false, {8, 8, 4}, {4, 8, 4}}, {4, false, {8, 8, 4}, {4, 8, 4}}, {8, true, {8, 8, 8}, {8, 8, 4}}},
};

// The 8-bit middle level's colour planes switch to 64-bit line sums from this reach on, where
// 32-bit sums could wrap.
constexpr int kMid8WideLinesFrom = 2048;

// The running lines a polygon keeps: the hexagon works on half rows with two column lines.
struct KernelLines {
    bool hex, box, l11, l12, l21;
};
KernelLines linesOf(int32_t shape) {
    switch (shape) {
        case 1: return {true, false, true, false, false};   // regular hexagon
        case 2: return {false, true, true, false, false};   // regular octagon
        case 3: return {false, true, false, true, true};    // 12-gon
        default: return {false, true, true, true, true};    // 16-gon
    }
}

// One plane's polygon blur (its own scratch vector): the blurred plane, grown by the reach c on
// every side when expanding, rows 128-byte aligned; the column line(s); and the running lines,
// each as long as a column line plus the S rows the window slides through.
uint64_t planeBlurBytes(int64_t rows, int64_t cols, int64_t c, bool expand, const BlurSums& sums,
                        const KernelLines& k) {
    const int64_t g = expand ? c : 0;
    const int64_t S = k.hex ? 2 * (rows + g + c) : rows + g + c;
    const int64_t outBytes = (rows + 2 * g) * align128((cols + 2 * g) * sums.out);
    const int64_t colBytes = align128((cols + 2 * c + 13) * sums.column);
    const int64_t len = colBytes / sums.column;
    int64_t lines = 0;
    if (k.box) lines += len;
    if (k.l11) lines += 2 * (S + len);
    if (k.l21) lines += 4 * (S + len);
    if (k.l12) lines += 2 * (2 * S + len);
    return static_cast<uint64_t>(outBytes + (k.hex ? 2 : 1) * colBytes + lines * sums.line);
}

// A block of scratch this large is laid out in huge pages (the effect's allocator advises them),
// so the first write to any byte of one makes the whole 2 MiB page resident: of a span left
// unwritten, only the huge pages wholly inside it stay out, about all but one page's worth.
constexpr uint64_t kHugePage = 2 * MiB;
uint64_t unwrittenSpanOut(int64_t span) {
    return span > static_cast<int64_t>(kHugePage) ? static_cast<uint64_t>(span) - kHugePage : 0;
}

}  // namespace

FrameMemory estimateFrameMemory(const FrameSpec& s) {
    FrameMemory m;
    const int64_t w = s.width, h = s.height;
    const int sample = s.depth / 8;  // bytes per sample
    const int64_t pixel = 4 * sample;
    const bool copies = copiesInput(s.values, s.render);
    const int64_t c = copies ? 0 : reachOf(s.values, s.render);
    const int32_t edge = effectiveEdge(s.values, s.app, s.render);
    const bool expand = edge == popup::kEdgeExpand;
    const bool filled = edge == popup::kEdgeRepeat || edge == popup::kEdgeMirror || edge == popup::kEdgeTile;
    const int64_t grow = expand ? c : 0;
    const int64_t ow = w + 2 * grow, oh = h + 2 * grow;
    m.outWidth = static_cast<int>(ow);
    m.outHeight = static_cast<int>(oh);

    m.process = kProcess;
    // The host's checks are off (the command line's host): it keeps no worlds of its own, they lie
    // over the frames below.
    // The input frame in the host's layout: the decoded file's own memory for four channels;
    // for fewer, a frame converted from the file's, which is freed before the render.
    m.decodedInput = static_cast<uint64_t>(w * h * pixel);
    // The output world, handed over by the host, which becomes the file image in place (four
    // channels) or is converted into the input frame's memory once the render is done.
    m.outputImage = static_cast<uint64_t>(ow * oh * pixel);
    const int channels = resultChannels(s.channels, addsTransparency(edge));
    const uint64_t fileOut = channels == 4 ? 0 : static_cast<uint64_t>(ow * oh * channels * sample);
    m.writtenImage = fileOut > m.decodedInput ? fileOut : 0;  // new memory when the input's is too small
    if (copies) return m;  // the host's copy callback, no scratch

    // The effect, in the render slot the frame takes (five vectors):
    const Level level = accuracyLevel(s.values, s.render);
    const ChannelSet& set = kSets[s.depth == 8 ? 0 : s.depth == 16 ? 1 : 2][static_cast<int>(level)];
    // vector 4: four working planes of (h + pad) rows of (w + pad) samples, pad = 2c where the
    // blur reaches past the picture (a filled border, an expanded output or a glow's room), each
    // followed by a plane of the input's sample type at the output's size (not for the float
    // input's low and middle levels, which split the input into the working planes directly);
    const int64_t pad = (filled || expand || isGlow(s.values)) ? 2 * c : 0;
    const int64_t planeStride = align128((w + pad) * set.elemBytes);
    const int64_t planeBytes = (h + pad) * planeStride;
    const int64_t pixBytes = set.pixPlanes ? oh * align128(ow * sample) : 0;
    m.effect = static_cast<uint64_t>(4 * (planeBytes + pixBytes));
    // Every byte of it is written, but for the expanded frame's working planes: they are sized
    // for the grown frame and hold the picture alone (a glow's composite clears them whole).
    uint64_t unwritten = 0;
    if (expand && !isGlow(s.values)) unwritten = 4 * unwrittenSpanOut(pad * planeStride);
    // vectors 0 to 3: the polygon blur of each plane, bordered by c on every side for the filled
    // edges: three colour planes and the alpha plane.
    const int64_t border = filled ? c : 0;
    const KernelLines k = linesOf(s.values.shape);
    BlurSums colour = set.colour;
    if (s.depth == 8 && level == Level::Middle && c >= kMid8WideLinesFrom) colour.line = 8;
    m.effect += 3 * planeBlurBytes(h + 2 * border, w + 2 * border, c, expand, colour, k) +
                planeBlurBytes(h + 2 * border, w + 2 * border, c, expand, set.alpha, k);
    m.effectResident = m.effect - unwritten;
    return m;
}

}  // namespace ocli

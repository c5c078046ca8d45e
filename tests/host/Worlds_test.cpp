// The host's worlds: guard bytes catch stray writes, bottom-up buffers give the same image back,
// the copy callback never writes outside a buffer, and without checks the worlds are the
// caller's memory.
#include <gtest/gtest.h>

#include "FakeEffect.h"

namespace {

using ohost::App;
using ohost::Host;
using ohost::HostConfig;
using ohost::RenderOptions;
using ohost::RenderPath;

// Works for either sign of rowbytes: a negative one walks down in memory from row 0. The product
// is taken in 64 bits so that large row distances cannot overflow an int. A y equal to the height
// is allowed and gives the row after the last image row, which in a bottom-up buffer lies below
// the lowest address of the image.
uint8_t* rowAt(PF_LayerDef* w, int y) { return reinterpret_cast<uint8_t*>(w->data) + static_cast<int64_t>(y) * w->rowbytes; }

// The rows at the lowest and highest addresses, whatever the orientation.
uint8_t* lowestRow(PF_LayerDef* w) { return rowAt(w, w->rowbytes > 0 ? 0 : w->height - 1); }
// With negative rowbytes, row 0 has the highest address and row height - 1 the lowest.
uint8_t* highestRow(PF_LayerDef* w) { return rowAt(w, w->rowbytes > 0 ? w->height - 1 : 0); }

// Bytes per pixel of four channels from the bits per channel: 16 gives 8 bytes, 32 gives 16.
std::size_t bppOf(int depth) { return static_cast<std::size_t>(depth / 8) * 4; }

// One write made by the effect after a correct copy, with the two flags the host must report for
// it. outRowPad gives the output rows padding for the case that writes there.
struct StrayWrite {
    const char* what;
    int outRowPad;
    std::function<void(PF_LayerDef* input, PF_LayerDef* output, std::size_t bpp)> write;
    bool guardsIntact;
    bool inputUntouched;
};

TEST(HostWorlds, GuardsAndInputChecksCatchStrayWrites) {
    // The images are 9 pixels wide at 8 bytes each, so a row holds 72 bytes of pixels. The padding
    // case writes at offset 75, inside the 8 padding bytes at 72 to 79. The input case flips all
    // bits of a byte rather than storing a constant, so the byte changes whatever it held.
    const StrayWrite cases[] = {
        {"nothing", 0, [](PF_LayerDef*, PF_LayerDef*, std::size_t) {}, true, true},
        {"one byte past the end of the buffer", 0,
         [](PF_LayerDef*, PF_LayerDef* o, std::size_t bpp) { highestRow(o)[o->width * bpp] = 1; }, false, true},
        {"one byte before the buffer", 0, [](PF_LayerDef*, PF_LayerDef* o, std::size_t) { lowestRow(o)[-1] = 1; },
         false, true},
        {"one row past the last image row", 0,
         [](PF_LayerDef*, PF_LayerDef* o, std::size_t) { rowAt(o, o->height)[0] = 1; }, false, true},
        {"into the row padding", 8,
         [](PF_LayerDef*, PF_LayerDef* o, std::size_t bpp) { rowAt(o, 2)[o->width * bpp + 3] = 1; }, false, true},
        {"into the input", 0, [](PF_LayerDef* i, PF_LayerDef*, std::size_t) { rowAt(i, 1)[5] ^= 0xFF; }, true, false},
    };
    for (const StrayWrite& c : cases) {
        // Bit 0 selects bottom-up and bit 1 sparse worlds, so variants 0 to 3 cover all four
        // combinations.
        for (int variant = 0; variant < 4; ++variant) {
            const bool bottomUp = (variant & 1) != 0, sparse = (variant & 2) != 0;
            SCOPED_TRACE(std::string(c.what) + (bottomUp ? ", bottom-up" : "") + (sparse ? ", sparse" : ""));
            fake::Effect& e = fake::reset();
            // Capturing the case by reference is fine because the host renders within the same
            // loop pass. The copy comes first, so the output counts as written even in the case
            // that adds no stray write.
            e.render = [&c](PF_InData* in, PF_OutData*, PF_ParamDef** params, PF_LayerDef* output, void*) -> PF_Err {
                const PF_Err err = in->utils->copy(in->effect_ref, &params[0]->u.ld, output, nullptr, nullptr);
                c.write(&params[0]->u.ld, output, bppOf(16));
                return err;
            };
            Host host(fake::entry, HostConfig{App::Premiere, "en_US"});
            ASSERT_EQ(host.setUp(), PF_Err_NONE);
            RenderOptions o;
            o.bottomUp = bottomUp;
            // Sparse worlds with rows a megabyte apart, of whose guards only the ends are checked.
            o.sparseWorlds = sparse;
            // The sparse padding is added to the case's own, so the write into the row padding
            // still lands in padding.
            o.outRowPad = c.outRowPad + (sparse ? 1 << 20 : 0);
            const ohost::Image input = fake::pattern(9, 5, 16);
            const ohost::RenderResult r = host.render(input, {}, o);
            EXPECT_EQ(r.err, PF_Err_NONE);
            EXPECT_EQ(r.guardsIntact, c.guardsIntact);
            EXPECT_EQ(r.inputUntouched, c.inputUntouched);
            EXPECT_FALSE(r.outputUntouched);
        }
    }
}

TEST(HostWorlds, UntouchedOutputIsReported) {
    fake::Effect& e = fake::reset();
    // Reports success without writing a pixel, so the untouched flag has to come from the buffer
    // and not from the error code.
    e.render = [](PF_InData*, PF_OutData*, PF_ParamDef**, PF_LayerDef*, void*) -> PF_Err { return PF_Err_NONE; };
    Host host(fake::entry);
    ASSERT_EQ(host.setUp(), PF_Err_NONE);
    RenderOptions o;
    // Only the render handler was replaced, so the plain path is chosen explicitly to make the
    // host call it.
    o.path = RenderPath::Plain;
    const ohost::RenderResult r = host.render(fake::pattern(4, 3, 8), {}, o);
    EXPECT_EQ(r.err, PF_Err_NONE);
    EXPECT_TRUE(r.outputUntouched);
    EXPECT_TRUE(r.guardsIntact);
}

// The effect walks both buffers through data and rowbytes as the host gives them; whatever the
// orientation and padding, the host must hand back the input image unchanged and top-down.
TEST(HostWorlds, BottomUpBuffersGiveTheSameImageBack) {
    fake::Effect& e = fake::reset();
    // Starts at 0, which would fail the row-bytes check below if the handler never ran.
    A_long seenRowBytes = 0;
    e.render = [&](PF_InData*, PF_OutData*, PF_ParamDef** params, PF_LayerDef* output, void*) -> PF_Err {
        PF_LayerDef* input = &params[0]->u.ld;
        seenRowBytes = input->rowbytes;
        // Only the 7 * 16 = 112 pixel bytes of each row are copied. The row distances differ, 124
        // bytes in the input and 116 in the output, so copying by rowbytes would run into the
        // output's padding and guards.
        const std::size_t n = static_cast<std::size_t>(input->width) * bppOf(32);
        for (int y = 0; y < input->height; ++y) std::memcpy(rowAt(output, y), rowAt(input, y), n);
        return PF_Err_NONE;
    };
    Host host(fake::entry, HostConfig{App::Premiere, "en_US"});
    ASSERT_EQ(host.setUp(), PF_Err_NONE);
    const ohost::Image input = fake::pattern(7, 6, 32);
    for (bool bottomUp : {false, true}) {
        SCOPED_TRACE(bottomUp ? "bottom-up" : "top-down");
        RenderOptions o;
        o.bottomUp = bottomUp;
        o.inRowPad = 12;
        o.outRowPad = 4;
        const ohost::RenderResult r = host.render(input, {}, o);
        ASSERT_EQ(r.err, PF_Err_NONE);
        EXPECT_EQ(seenRowBytes < 0, bottomUp);
        // The magnitude is 112 pixel bytes plus 12 of padding, 124 in both orientations; only the
        // sign differs.
        EXPECT_EQ(std::abs(seenRowBytes), 7 * 16 + 12);
        EXPECT_EQ(r.output.data, input.data);
        EXPECT_TRUE(r.guardsIntact);
        EXPECT_TRUE(r.inputUntouched);
    }
}

// The copy callback: worlds of this command only, same pixel size and extent, and no row the
// record's geometry names may lie outside the host's buffer.
TEST(HostWorlds, CopyRefusesWhatWouldWriteOutsideABuffer) {
    struct Case {
        const char* what;
        RenderOptions options;
        PF_Err expected;
    };
    // Builds the options inside the table below: starts from the defaults on the plain path, then
    // lets the given lambda change them by reference.
    auto with = [](auto change) {
        RenderOptions o;
        o.path = RenderPath::Plain;
        change(o);
        return o;
    };
    // The image is 6 by 4 pixels at 8 bits, so a tight row is 24 bytes. An override of -24 has the
    // right magnitude, but on a top-down buffer row 1 would start 24 bytes before the buffer. With
    // 1 << 20, row 1 would start a megabyte in, far past the end. The injected 77 must come back
    // through the effect unchanged.
    const Case cases[] = {
        {"whole worlds", with([](RenderOptions&) {}), PF_Err_NONE},
        {"padded rows", with([](RenderOptions& o) { o.inRowPad = 5; o.outRowPad = 3; }), PF_Err_NONE},
        {"output one pixel wider", with([](RenderOptions& o) { o.outWidthDelta = 1; }), PF_Err_BAD_CALLBACK_PARAM},
        {"output one row shorter", with([](RenderOptions& o) { o.outHeightDelta = -1; }), PF_Err_BAD_CALLBACK_PARAM},
        {"input row bytes beyond its buffer", with([](RenderOptions& o) { o.inRowBytesOverride = 1 << 20; }),
         PF_Err_BAD_CALLBACK_PARAM},
        {"negative input row bytes on a top-down buffer", with([](RenderOptions& o) { o.inRowBytesOverride = -24; }),
         PF_Err_BAD_CALLBACK_PARAM},
        {"null input data", with([](RenderOptions& o) { o.nullInputData = true; }), PF_Err_BAD_CALLBACK_PARAM},
        {"null output data", with([](RenderOptions& o) { o.nullOutputData = true; }), PF_Err_BAD_CALLBACK_PARAM},
        {"injected failure", with([](RenderOptions& o) { o.faults.failCopy = true; o.faults.error = 77; }), 77},
    };
    // One reset and one host serve all cases, because the copy count is checked as a total at the
    // end.
    fake::reset();
    Host host(fake::entry);
    ASSERT_EQ(host.setUp(), PF_Err_NONE);
    const ohost::Image input = fake::pattern(6, 4, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ohost::RenderResult r = host.render(input, {}, c.options);
        EXPECT_EQ(r.err, c.expected);
        EXPECT_TRUE(r.guardsIntact);
        EXPECT_TRUE(r.inputUntouched);
        // A refused copy must write nothing at all, not even the rows that would have fitted.
        EXPECT_EQ(r.outputUntouched, c.expected != PF_Err_NONE);
        if (c.expected == PF_Err_NONE) {
            EXPECT_EQ(r.output.data, input.data);
        }
    }
    // Refused and failed copies count as well: one call per case, nine in total.
    EXPECT_EQ(host.ledger().copies, static_cast<long>(std::size(cases)));
}

// Checks off: the input world is the caller's pixels (padded rows as they are) and the output
// handed back is the output world's own memory, on both paths; the options that need the host's
// own worlds are refused.
TEST(HostWorlds, UncheckedWorldsAreTheCallersMemory) {
    fake::Effect& e = fake::reset();
    const void* seenInput = nullptr;
    const void* seenOutput = nullptr;
    A_long seenRowBytes = 0;
    // Records the addresses the effect was given, so that they can be compared with the caller's
    // buffers after the render.
    auto see = [&](PF_LayerDef* input, PF_LayerDef* output) {
        seenInput = input->data;
        seenRowBytes = input->rowbytes;
        seenOutput = output->data;
    };
    e.render = [&](PF_InData* in, PF_OutData*, PF_ParamDef** params, PF_LayerDef* output, void*) -> PF_Err {
        see(&params[0]->u.ld, output);
        return in->utils->copy(in->effect_ref, &params[0]->u.ld, output, nullptr, nullptr);
    };
    const fake::Handler smartCopy = e.smartRender;
    // Checks out both worlds itself just to record their addresses, then runs the original smart
    // handler, which does the rendering.
    e.smartRender = [&](PF_InData* in, PF_OutData* od, PF_ParamDef** p, PF_LayerDef* o, void* extra) -> PF_Err {
        auto* x = static_cast<PF_SmartRenderExtra*>(extra);
        PF_EffectWorld *src = nullptr, *dst = nullptr;
        x->cb->checkout_layer_pixels(in->effect_ref, 0, &src);
        x->cb->checkout_output(in->effect_ref, &dst);
        if (src != nullptr && dst != nullptr) see(src, dst);
        return smartCopy(in, od, p, o, extra);
    };
    // The false in the third field turns the checks off.
    Host host(fake::entry, HostConfig{App::AfterEffects, "en_US", false});
    ASSERT_EQ(host.setUp(), PF_Err_NONE);
    const ohost::Image frame = fake::pattern(6, 5, 16);
    // The 16 bytes after each row hold 0xEE, so an output that took padding for pixels would
    // differ from the frame.
    std::vector<uint8_t> padded(5 * 64, 0xEE);  // rows of 48 bytes, 64 apart
    for (int y = 0; y < 5; ++y) std::memcpy(&padded[y * 64], frame.row(y), 48);
    const ohost::ImageView view{padded.data(), 6, 5, 16, 64};
    for (RenderPath path : {RenderPath::Plain, RenderPath::Smart}) {
        SCOPED_TRACE(path == RenderPath::Smart ? "smart" : "plain");
        RenderOptions o;
        o.path = path;
        ohost::RenderedFrame f = host.render(view, {}, o);
        ASSERT_EQ(f.result.err, PF_Err_NONE);
        EXPECT_EQ(seenInput, padded.data());
        EXPECT_EQ(seenRowBytes, 64);
        // The output world must have been the very memory handed back in the frame, not a buffer
        // copied into it afterwards.
        EXPECT_EQ(seenOutput, static_cast<const void*>(f.output.data.data()));
        EXPECT_EQ(std::vector<uint8_t>(f.output.data.begin(), f.output.data.end()), frame.data);
        // The pixels are handed over in the frame's own output, so the image inside the result
        // stays empty.
        EXPECT_TRUE(f.result.output.data.empty());
    }
    // Each function sets a single option, so each refusal is shown to come from that option alone.
    for (auto set : std::vector<std::function<void(RenderOptions&)>>{
             [](RenderOptions& o) { o.inRowPad = 4; }, [](RenderOptions& o) { o.outRowPad = 4; },
             [](RenderOptions& o) { o.sparseWorlds = true; }}) {
        RenderOptions o;
        set(o);
        EXPECT_EQ(host.render(view, {}, o).result.err, PF_Err_BAD_CALLBACK_PARAM);
    }
}

}  // namespace

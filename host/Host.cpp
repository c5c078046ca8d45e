// The command sequences: setup, about, and the two render paths. Every command gets fresh
// records built on the calling thread; every world and record the host hands out is its own
// and is freed by it.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>

#include "AE_EffectCB.h"
#include "hostapi/LayoutChecks.h"
#include "host/HostState.h"

namespace ohost {

using detail::CallContext;
using detail::HostWorld;

namespace {

constexpr A_long kAfterEffectsId = 0x46585443;  // 'FXTC'
constexpr A_long kPremiereId = 0x50724D72;      // 'PrMr'
constexpr A_long kCurrentTime = 0;
constexpr A_long kTimeStep = 1;
constexpr A_long kTotalTime = 300;
constexpr A_u_long kTimeScale = 30;
constexpr PF_Cmd kDeletePreRenderData = -1;  // not a command: the context of the delete function

// The layer a command works on, at the current resolution.
struct Frame {
    // Setup-like commands pass a default Frame, so they report a size of 0 by 0 at a factor of
    // 1/1.
    int width = 0;
    int height = 0;
    PF_RationalScale downsample{1, 1};
};

// A factor that is none (a numerator of 0 or below) leaves the size as it is: a test may hand the
// effect any factor the record can hold.
A_long fullResolution(int size, const PF_RationalScale& ds) {
    // This return also keeps a numerator of 0 away from the division below.
    if (ds.num <= 0) return size;
    // The product is formed in 64 bits, and the division drops the remainder: 960 at 1/2 gives
    // 1920, and 101 at 2/3 gives 303 / 2 = 151.
    const int64_t v = static_cast<int64_t>(size) * ds.den / ds.num;
    // Extreme factors are capped to what the record can hold: 30000 at 1/100000 would be
    // 3,000,000,000, above INT32_MAX.
    return static_cast<A_long>(std::min<int64_t>(v, INT32_MAX));
}

// Builds in_data from the host's stored state and the frame. Fields not set here stay zero from
// the memset. The effect_ref is the token of ctx, so the record is meant for the time that this
// context is alive.
PF_InData makeInData(const Host::State& s, CallContext& ctx, const Frame& f) {
    PF_InData in;
    std::memset(&in, 0, sizeof in);
    in.inter = detail::interactCallbacks();
    in.utils = detail::utilCallbacks();
    in.effect_ref = ctx.ref();
    in.quality = PF_Quality_HI;
    in.version.major = PF_AE_PLUG_IN_VERSION;
    in.version.minor = PF_AE_PLUG_IN_SUBVERS;
    in.appl_id = s.config.app == App::Premiere ? kPremiereId : kAfterEffectsId;
    // The input layer counts as a parameter, so three declared parameters are reported as 4.
    in.num_params = 1 + static_cast<A_long>(s.params.size());
    in.current_time = kCurrentTime;
    in.time_step = kTimeStep;
    in.total_time = kTotalTime;
    in.local_time_step = kTimeStep;
    in.time_scale = kTimeScale;
    in.field = PF_Field_FRAME;
    // The size is given at full resolution, while extent_hint below stays in pixels of the current
    // one: a frame 960 wide at 1/2 has a width of 1920 and an extent that ends at 960.
    in.width = fullResolution(f.width, f.downsample);
    in.height = fullResolution(f.height, f.downsample);
    in.extent_hint = PF_LRect{0, 0, f.width, f.height};
    in.downsample_x = f.downsample;
    in.downsample_y = f.downsample;
    in.pixel_aspect_ratio = PF_RationalScale{1, 1};
    in.global_data = s.globalData;
    in.pica_basicP = detail::basicSuite();
    in.pre_effect_source_origin_x = 0;
    in.pre_effect_source_origin_y = 0;
    return in;
}

// The stored global data is filled in beforehand, so a command that leaves the field alone hands
// the same handle back. Global setup relies on this, as it stores whatever it finds there.
PF_OutData makeOutData(const Host::State& s) {
    PF_OutData out;
    std::memset(&out, 0, sizeof out);
    out.global_data = s.globalData;
    return out;
}

// The type of the definition decides which union member is written, so param_type must be set
// before the call. Types without a case keep their declared value.
void setValue(PF_ParamDef& def, int32_t raw) {
    switch (def.param_type) {
        case PF_Param_FIX_SLIDER: def.u.fd.value = raw; break;
        case PF_Param_SLIDER: def.u.sd.value = raw; break;
        case PF_Param_POPUP: def.u.pd.value = raw; break;
        case PF_Param_CHECKBOX: def.u.bd.value = raw; break;
        case PF_Param_ANGLE: def.u.ad.value = raw; break;
        // The raw value is 16.16 fixed point: 98304 / 65536.0 gives 1.5.
        case PF_Param_FLOAT_SLIDER: def.u.fs_d.value = raw / 65536.0; break;
        default: break;
    }
}

// The parameters as a command receives them: [0] the input layer, then the declared ones with
// their current values (the declared values when none are given), then NULL.
class ParamSet {
public:
    // Slot i of the list belongs to s.params[i - 1], because slot 0 is the layer. The definitions
    // are copies, so an effect that writes into them does not change the host's declared ones.
    ParamSet(const Host::State& s, const PF_EffectWorld* layer, const ParamValues* values) {
        defs_.resize(1 + s.params.size());
        std::memset(defs_.data(), 0, sizeof(PF_ParamDef) * defs_.size());
        defs_[0].param_type = PF_Param_LAYER;
        // Copies the world record, not the pixels: changes made to the record before this point
        // reach the effect, later ones do not.
        if (layer != nullptr) defs_[0].u.ld = *layer;
        // The order here must match the order in which the effect declares its parameters, since
        // values are assigned by position alone.
        const int32_t raw[] = {values ? values->radius : 0, values ? values->gainType : 0,
                               values ? values->gain : 0,   values ? values->edge : 0,
                               values ? values->shape : 0,  values ? values->accuracy : 0};
        for (std::size_t i = 1; i < defs_.size(); ++i) {
            const DeclaredParam& d = s.params[i - 1];
            PF_ParamDef& def = defs_[i];
            def = d.def;
            // There are six raw values, for slots 1 to 6. A seventh declared parameter keeps its
            // declared value, and the bound keeps the index inside the array.
            if (values != nullptr && i <= 6) setValue(def, raw[i - 1]);
            // The host's copies of the strings, valid as long as the host.
            if (def.param_type == PF_Param_POPUP) def.u.pd.u.namesptr = d.choices.c_str();
            if (def.param_type == PF_Param_CHECKBOX) def.u.bd.u.nameptr = d.choices.c_str();
            if (def.param_type == PF_Param_BUTTON) def.u.button_d.u.namesptr = d.choices.c_str();
        }
        // Addresses are taken once defs_ has its final size; growing the vector afterwards would
        // leave these pointers dangling.
        for (PF_ParamDef& def : defs_) ptrs_.push_back(&def);
        ptrs_.push_back(nullptr);
    }
    PF_ParamDef** list() { return ptrs_.data(); }
    // Counts the layer and the declared parameters, but not the closing null pointer.
    int count() const { return static_cast<int>(defs_.size()); }
    // The context borrows the list, so this set has to live as long as callbacks may look
    // parameters up through ctx.
    void attach(CallContext& ctx) {
        ctx.params = list();
        ctx.numParamSlots = count();
    }

private:
    std::vector<PF_ParamDef> defs_;
    std::vector<PF_ParamDef*> ptrs_;
};

// Time spent inside the effect's entry point by the current thread's render.
thread_local double entrySeconds = 0;

// Single gate to the effect's entry point. An exception must not unwind through the host's command
// sequence, so it is noted as misuse and turned into an error code.
PF_Err callEntry(Host::State& s, PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef** params,
                 PF_LayerDef* output, void* extra) {
    if (s.entry == nullptr) return PF_Err_INVALID_CALLBACK;
    try {
        const auto t0 = std::chrono::steady_clock::now();
        const PF_Err err = s.entry(cmd, in, out, params, output, extra);
        // Adds up over the commands of a render, for example frame setup plus render. A call that
        // throws skips this line and contributes no time.
        entrySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        return err;
    } catch (...) {
        s.noteMisuse("an exception left the effect's entry point");
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
}

std::string messageOf(const PF_OutData& out) {
    // The length is bounded by the array, so a message that fills it without a terminating zero is
    // still read within its limits.
    return std::string(out.return_msg, strnlen(out.return_msg, sizeof out.return_msg));
}

// Merges one command's report into the render's result: a later non-empty message replaces an
// earlier one, an empty one does not erase it, and the display flag stays set once any command
// raised it.
void takeMessage(const PF_OutData& out, RenderResult& r) {
    std::string msg = messageOf(out);
    if (!msg.empty()) r.message = std::move(msg);
    r.displayError = r.displayError || (out.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE) != 0;
}

// Takes 64-bit values so that callers can pass differences and sums before narrowing them. Zero is
// valid and means an empty output.
bool validOutputSize(int64_t w, int64_t h) {
    return w >= 0 && h >= 0 && w <= PF_MAX_WORLD_WIDTH && h <= PF_MAX_WORLD_HEIGHT;
}

// The row bytes a world record can state (A_long).
bool validRowBytes(int64_t width, int depth, int rowPad) {
    // Four channels of depth / 8 bytes each: 1920 pixels at 16 bits take 1920 * 2 * 4 = 15360
    // bytes, plus the padding. The 64-bit width keeps the product from overflowing before the
    // comparison.
    return width * (depth / 8) * 4 + rowPad <= INT32_MAX;
}

// Everything one render() owns: the worlds, what the checks found so far, and (checks off) the
// output world's memory until it is handed over.
struct Job {
    // The references are borrowed from the caller of render(), so a Job must not outlive that
    // call.
    Host::State& s;
    const ParamValues& values;
    const RenderOptions& o;
    Frame frame;
    int depth;
    int32_t format;
    bool bottomUp;
    bool checks;
    OutputImage* handOver;  // render(ImageView): where the output goes; else into r.output
    // out stays null until makeOutput has accepted a size; check() and finishOutput() both test
    // for that.
    std::unique_ptr<HostWorld> in, out;
    RenderResult r;
    std::vector<uint8_t> outVector;  // checks off, render(Image)
    PixelBuffer outBuffer;           // checks off, render(ImageView)

    // Runs after each render command. The flags are combined with their earlier values, so damage
    // found after the first command is not hidden by a clean second one.
    void check() {
        if (!checks) return;
        r.inputUntouched = r.inputUntouched && in->unchangedSinceSnapshot();
        r.guardsIntact = r.guardsIntact && in->guardsIntact() && (out == nullptr || out->guardsIntact());
    }

    void makeInput(const ImageView& input) {
        if (checks) {
            in = std::make_unique<HostWorld>(input.width, input.height, input.depth, o.inRowPad, bottomUp, format,
                                             false, o.sparseWorlds);
            in->fillFrom(input);
            // Taken after the fill, since check() compares the input with this state after each
            // command.
            in->snapshot();
        } else {
            // Read only: the effect never writes the input layer, and the world is not writeable.
            in = std::make_unique<HostWorld>(HostWorld::Over{}, const_cast<uint8_t*>(input.data), input.width,
                                             input.height, input.depth, input.rowBytes, format, false);
        }
    }

    // The output world, sized as the effect asked plus the test's deliberate mismatch.
    bool makeOutput(int64_t w, int64_t h) {
        // Both sizes are tested: a requested width of -1 with a delta of 1 would otherwise pass as
        // 0.
        const int64_t ow = w + o.outWidthDelta, oh = h + o.outHeightDelta;
        if (!validOutputSize(w, h) || !validOutputSize(ow, oh) || !validRowBytes(ow, depth, o.outRowPad))
            return false;
        if (checks) {
            out = std::make_unique<HostWorld>(static_cast<int>(ow), static_cast<int>(oh), depth, o.outRowPad, bottomUp,
                                              format, true, o.sparseWorlds);
            // A known pattern lets finishOutput tell whether the effect wrote to the output at
            // all.
            out->fillPattern();
        } else {
            // Rows are packed without padding, so the memory can later be handed over as the
            // finished image: 100 pixels at 32 bits make 1600 bytes per row.
            const std::size_t rowBytes = static_cast<std::size_t>(ow) * static_cast<std::size_t>(depth / 8) * 4;
            const std::size_t bytes = rowBytes * static_cast<std::size_t>(oh);
            uint8_t* mem;
            // The memory is allocated in the container type of its final destination, which lets
            // finishOutput move it instead of copying.
            if (handOver != nullptr) {
                outBuffer.resize(bytes);
                mem = outBuffer.data();
            } else {
                outVector.resize(bytes);
                mem = outVector.data();
            }
            out = std::make_unique<HostWorld>(HostWorld::Over{}, mem, static_cast<int>(ow), static_cast<int>(oh), depth,
                                              rowBytes, format, true);
        }
        // Clears just the pointer in the record. With checks off the pixels still belong to
        // outBuffer or outVector and reach the result from there.
        if (o.nullOutputData) out->world.data = nullptr;
        return true;
    }

    // Called after the render command whatever its error was, so a failed render still delivers
    // the output's pixels next to r.err. With checks on they are copied out of the host world;
    // with checks off the buffer behind the world is moved.
    void finishOutput() {
        if (out == nullptr) return;
        Image image;
        image.width = out->width();
        image.height = out->height();
        image.depth = depth;
        if (handOver != nullptr) {
            handOver->width = image.width;
            handOver->height = image.height;
            handOver->depth = depth;
            if (checks) {
                handOver->data.resize(handOver->rowBytes() * static_cast<std::size_t>(image.height));
                out->copyTo(handOver->data.data());
            } else {
                handOver->data = std::move(outBuffer);
            }
        } else if (checks) {
            image.data.resize(image.rowBytes() * static_cast<std::size_t>(image.height));
            out->copyTo(image.data.data());
            r.output = std::move(image);
        } else {
            image.data = std::move(outVector);
            r.output = std::move(image);
        }
        if (checks) r.outputUntouched = out->holdsPattern();
    }

    // One render command's records on this thread: its context, the current values, in_data and
    // out_data; run() sends it and takes the message and the world checks.
    struct Command {
        Job& j;
        CallContext ctx;
        ParamSet params;
        PF_InData id;
        PF_OutData od;
        // Needs job.in, so makeInput must have run. The context is built first and stays the
        // thread's current one until this object is destroyed; it also points at od and at the
        // parameter list, both members of this object.
        Command(Job& job, PF_Cmd cmd, HostWorld* output)
            : j(job), ctx(&job.s, cmd, &job.o.faults), params(job.s, &job.in->world, &job.values) {
            ctx.input = job.in.get();
            ctx.output = output;
            params.attach(ctx);
            id = makeInData(job.s, ctx, job.frame);
            od = makeOutData(job.s);
            ctx.out = &od;
        }
        // The list is a separate argument because the smart commands pass null here while the
        // context still knows the parameters. Each run overwrites r.err.
        void run(PF_ParamDef** list, PF_LayerDef* output, void* extra) {
            j.r.err = callEntry(j.s, ctx.cmd, &id, &od, list, output, extra);
            takeMessage(od, j.r);
            j.check();
        }
    };

    void plain();
    void smart();
};

// Frame setup lets the effect choose size and origin, the output world is made from that answer,
// and render then fills it.
void Job::plain() {
    PF_Point origin{0, 0};
    int64_t w = 0, h = 0;
    {
        // The inner scope ends this command's context before the render command starts its own;
        // what is needed later is copied out first.
        Command c(*this, PF_Cmd_FRAME_SETUP, nullptr);
        // Starts from the input's size, so an effect that does not change its output size gets one
        // as large as its input.
        c.od.width = in->width();
        c.od.height = in->height();
        c.run(c.params.list(), nullptr, nullptr);
        // A failed frame setup ends the render before any output world exists, and the result
        // holds no image.
        if (r.err != PF_Err_NONE) return;
        origin = c.od.origin;
        w = c.od.width;
        h = c.od.height;
    }
    if (!makeOutput(w, h)) {
        r.err = PF_Err_BAD_CALLBACK_PARAM;
        return;
    }
    Command c(*this, PF_Cmd_RENDER, out.get());
    // The origin reported at frame setup goes back to the effect, since the render command starts
    // with fresh records.
    c.id.output_origin_x = origin.h;
    c.id.output_origin_y = origin.v;
    c.run(c.params.list(), &out->world, nullptr);
    r.originX = origin.h;
    r.originY = origin.v;
    finishOutput();
}

// Pre-render answers with a result rectangle and optional private data, the output world is sized
// from the rectangle, and smart render gets the data back. Errors skip to the end instead of
// returning early, so that the private data is still deleted.
void Job::smart() {
    std::vector<A_long> checkoutIds;
    PF_RenderRequest request;
    std::memset(&request, 0, sizeof request);
    // Asks for the whole input layer, in pixels of the current resolution.
    request.rect = PF_LRect{0, 0, in->width(), in->height()};
    request.field = PF_Field_FRAME;
    request.channel_mask = PF_ChannelMask_ARGB;
    // Declared outside the command's scope, because the rectangle, the private data and its delete
    // function are used after that command has ended.
    PF_PreRenderOutput pre;
    std::memset(&pre, 0, sizeof pre);
    {
        Command c(*this, PF_Cmd_SMART_PRE_RENDER, nullptr);
        c.ctx.layerSolid = o.solid;
        // Both commands share this list, so the render command's context knows which layer ids
        // were checked out at pre-render.
        c.ctx.layerCheckoutIds = &checkoutIds;
        PF_PreRenderInput input;
        std::memset(&input, 0, sizeof input);
        input.output_request = request;
        input.bitdepth = static_cast<short>(depth);
        input.what_gpu = PF_GPU_Framework_NONE;
        PF_PreRenderExtra extra{&input, &pre, detail::preRenderCallbacks()};
        // Parameters reach the smart commands only through check-outs.
        c.run(nullptr, nullptr, &extra);
    }
    // Copied even when pre-render failed; fields the effect did not set are then zero.
    r.resultRect = pre.result_rect;
    r.maxResultRect = pre.max_result_rect;
    r.outputSolid = pre.solid != 0;
    r.returnsExtraPixels = (pre.flags & PF_RenderOutputFlag_RETURNS_EXTRA_PIXELS) != 0;

    if (r.err == PF_Err_NONE) {
        const PF_LRect& rr = pre.result_rect;
        // The edges are widened before subtracting, as the effect may return any 32-bit values.
        // Left -10 and right 110 give a width of 120.
        if (!makeOutput(static_cast<int64_t>(rr.right) - rr.left, static_cast<int64_t>(rr.bottom) - rr.top)) {
            r.err = PF_Err_BAD_CALLBACK_PARAM;
        } else {
            out->world.origin_x = rr.left;
            out->world.origin_y = rr.top;
            Command c(*this, PF_Cmd_SMART_RENDER, out.get());
            c.ctx.layerCheckoutIds = &checkoutIds;
            PF_SmartRenderInput input;
            std::memset(&input, 0, sizeof input);
            input.output_request = request;
            input.bitdepth = static_cast<short>(depth);
            input.pre_render_data = pre.pre_render_data;
            input.what_gpu = PF_GPU_Framework_NONE;
            PF_SmartRenderExtra extra{&input, detail::smartRenderCallbacks()};
            c.run(nullptr, nullptr, &extra);
            // The rectangle is relative to the input, so the sign flips to say where the input's
            // corner lies in the output: a left edge of -10 puts it at x = 10.
            r.originX = -rr.left;
            r.originY = -rr.top;
            finishOutput();
        }
    }
    // The pre-render data is the host's once handed over: it is deleted whatever happened after.
    if (pre.pre_render_data != nullptr && pre.delete_pre_render_data_func != nullptr) {
        // The delete function may call handle callbacks, which look for a command on the thread;
        // hostNewHandle aborts the process when there is none.
        CallContext ctx(&s, kDeletePreRenderData, &o.faults);
        try {
            pre.delete_pre_render_data_func(pre.pre_render_data);
        } catch (...) {
            // The exception is noted on the host, but r.err keeps the result of the render
            // commands.
            s.noteMisuse("an exception left the delete function of the pre-render data");
        }
    }
}

// One setup-like command with no frame: records its message, returns its result.
PF_Err simpleCommand(Host::State& s, PF_Cmd cmd, const Faults& faults, PF_OutData& od, void* extra = nullptr) {
    CallContext ctx(&s, cmd, &faults);
    // No layer and no values: slot 0 is an empty layer and the others carry their declared values.
    ParamSet params(s, nullptr, nullptr);
    params.attach(ctx);
    PF_InData id = makeInData(s, ctx, Frame{});
    od = makeOutData(s);
    ctx.out = &od;
    const PF_Err err = callEntry(s, cmd, &id, &od, params.list(), nullptr, extra);
    s.lastMessage = messageOf(od);
    s.lastDisplayError = (od.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE) != 0;
    return err;
}

bool validView(const ImageView& image) {
    if (image.depth != 8 && image.depth != 16 && image.depth != 32) return false;
    if (image.width < 0 || image.height < 0 || image.width > PF_MAX_WORLD_WIDTH || image.height > PF_MAX_WORLD_HEIGHT)
        return false;
    // The casts rely on the check above, as a negative width would turn into a huge unsigned
    // number.
    const std::size_t payload = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.depth / 8) * 4;
    if (image.rowBytes < payload || image.rowBytes > INT32_MAX) return false;
    // A null pointer is accepted just for an image without pixels.
    return image.data != nullptr || image.width == 0 || image.height == 0;
}

}  // namespace

// Stores the entry point and settings without sending any command; setUp does that.
Host::Host(PF_FilterProc entry, HostConfig config) : s_(std::make_unique<State>()) {
    s_->entry = entry;
    s_->config = std::move(config);
}

// The body runs before s_ is destroyed. Records are matched by the address of the state, so they
// must be gone before that address can be used by another host.
Host::~Host() { detail::releaseHandlesOf(s_.get()); }

// Parameter setup is sent only after global setup succeeded; otherwise the error of global setup
// is returned.
PF_Err Host::setUp(const Faults& faults) {
    const PF_Err err = globalSetup(faults);
    return err != PF_Err_NONE ? err : paramsSetup(faults);
}

PF_Err Host::globalSetup(const Faults& faults) {
    State& s = *s_;
    // Cleared before the command, so repeating the setup does not add to an older list.
    s.formats.clear();
    PF_OutData od;
    const PF_Err err = simpleCommand(s, PF_Cmd_GLOBAL_SETUP, faults, od);
    s.myVersion = od.my_version;
    s.outFlags = od.out_flags;
    s.outFlags2 = od.out_flags2;
    // Kept even when the command fails. From here makeInData and makeOutData pass it to later
    // commands.
    s.globalData = od.global_data;
    s.globalDone = err == PF_Err_NONE;
    return err;
}

PF_Err Host::paramsSetup(const Faults& faults) {
    State& s = *s_;
    // With the list emptied first, the effect sees num_params as 1 during this command, which is
    // the input layer alone.
    s.params.clear();
    PF_OutData od;
    const PF_Err err = simpleCommand(s, PF_Cmd_PARAMS_SETUP, faults, od);
    // This is the count the effect reports, stored apart from the size of params, so the two can
    // be compared.
    s.numParams = od.num_params;
    s.paramsDone = err == PF_Err_NONE;
    return err;
}

uint32_t Host::myVersion() const { return s_->myVersion; }
int32_t Host::outFlags() const { return s_->outFlags; }
int32_t Host::outFlags2() const { return s_->outFlags2; }
int32_t Host::numParams() const { return s_->numParams; }
const std::vector<int32_t>& Host::supportedPixelFormats() const { return s_->formats; }
const std::vector<DeclaredParam>& Host::params() const { return s_->params; }
const std::string& Host::lastMessage() const { return s_->lastMessage; }
bool Host::lastDisplayError() const { return s_->lastDisplayError; }
const HostConfig& Host::config() const { return s_->config; }

std::string Host::about(PF_Err* err) {
    PF_OutData od;
    const PF_Err e = simpleCommand(*s_, PF_Cmd_ABOUT, Faults{}, od);
    if (err != nullptr) *err = e;
    return s_->lastMessage;
}

PF_Err Host::sendPlainCommand(PF_Cmd cmd) {
    PF_OutData od;
    // Index 1 is the first declared parameter, as 0 is the input layer. The record goes out with
    // the user-changed command alone; other commands get null.
    PF_UserChangedParamExtra changed{1};
    return simpleCommand(*s_, cmd, Faults{}, od, cmd == PF_Cmd_USER_CHANGED_PARAM ? &changed : nullptr);
}

namespace {

RenderResult renderFrame(Host::State& s, const ImageView& input, const ParamValues& values,
                         const RenderOptions& options, OutputImage* handOver) {
    const bool premiere = s.config.app == App::Premiere;
    const bool checks = s.config.checks;
    // The initialisers follow the declaration order of Job, so a member added there needs its
    // place here. The format is 0 until the input has been validated.
    Job job{s, values, options, Frame{}, input.depth, 0, premiere && options.bottomUp, checks, handOver,
            nullptr, nullptr, {}, {}, {}};
    // Without checks the worlds are the caller's memory and a tightly packed output: there are
    // no host worlds to pad, spread out or turn upside down.
    const bool ownWorlds = options.inRowPad != 0 || options.outRowPad != 0 || options.sparseWorlds || job.bottomUp;
    // validView comes first, so the row byte test works on a known depth and a width within
    // limits.
    if (!validView(input) || options.inRowPad < 0 || options.outRowPad < 0 ||
        !validRowBytes(input.width, input.depth, options.inRowPad) || (!checks && ownWorlds)) {
        job.r.err = PF_Err_BAD_CALLBACK_PARAM;
        return job.r;
    }
    // Premiere Pro renders only through the plain path, and so does After Effects for an effect
    // that does not declare smart rendering; the plain path of After Effects has no float worlds.
    RenderPath path = options.path;
    if (premiere || (s.outFlags2 & PF_OutFlag2_SUPPORTS_SMART_RENDER) == 0) path = RenderPath::Plain;
    if (!premiere && path == RenderPath::Plain && input.depth == 32) {
        job.r.err = PF_Err_BAD_CALLBACK_PARAM;
        return job.r;
    }
    job.frame = Frame{input.width, input.height, PF_RationalScale{options.downsampleNum, options.downsampleDen}};
    // An explicit format from the options wins over the one derived from application and depth.
    job.format = options.pixelFormat != 0 ? options.pixelFormat : pixelFormatFor(s.config.app, input.depth);
    job.makeInput(input);
    // These overrides come after makeInput, so filling and snapshot used the true record, and
    // before the first command, which copies the record into its parameters.
    if (options.inRowBytesOverride != 0) job.in->world.rowbytes = options.inRowBytesOverride;
    if (options.nullInputData) job.in->world.data = nullptr;

    // The counter belongs to the thread and may still hold time from setup commands or an earlier
    // render.
    entrySeconds = 0;
    if (path == RenderPath::Plain)
        job.plain();
    else
        job.smart();
    job.r.entrySeconds = entrySeconds;
    // A member is not moved on return by itself; without the move the whole result, pixels
    // included, would be copied.
    return std::move(job.r);
}

}  // namespace

RenderResult Host::render(const Image& input, const ParamValues& values, const RenderOptions& options) {
    // The data must have exactly the stated size. The max keeps a negative height from becoming a
    // huge unsigned factor; validView then rejects such a height.
    if (input.data.size() != input.rowBytes() * static_cast<std::size_t>(std::max(input.height, 0))) {
        RenderResult r;
        r.err = PF_Err_BAD_CALLBACK_PARAM;
        return r;
    }
    return renderFrame(*s_, viewOf(input), values, options, nullptr);
}

RenderedFrame Host::render(const ImageView& input, const ParamValues& values, const RenderOptions& options) {
    RenderedFrame f;
    // The pixels go straight to f.output, so result.output stays empty on this path.
    f.result = renderFrame(*s_, input, values, options, &f.output);
    return f;
}

// The counters are read one after another, not as one snapshot: while another thread renders,
// pairs such as locks and unlocks may differ for a moment.
Ledger Host::ledger() const {
    const State& s = *s_;
    Ledger l;
    l.suitesAcquired = s.suitesAcquired;
    l.suitesReleased = s.suitesReleased;
    l.handlesCreated = s.handlesCreated;
    l.handlesDisposed = s.handlesDisposed;
    l.handleLocks = s.handleLocks;
    l.handleUnlocks = s.handleUnlocks;
    l.paramCheckouts = s.paramCheckouts;
    l.paramCheckins = s.paramCheckins;
    l.layerCheckouts = s.layerCheckouts;
    l.layerCheckins = s.layerCheckins;
    l.copies = s.copies;
    l.misuse = s.misuse;
    {
        // The counters are atomic, but the note is a string that needs the mutex while it is
        // copied.
        std::lock_guard<std::mutex> lock(s_->mu);
        l.misuseNote = s.misuseNote;
    }
    return l;
}

}  // namespace ohost

// The host entry: a flat switch over the commands, one handler each, and one exception firewall
// so that nothing thrown inside the effect ever unwinds into the host.
#include "effect/OrvaneAE.h"

#include <omp.h>

#include <atomic>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

#include "AE_EffectCBSuites.h"
#include "AE_EffectPixelFormat.h"
#include "AE_EffectSuites.h"
#include "effect/BlurInfo.h"
#include "effect/EffectErrors.h"
#include "effect/HostSuites.h"
#include "effect/OrvaneParams.h"
#include "effect/RenderSettings.h"
#include "effect/renderMain.h"
#include "imgprim/ImagePrimitives.h"

namespace orvane {
namespace {

constexpr A_long kPremiere = 0x50724D72;       // 'PrMr'
constexpr A_long kAfterEffects = 0x46585443;   // 'FXTC'
// The major version sits from bit 19 up: 5 << 19 is 0x280000. About prints its 5, 0, 0 as separate
// literals, so a version change touches both places.
constexpr A_u_long kVersion = 0x00280000;      // 5.0.0, develop, build 0
// I_EXPAND_BUFFER lets FrameSetup report a size and origin that differ from the input's;
// DEEP_COLOR_AWARE brings the 16-bit worlds that Render recognises by PF_WorldFlag_DEEP.
constexpr PF_OutFlags kOutFlags = PF_OutFlag_I_EXPAND_BUFFER | PF_OutFlag_PIX_INDEPENDENT |
                                  PF_OutFlag_DEEP_COLOR_AWARE | PF_OutFlag_SEND_UPDATE_PARAMS_UI;
// With smart render supported, After Effects sends the pre-render and render pair instead of frame
// setup and render. Its 32-bit float worlds are handled on that path.
constexpr PF_OutFlags2 kOutFlags2 = PF_OutFlag2_SUPPORTS_SMART_RENDER | PF_OutFlag2_FLOAT_COLOR_AWARE;

bool isPremiere(const PF_InData* in_data) { return in_data->appl_id == kPremiere; }

// The smart pre-render's handle is disposed of by the host through this function, which gets only
// the handle; the handle suite's dispose function is the host's own and the same for the process.
std::atomic<void (*)(PF_Handle)> disposeHandleFn{nullptr};

// Called by the host for the handle that SmartPreRender put in pre_render_data. The pointer is
// loaded once, so the null test and the call see the same value.
void DeletePreRenderData(void* pre_render_data) {
    void (*dispose)(PF_Handle) = disposeHandleFn.load();
    if (dispose != nullptr && pre_render_data != nullptr) dispose(static_cast<PF_Handle>(pre_render_data));
}

// Depth of a Premiere Pro pixel format; 0 for one that was not declared.
int premiereDepth(PrPixelFormat format) {
    // These cases mirror the formats GlobalSetup registers. A format added there needs a case
    // here, or Render refuses it with kErrBadWorld.
    switch (format) {
        case PrPixelFormat_BGRA_4444_32f: return 32;
        case PrPixelFormat_BGRA_4444_16u: return 16;
        case PrPixelFormat_BGRA_4444_8u: return 8;
        default: return 0;
    }
}

// The value lives in a different union member for each kind: 16.16 in fd for the two sliders, a
// 1-based choice in pd for popups. A new slider in the parameter table must be named here too.
int32_t paramValue(const PF_ParamDef& def, int index) {
    return index == Blur_Radius || index == Blur_Gain ? def.u.fd.value : def.u.pd.value;
}

PF_Err About(PF_InData* in_data, PF_OutData* out_data) {
    in_data->utils->ansi.sprintf(out_data->return_msg, "%s, v%d.%d.%d\r%s", "Orvane", 5, 0, 0, "Orvane Effect.");
    return PF_Err_NONE;
}

PF_Err GlobalSetup(PF_InData* in_data, PF_OutData* out_data) {
    out_data->my_version = kVersion;
    out_data->out_flags = kOutFlags;
    out_data->out_flags2 = kOutFlags2;
    if (isPremiere(in_data)) {
        RequiredSuite<PF_PixelFormatSuite1> formats(in_data, out_data, kPFPixelFormatSuite, kPFPixelFormatSuiteVersion1);
        // The list is cleared first so that it ends up holding exactly the three formats added
        // below, whatever it held before.
        formats->ClearSupportedPixelFormats(in_data->effect_ref);
        formats->AddSupportedPixelFormat(in_data->effect_ref, PrPixelFormat_BGRA_4444_32f);
        formats->AddSupportedPixelFormat(in_data->effect_ref, PrPixelFormat_BGRA_4444_16u);
        formats->AddSupportedPixelFormat(in_data->effect_ref, PrPixelFormat_BGRA_4444_8u);
    }
    ippInit();
    // Overwrites the count instead of adding to it, so a repeated global setup does not pile up
    // threads.
    nowIdleThreads.exchange(omp_get_max_threads());
    return PF_Err_NONE;
}

// Japanese only for After Effects reporting exactly "ja_JP"; a missing App Suite is no error.
bool wantsJapanese(PF_InData* in_data, PF_OutData* out_data) {
    if (in_data->appl_id != kAfterEffects) return false;
    AcquiredSuite<PFAppSuite6> app(in_data, kPFAppSuite, kPFAppSuiteVersion6);
    if (!app) {
        reportMissingSuite(in_data, out_data);  // and undone at once: English labels instead
        out_data->return_msg[0] = 0;
        out_data->out_flags &= ~PF_OutFlag_DISPLAY_ERROR_MESSAGE;
        return false;
    }
    // Far more room than the 6 bytes a tag needs, so a host that writes a longer one cannot
    // overrun it; such a tag is not "ja_JP".
    char tag[256] = {};
    app->PF_AppGetLanguage(tag);
    // strlen below needs a terminator inside the array even if the host filled all of it.
    tag[sizeof tag - 1] = 0;
    return std::strlen(tag) == 5 && std::strcmp(tag, "ja_JP") == 0;
}

PF_Err ParamsSetup(PF_InData* in_data, PF_OutData* out_data) {
    const bool ja = wantsJapanese(in_data, out_data);
    // The host numbers parameters in the order they are added, after its own input layer at 0. The
    // table therefore has to follow BlurParamIndex, or params[i] would hold another parameter's
    // value.
    for (int k = 0; k < kNumDeclaredParams; ++k) {
        const ParamSpec& p = paramSpecs()[k];
        PF_ParamDef def;
        // Fields that are not set below must reach the host as zero, and a slider must not carry
        // leftovers from a popup.
        std::memset(&def, 0, sizeof def);
        def.param_type = p.type;
        // The label has to fit def.name together with its terminator.
        in_data->utils->ansi.strcpy(def.name, ja ? p.labelJa : p.labelEn);
        if (p.type == PF_Param_FIX_SLIDER) {
            def.u.fd.value = p.slider.dephault;
            def.u.fd.dephault = p.slider.dephault;
            def.u.fd.valid_min = p.slider.validMin;
            def.u.fd.valid_max = p.slider.validMax;
            def.u.fd.slider_min = p.slider.sliderMin;
            def.u.fd.slider_max = p.slider.sliderMax;
            def.u.fd.precision = p.slider.precision;
            def.u.fd.value_str[0] = 0;
            def.u.fd.value_desc[0] = 0;
        } else {
            // Every popup starts on its first choice: Exp for the gain type, Auto for the edge,
            // Normal for the accuracy.
            def.u.pd.value = 1;
            def.u.pd.dephault = 1;
            def.u.pd.num_choices = p.popup.numChoices;
            // The host receives a pointer to the table's own string, not a copy made here, so the
            // choices need to stay in static storage.
            def.u.pd.u.namesptr = ja ? p.popup.choicesJa : p.popup.choicesEn;
        }
        def.flags = p.flags;
        def.uu.id = p.id;
        // Index -1 appends the parameter to the end of the list. The first failure ends the setup
        // before num_params is reported.
        const PF_Err err = in_data->inter.add_param(in_data->effect_ref, -1, &def);
        if (err != PF_Err_NONE) return err;
    }
    // Counts the input layer as well, so it is one more than the parameters added above.
    out_data->num_params = Blur_NumParams;
    return PF_Err_NONE;
}

// The rounded-up radius of the current values, as the render will compute it; none where the
// downsample factor puts the radius out of range.
std::optional<int> growOfValues(PF_InData* in_data, int32_t radiusEntry, int32_t shapeEntry) {
    // The radius is scaled by the horizontal downsample factor alone; the vertical one plays no
    // part in the growth.
    const std::optional<float> radius = pixelRadius(radiusEntry, shapeEntry, in_data->downsample_x);
    if (!radius) return std::nullopt;
    return growOf(*radius);
}

// Callers add in 64 bits and test the result here before narrowing, so 2147483647 + 1 is
// recognised as too large instead of wrapping to a negative size.
bool fitsLong(int64_t v) { return v >= std::numeric_limits<A_long>::min() && v <= std::numeric_limits<A_long>::max(); }

// Starts at the radius because entry 0 is a layer and has no raw value. The braces leave that
// entry 0 and both solid flags false.
BlurInfo currentValues(PF_ParamDef* params[]) {
    BlurInfo info{};
    for (int i = Blur_Radius; i < Blur_NumParams; ++i) info.param[i] = paramValue(*params[i], i);
    return info;
}

// Works out size and origin for the plain render path. out_data is written after the last check,
// so a refused frame leaves it as it was. With a growth of 0 the input's size and a zero origin
// are reported.
PF_Err FrameSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[]) {
    const BlurInfo info = currentValues(params);
    if (!blurInfoValuesValid(info)) return kErrBadParamValue;
    const std::optional<int> g = growOfValues(in_data, info.param[Blur_Radius], info.param[Blur_Shape]);
    if (!g) return kErrBadScale;
    const A_long w = params[Blur_Input]->u.ld.width;
    const A_long h = params[Blur_Input]->u.ld.height;
    // In 64 bits, and only what fits the record is reported.
    int64_t width = w, height = h, originH = 0, originV = 0;
    if (*g != 0) {
        if (in_data->downsample_y.den == 0) return kErrBadScale;  // downsample_x's is checked with the radius
        // Scaled source size: product first, truncated toward zero.
        const int64_t sw = static_cast<int64_t>(in_data->width) * in_data->downsample_x.num /
                           static_cast<int64_t>(in_data->downsample_x.den);
        const int64_t sh = static_cast<int64_t>(in_data->height) * in_data->downsample_y.num /
                           static_cast<int64_t>(in_data->downsample_y.den);
        // Expand grows and shifts by g; any other edge keeps the size, centred the way the expanded
        // output is, which is the pre-effect origin when the buffer has the scaled source size.
        const int64_t grow = info.param[Blur_Edge] == 2 ? *g : 0;
        width = w + 2 * grow;
        height = h + 2 * grow;
        // With pre-effect origin 0, growth 10, input width 1000 and scaled source width 960, the
        // origin is 0 + 10 - 40 / 2 = -10. When both widths are 960 it is 10.
        originH = in_data->pre_effect_source_origin_x + grow - (w - sw) / 2;
        originV = in_data->pre_effect_source_origin_y + grow - (h - sh) / 2;
    }
    if (!fitsLong(width) || !fitsLong(height) || !fitsLong(originH) || !fitsLong(originV)) return kErrBadScale;
    out_data->width = static_cast<A_long>(width);
    out_data->height = static_cast<A_long>(height);
    out_data->origin.h = static_cast<A_long>(originH);
    out_data->origin.v = static_cast<A_long>(originV);
    return PF_Err_NONE;
}

PF_Err Render(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output) {
    PF_LayerDef* input = &params[Blur_Input]->u.ld;
    // Row bytes count bytes, so the pointers are held as char* and can be moved by whole rows
    // whatever the pixel type.
    char* inData = static_cast<char*>(static_cast<void*>(input->data));
    char* outData = static_cast<char*>(static_cast<void*>(output->data));
    A_long inRowBytes = input->rowbytes;
    A_long outRowBytes = output->rowbytes;

    BlurInfo info = currentValues(params);
    if (info.param[Blur_Edge] == 1) info.param[Blur_Edge] = 3;  // the plain render never grows: Auto repeats
    info.inputSolid = false;
    info.outputSolid = false;
    if (!blurInfoValuesValid(info)) return kErrBadParamValue;

    if (isPremiere(in_data)) {
        RequiredSuite<PF_PixelFormatSuite1> formats(in_data, out_data, kPFPixelFormatSuite, kPFPixelFormatSuiteVersion1);
        PrPixelFormat format = PrPixelFormat_Invalid;
        // The output's format decides the depth for both images; the input is not asked for its
        // own.
        const PF_Err err = formats->GetPixelFormat(output, &format);
        if (err != PF_Err_NONE) return err;
        const int depth = premiereDepth(format);
        if (depth == 0) return kErrBadWorld;
        if (inRowBytes < 0) {
            // Bottom-up buffers: view both from their last row, so the blur sees positive strides
            // and both images upside down alike. A row bytes whose negation does not fit in A_long
            // describes no buffer.
            constexpr A_long kNoStride = std::numeric_limits<A_long>::min();
            if (inRowBytes == kNoStride || outRowBytes == kNoStride) return kErrBadWorld;
            // (A world without rows has no last row: its pointer stays.)
            if (inData != nullptr && input->height > 0) inData += static_cast<int64_t>(input->height - 1) * inRowBytes;
            if (outData != nullptr && output->height > 0)
                outData += static_cast<int64_t>(output->height - 1) * outRowBytes;
            // Negated after the pointers have moved, because the offsets above need the original
            // negative strides.
            inRowBytes = -inRowBytes;
            outRowBytes = -outRowBytes;
        }
        // The second template argument is 3 here and 0 for After Effects, which matches the index
        // of alpha in BGRA and in ARGB pixels.
        return renderMain<1, 3>(in_data, out_data, input, output, inData, inRowBytes, outData, outRowBytes, info,
                                depth);
    }
    // Float worlds come through SmartRender, so this path tells apart 16 and 8 bits.
    const int depth = (output->world_flags & PF_WorldFlag_DEEP) ? 16 : 8;
    return renderMain<1, 0>(in_data, out_data, input, output, inData, inRowBytes, outData, outRowBytes, info, depth);
}

// Reads the parameters into a BlurInfo held in a host handle, checks out the input layer and
// reports the rectangles the render will cover. SmartRender later works from that record and does
// not check out parameters again.
PF_Err SmartPreRender(PF_InData* in_data, PF_OutData* out_data, PF_PreRenderExtra* extra) {
    PF_RenderRequest req = extra->input->output_request;
    RequiredSuite<PF_HandleSuite1> handles(in_data, out_data, kPFHandleSuite, kPFHandleSuiteVersion1);
    PF_Handle handle = handles->host_new_handle(sizeof(BlurInfo));
    if (handle == nullptr) return PF_Err_OUT_OF_MEMORY;
    BlurInfo* info = static_cast<BlurInfo*>(handles->host_lock_handle(handle));
    if (info == nullptr) {
        // The handle has not been handed to the host yet, so it is freed here.
        handles->host_dispose_handle(handle);
        return PF_Err_NONE;
    }
    // Stored before DeletePreRenderData is registered, so that function finds a dispose pointer
    // whenever the host calls it for this handle. From then on the early returns below leave
    // disposal to it.
    disposeHandleFn.store(handles->host_dispose_handle);
    extra->output->pre_render_data = handle;
    extra->output->delete_pre_render_data_func = DeletePreRenderData;

    // Declared after the suite guard and therefore destroyed before it: the handle is unlocked
    // while the suite is still held, on every return and on a throw.
    struct Unlock {
        const PF_HandleSuite1* s;
        PF_Handle h;
        ~Unlock() { s->host_unlock_handle(h); }
    } unlock{handles.operator->(), handle};

    std::memset(static_cast<void*>(info), 0, sizeof(BlurInfo));
    for (int i = Blur_Radius; i < Blur_NumParams; ++i) {
        PF_ParamDef def;
        std::memset(&def, 0, sizeof def);
        PF_Err err = in_data->inter.checkout_param(in_data->effect_ref, i, in_data->current_time, in_data->time_step,
                                                   in_data->time_scale, &def);
        if (err != PF_Err_NONE) return err;
        // The value is copied out before the check-in, which ends the use of def.
        info->param[i] = paramValue(def, i);
        err = in_data->inter.checkin_param(in_data->effect_ref, &def);
        if (err != PF_Err_NONE) return err;
    }

    PF_CheckoutResult result;
    std::memset(&result, 0, sizeof result);
    // The 0 after the layer index is the check-out id; SmartRender must pass the same id to get
    // the pixels and to check them in.
    const PF_Err err = extra->cb->checkout_layer(in_data->effect_ref, Blur_Input, 0, &req, in_data->current_time,
                                                 in_data->time_step, in_data->time_scale, &result);
    if (err != PF_Err_NONE) return err;
    if (!blurInfoValuesValid(*info)) return kErrBadParamValue;

    const std::optional<int> grow = growOfValues(in_data, info->param[Blur_Radius], info->param[Blur_Shape]);
    if (!grow) return kErrBadScale;
    const int g = *grow;
    PF_LRect a = result.result_rect;
    PF_LRect b = result.max_result_rect;
    const bool solid = result.solid != 0;
    const int32_t edge = info->param[Blur_Edge];
    // Auto expands unless the input layer is solid; Expand does so in either case.
    const bool expand = edge == 2 || (edge == 1 && !solid);
    // A rectangle without width or height holds no pixels. Growing it would turn an empty result
    // into one 2 * g wide or high.
    const auto flat = [](const PF_LRect& r) { return r.left == r.right || r.top == r.bottom; };
    const bool grows = expand && g != 0 && !flat(a) && !flat(b);
    // Rectangles that cannot grow by g within the record's range are refused before anything is
    // reported.
    const auto growable = [g](const PF_LRect& r) {
        // With g = 10 a left edge of -2147483640 would become -2147483650, below the A_long
        // minimum of -2147483648, so it is refused.
        return fitsLong(int64_t{r.left} - g) && fitsLong(int64_t{r.top} - g) && fitsLong(int64_t{r.right} + g) &&
               fitsLong(int64_t{r.bottom} + g);
    };
    if (grows && (!growable(a) || !growable(b))) return kErrBadScale;

    // A solid input stays solid under Repeat, Mirror, Tile, or Auto, which does not expand then.
    // Expand and None (6) are excluded, so their output is not declared solid.
    info->outputSolid = !expand && solid && edge != 6;
    info->inputSolid = solid;
    if (info->outputSolid) extra->output->solid = true;
    if (grows) {
        // Both rectangles grow alike, so a result inside the maximum stays inside it. For g = 10,
        // (0, 0, 100, 50) becomes (-10, -10, 110, 60).
        for (PF_LRect* r : {&a, &b}) {
            r->left -= g;
            r->top -= g;
            r->right += g;
            r->bottom += g;
        }
        // Tells the host that the result rectangle may reach beyond the one it requested.
        extra->output->flags |= PF_RenderOutputFlag_RETURNS_EXTRA_PIXELS;
    }
    // A union, not an assignment: an empty output rectangle takes the value, and one that already
    // covers something is enlarged.
    UnionLRect(&a, &extra->output->result_rect);
    UnionLRect(&b, &extra->output->max_result_rect);
    return PF_Err_NONE;
}

// Renders from the record that SmartPreRender stored. Each step runs if the ones before it
// succeeded, and the first error is kept while the clean-up still takes place.
PF_Err SmartRender(PF_InData* in_data, PF_OutData* out_data, PF_SmartRenderExtra* extra) {
    RequiredSuite<PF_HandleSuite1> handles(in_data, out_data, kPFHandleSuite, kPFHandleSuiteVersion1);
    PF_Handle handle = static_cast<PF_Handle>(extra->input->pre_render_data);
    const BlurInfo* stored = static_cast<const BlurInfo*>(handles->host_lock_handle(handle));

    // Layer 0 is checked in on every path, also when the render throws.
    struct Checkin {
        PF_InData* in_data;
        PF_SmartRenderExtra* extra;
        bool done = false;
        PF_Err now() {
            // Set before the call, so the destructor does not check the layer in a second time
            // even when this check-in fails.
            done = true;
            return extra->cb->checkin_layer_pixels(in_data->effect_ref, 0);
        }
        ~Checkin() {
            if (!done) extra->cb->checkin_layer_pixels(in_data->effect_ref, 0);
        }
    } checkin{in_data, extra};

    PF_Err first = PF_Err_NONE;  // the first failure among the check-outs, the format and the render
    if (stored != nullptr) {
        struct Unlock {
            const PF_HandleSuite1* s;
            PF_Handle h;
            ~Unlock() { s->host_unlock_handle(h); }
        } unlock{handles.operator->(), handle};
        // A local copy, so the render's settings do not depend on the host's memory while it runs.
        const BlurInfo info = *stored;

        PF_EffectWorld* inWorld = nullptr;
        PF_EffectWorld* outWorld = nullptr;
        first = extra->cb->checkout_layer_pixels(in_data->effect_ref, 0, &inWorld);
        if (first == PF_Err_NONE) first = extra->cb->checkout_output(in_data->effect_ref, &outWorld);

        // This may throw; the unlock and the layer check-in then happen through the destructors of
        // the guards declared before it.
        RequiredSuite<PF_WorldSuite2> worlds(in_data, out_data, kPFWorldSuite, kPFWorldSuiteVersion2);
        PF_PixelFormat format = PF_PixelFormat_INVALID;
        if (first == PF_Err_NONE) first = worlds->PF_GetPixelFormat(inWorld, &format);
        if (first == PF_Err_NONE && (inWorld == nullptr || outWorld == nullptr)) first = kErrBadWorld;
        // Checked again because the record has been in a host handle since the pre-render.
        if (first == PF_Err_NONE && !blurInfoValuesValid(info)) first = kErrBadParamValue;
        if (first == PF_Err_NONE) {
            // ARGB128 is four channels of 32 bits and ARGB64 four of 16; every other format goes
            // on as 8.
            const int depth = format == PF_PixelFormat_ARGB128 ? 32 : format == PF_PixelFormat_ARGB64 ? 16 : 8;
            first = renderMain<1, 0>(in_data, out_data, inWorld, outWorld, inWorld->data, inWorld->rowbytes,
                                     outWorld->data, outWorld->rowbytes, info, depth);
        }
    }
    // The handle's lock ended with the block above, so the check-in follows the unlock. Calling it
    // by name rather than leaving it to the destructor makes its error available.
    const PF_Err checkedIn = checkin.now();
    // A render error outranks a check-in error, which is reported when nothing failed earlier.
    return first != PF_Err_NONE ? first : checkedIn;
}

}  // namespace

// wantsJapanese undoes exactly these two effects, the flag and the message, when it falls back to
// English. Anything else set here would have to be undone there.
void reportMissingSuite(PF_InData* in_data, PF_OutData* out_data) {
    if (out_data == nullptr) return;
    out_data->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
    if (in_data != nullptr && in_data->utils != nullptr)
        in_data->utils->ansi.sprintf(out_data->return_msg, "Not able to acquire AEFX Suite.");
}

}  // namespace orvane

void UnionLRect(const PF_LRect* src, PF_LRect* dst) {
    // Inverted rectangles count as empty too. An empty dst takes src as it is, even if src is
    // empty.
    if (dst->left >= dst->right || dst->top >= dst->bottom) {
        *dst = *src;
    } else if (src->left < src->right && src->top < src->bottom) {
        // Each edge moves outward or stays: (0, 0, 10, 10) joined with (5, -5, 20, 8) gives (0,
        // -5, 20, 10).
        if (src->left < dst->left) dst->left = src->left;
        if (src->top < dst->top) dst->top = src->top;
        if (src->right > dst->right) dst->right = src->right;
        if (src->bottom > dst->bottom) dst->bottom = src->bottom;
    }
}

extern "C" ORVANE_EXPORT PF_Err EntryPointFunc(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                                               PF_ParamDef* params[], PF_LayerDef* output, void* extra) {
    using namespace orvane;
    // Suites, locks and check-outs held by guards are released while the stack unwinds, before a
    // handler below returns its code to the host.
    try {
        switch (cmd) {
            case PF_Cmd_ABOUT: return About(in_data, out_data);
            case PF_Cmd_GLOBAL_SETUP: return GlobalSetup(in_data, out_data);
            case PF_Cmd_PARAMS_SETUP: return ParamsSetup(in_data, out_data);
            case PF_Cmd_FRAME_SETUP: return FrameSetup(in_data, out_data, params);
            case PF_Cmd_RENDER: return Render(in_data, out_data, params, output);
            case PF_Cmd_SMART_PRE_RENDER:
                return SmartPreRender(in_data, out_data, static_cast<PF_PreRenderExtra*>(extra));
            case PF_Cmd_SMART_RENDER: return SmartRender(in_data, out_data, static_cast<PF_SmartRenderExtra*>(extra));
            // Commands without a handler are reported as successful, so the host carries on.
            default: return PF_Err_NONE;
        }
    } catch (PF_Err err) {
        // A catch matches the thrown type without arithmetic conversion, which is why
        // RequiredSuite casts its code to PF_Err before throwing.
        return err;
    } catch (const std::bad_alloc&) {
        return PF_Err_OUT_OF_MEMORY;
    } catch (...) {
        return kErrUnexpected;
    }
}

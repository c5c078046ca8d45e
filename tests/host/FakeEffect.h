/*
 * Receives the host's commands in entry() and passes each to the std::function stored for it in a
 * single static Effect. Since entry() is a plain function with no object of its own, that Effect
 * is shared by the whole process: a replaced handler stays until reset() is called, so a test
 * resets first, then installs its handlers and runs the host. On the smart path preRender checks
 * out the input and reports its rectangles, and smartRender then copies the pixels; on the plain
 * path render copies from params[0].
 */
#pragma once
// A tiny effect for testing the host: one handler per command, replaceable by each test. The
// defaults behave like a correct smart-render effect that copies its input to its output.
#include <cstring>
#include <functional>

#include "AE_Effect.h"
#include "AE_EffectCB.h"
#include "AE_EffectSuites.h"
#include "SPBasic.h"
#include "host/OrvaneHost.h"

namespace fake {

using Handler = std::function<PF_Err(PF_InData*, PF_OutData*, PF_ParamDef**, PF_LayerDef*, void*)>;

inline PF_Err addFix(PF_InData* in, const char* name, int32_t dflt) {
    PF_ParamDef def;
    // Clears the whole record, unions included, so fields not set below, such as the lower limits,
    // are zero.
    std::memset(&def, 0, sizeof def);
    def.param_type = PF_Param_FIX_SLIDER;
    std::strcpy(def.name, name);
    def.u.fd.value = def.u.fd.dephault = dflt;
    // 16.16 fixed point, so the upper limit is 100.0.
    def.u.fd.valid_max = def.u.fd.slider_max = 100 << 16;
    return in->inter.add_param(in->effect_ref, -1, &def);
}

inline PF_Err addPopup(PF_InData* in, const char* name, const char* choices, short n) {
    PF_ParamDef def;
    std::memset(&def, 0, sizeof def);
    def.param_type = PF_Param_POPUP;
    std::strcpy(def.name, name);
    def.u.pd.value = def.u.pd.dephault = 1;
    // Must agree with the number of parts in choices: "A|B|C|D" goes with 4. The default of 1 is
    // the first choice, as popups count from one.
    def.u.pd.num_choices = n;
    // Only the pointer is stored here, so choices must stay valid until add_param returns.
    def.u.pd.u.namesptr = choices;
    return in->inter.add_param(in->effect_ref, -1, &def);
}

// Declares six parameters shaped like ParamValues: slider, popup, slider, popup, popup, popup.
inline PF_Err declareSix(PF_InData* in, PF_OutData* out) {
    PF_Err err = PF_Err_NONE;
    // Each step runs only if the earlier ones succeeded, so the first error ends the declarations
    // and is returned.
    if (!err) err = addFix(in, "Radius", 0);
    if (!err) err = addPopup(in, "Gain Type", "A|B|C|D", 4);
    // 163840 is 2.5 in 16.16 fixed point.
    if (!err) err = addFix(in, "Gain", 163840);
    if (!err) err = addPopup(in, "Edge", "A|B|C|D|E|F", 6);
    if (!err) err = addPopup(in, "Shape", "A|B|C|D", 4);
    if (!err) err = addPopup(in, "Accuracy", "A|B|C", 3);
    if (!err) out->num_params = 7;
    return err;
}

struct Effect {
    Handler globalSetup = [](PF_InData*, PF_OutData* out, PF_ParamDef**, PF_LayerDef*, void*) -> PF_Err {
        out->out_flags2 = PF_OutFlag2_SUPPORTS_SMART_RENDER;
        return PF_Err_NONE;
    };
    Handler paramsSetup = [](PF_InData* in, PF_OutData* out, PF_ParamDef**, PF_LayerDef*, void*) -> PF_Err {
        return declareSix(in, out);
    };
    Handler frameSetup;  // none: the output keeps the input's size
    Handler render = [](PF_InData* in, PF_OutData*, PF_ParamDef** params, PF_LayerDef* output, void*) -> PF_Err {
        return in->utils->copy(in->effect_ref, &params[0]->u.ld, output, nullptr, nullptr);
    };
    Handler preRender = [](PF_InData* in, PF_OutData*, PF_ParamDef**, PF_LayerDef*, void* extra) -> PF_Err {
        auto* x = static_cast<PF_PreRenderExtra*>(extra);
        PF_CheckoutResult res;
        // Index 0 is the input layer and the second 0 the check-out id that smartRender uses
        // again.
        const PF_Err err = x->cb->checkout_layer(in->effect_ref, 0, 0, &x->input->output_request, in->current_time,
                                                 in->time_step, in->time_scale, &res);
        if (err) return err;
        x->output->result_rect = res.result_rect;
        x->output->max_result_rect = res.max_result_rect;
        return PF_Err_NONE;
    };
    Handler smartRender = [](PF_InData* in, PF_OutData*, PF_ParamDef**, PF_LayerDef*, void* extra) -> PF_Err {
        auto* x = static_cast<PF_SmartRenderExtra*>(extra);
        PF_EffectWorld* src = nullptr;
        PF_EffectWorld* dst = nullptr;
        PF_Err err = x->cb->checkout_layer_pixels(in->effect_ref, 0, &src);
        if (!err) err = x->cb->checkout_output(in->effect_ref, &dst);
        if (!err) err = in->utils->copy(in->effect_ref, src, dst, nullptr, nullptr);
        // Called after a failed copy too; the earlier error is the one returned.
        const PF_Err checkin = x->cb->checkin_layer_pixels(in->effect_ref, 0);
        return err ? err : checkin;
    };
    Handler other;  // every other command
};

inline Effect& current() {
    static Effect e;
    return e;
}

// Fresh default behaviour for a test.
inline Effect& reset() { return current() = Effect{}; }

inline PF_Err entry(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef* params[], PF_LayerDef* output,
                    void* extra) {
    const Effect& e = current();
    const Handler* h = nullptr;
    switch (cmd) {
        case PF_Cmd_GLOBAL_SETUP: h = &e.globalSetup; break;
        case PF_Cmd_PARAMS_SETUP: h = &e.paramsSetup; break;
        case PF_Cmd_FRAME_SETUP: h = &e.frameSetup; break;
        case PF_Cmd_RENDER: h = &e.render; break;
        case PF_Cmd_SMART_PRE_RENDER: h = &e.preRender; break;
        case PF_Cmd_SMART_RENDER: h = &e.smartRender; break;
        default: h = &e.other; break;
    }
    // An empty handler counts as success, which is how frame setup and the other commands behave
    // by default.
    return *h ? (*h)(in, out, params, output, extra) : PF_Err_NONE;
}

// An image whose every byte differs from its neighbours', so a shifted or flipped copy shows.
inline ohost::Image pattern(int w, int h, int depth) {
    ohost::Image img(w, h, depth);
    // Neighbours differ by 7 or 8, modulo 256. The i / 251 term keeps the pattern from repeating
    // every 256 bytes: byte 0 is 0, but byte 256 is 1.
    for (std::size_t i = 0; i < img.data.size(); ++i) img.data[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return img;
}

}  // namespace fake

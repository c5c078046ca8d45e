// The callbacks an effect reaches through PF_InData (parameters, utilities) and through the
// smart-render records (layer and output check-outs).
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "host/HostState.h"

namespace ohost {
namespace detail {
namespace {

constexpr std::size_t kMaxParamString = 4096;  // bound on a choice string read from the effect

// A null pointer gives an empty string, and strnlen stops at max, so text without a terminator is
// not read beyond that bound.
std::string boundedString(const A_char* p, std::size_t max) {
    return p != nullptr ? std::string(p, strnlen(p, max)) : std::string();
}

bool pointsIntoParams(const CallContext& ctx, const PF_ParamDef* def) {
    for (int i = 0; i < ctx.numParamSlots; ++i)
        if (ctx.params[i] == def) return true;
    return false;
}

/* ---- Interaction callbacks ------------------------------------------------------------- */

PF_Err checkoutParam(PF_ProgPtr ref, PF_ParamIndex index, A_long, A_long, A_u_long, PF_ParamDef* param) {
    CallContext* ctx = contextOf(ref);
    if (ctx == nullptr || param == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    // Index 0 is left out of the test, so a failCheckoutParam of 0 makes no check-out fail.
    if (index != 0 && ctx->faults->failCheckoutParam == index) return ctx->faults->error;
    // The upper bound is inclusive because index 0 is the input layer and declared parameters
    // start at 1: with six declared, 0 to 6 pass.
    if (index < 0 || index > static_cast<PF_ParamIndex>(ctx->s->params.size())) return PF_Err_INVALID_INDEX;
    // The value is copied into the caller's record, which must be its own.
    if (pointsIntoParams(*ctx, param)) return PF_Err_BAD_CALLBACK_PARAM;
    if (index == 0) {
        std::memset(param, 0, sizeof *param);
        param->param_type = PF_Param_LAYER;
        // Without an input the record stays a zeroed layer, and the check-out still succeeds.
        if (ctx->input != nullptr) param->u.ld = ctx->input->world;
    } else {
        if (ctx->params == nullptr || ctx->params[index] == nullptr) return PF_Err_INVALID_INDEX;
        *param = *ctx->params[index];
    }
    // The context's count pairs check-outs with check-ins inside one command; the host's count
    // runs on across commands.
    ctx->openParamCheckouts++;
    ctx->s->paramCheckouts++;
    return PF_Err_NONE;
}

PF_Err checkinParam(PF_ProgPtr ref, PF_ParamDef* param) {
    CallContext* ctx = contextOf(ref);
    if (ctx == nullptr || param == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    // Only the number of open check-outs is tested, not which record comes back, so a check-in is
    // refused once it would take the count below zero.
    if (ctx->openParamCheckouts == 0) {
        ctx->s->noteMisuse("checkin_param without a parameter checked out");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    ctx->openParamCheckouts--;
    ctx->s->paramCheckins++;
    return PF_Err_NONE;
}

PF_Err addParam(PF_ProgPtr ref, PF_ParamIndex index, PF_ParamDefPtr def) {
    CallContext* ctx = contextOf(ref);
    if (ctx == nullptr || def == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    if (ctx->cmd != PF_Cmd_PARAMS_SETUP) return PF_Err_INVALID_CALLBACK;
    ctx->addParamCalls++;
    // The count starts at 1 and includes calls refused further down, so failAddParam names the nth
    // call made in the command, and 0 never matches.
    if (ctx->faults->failAddParam == ctx->addParamCalls) return ctx->faults->error;
    std::vector<DeclaredParam>& params = ctx->s->params;
    // An index of -1 appends; otherwise it must be the next free one. With two parameters
    // declared, only -1 and 3 are accepted, so the list has no gaps.
    if (index != -1 && index != static_cast<PF_ParamIndex>(params.size()) + 1) return PF_Err_INVALID_INDEX;

    // The effect's strings are its own: the host keeps copies, never its pointers.
    DeclaredParam d;
    d.def = *def;
    // The stored record's name is forced to end in a zero byte. The separate string is read from
    // the effect's array and bounded by its size.
    d.def.name[sizeof d.def.name - 1] = 0;
    d.name = boundedString(def->name, sizeof def->name);
    // The type decides which union member holds a string pointer, so only that one may be read.
    // Once its text is copied, the pointer is cleared in the stored record, since the effect's
    // memory may be gone later.
    switch (def->param_type) {
        case PF_Param_POPUP:
            d.choices = boundedString(def->u.pd.u.namesptr, kMaxParamString);
            d.def.u.pd.u.namesptr = nullptr;
            break;
        case PF_Param_CHECKBOX:
            d.choices = boundedString(def->u.bd.u.nameptr, kMaxParamString);
            d.def.u.bd.u.nameptr = nullptr;
            break;
        case PF_Param_BUTTON:
            d.choices = boundedString(def->u.button_d.u.namesptr, kMaxParamString);
            d.def.u.button_d.u.namesptr = nullptr;
            break;
        default:
            break;
    }
    params.push_back(std::move(d));
    return PF_Err_NONE;
}

// Returning no error tells the effect to carry on, so a render is never cancelled from here or
// from progressCb.
PF_Err abortCb(PF_ProgPtr) { return PF_Err_NONE; }
PF_Err progressCb(PF_ProgPtr, A_long, A_long) { return PF_Err_NONE; }

/* ---- Utility callbacks ----------------------------------------------------------------- */

// Variadic as the table declares it. A write into the command's return_msg is bounded by it.
int hostSprintf(A_char* buffer, const A_char* format, ...) {
    if (buffer == nullptr || format == nullptr) return -1;
    va_list args;
    va_start(args, format);
    int n;
    CallContext* ctx = currentContext();
    // The signature carries no effect_ref, so the command is found through the thread's current
    // context.
    const A_char* msg = ctx != nullptr && ctx->out != nullptr ? ctx->out->return_msg : nullptr;
    const uintptr_t b = reinterpret_cast<uintptr_t>(buffer), m = reinterpret_cast<uintptr_t>(msg);
    // The addresses are compared as integers because ordering pointers into unrelated objects is
    // unspecified in C++.
    if (msg != nullptr && b >= m && b < m + sizeof ctx->out->return_msg) {
        // The room is counted from where the write starts, not from the start of return_msg: text
        // appended 10 bytes in has 10 bytes less.
        const std::size_t room = m + sizeof ctx->out->return_msg - b;
        n = std::vsnprintf(buffer, room, format, args);
        // vsnprintf returns the length the full text needs without its terminator, so a result
        // equal to the room already means that one character was cut.
        if (n >= 0 && static_cast<std::size_t>(n) >= room)
            ctx->s->noteMisuse("sprintf wrote past the end of return_msg (cut off)");
    } else {
        n = std::vsprintf(buffer, format, args);
    }
    va_end(args);
    return n;
}

A_char* hostStrcpy(A_char* dst, const A_char* src) {
    if (dst == nullptr || src == nullptr) return dst;
    return std::strcpy(dst, src);
}

// Whole worlds or equal-sized rectangles of two worlds of this command, same pixel size.
PF_Err hostCopy(PF_ProgPtr ref, PF_EffectWorld* src, PF_EffectWorld* dst, PF_Rect* srcRect, PF_Rect* dstRect) {
    CallContext* ctx = contextOf(ref);
    if (ctx == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    // Counted before the checks, so refused and deliberately failed copies are included.
    ctx->s->copies++;
    if (ctx->faults->failCopy) return ctx->faults->error;
    // Only this command's input and output resolve. The HostWorld found here later supplies the
    // true buffer bounds, which the effect's record cannot change.
    HostWorld* s = ctx->worldOf(src);
    HostWorld* d = ctx->worldOf(dst);
    if (s == nullptr || d == nullptr || s->bytesPerPixel() != d->bytesPerPixel()) return PF_Err_BAD_CALLBACK_PARAM;
    const PF_Rect sr = srcRect != nullptr ? *srcRect : PF_Rect{0, 0, src->width, src->height};
    const PF_Rect dr = dstRect != nullptr ? *dstRect : PF_Rect{0, 0, dst->width, dst->height};
    const A_long w = sr.right - sr.left, h = sr.bottom - sr.top;
    // The sizes must match exactly, as nothing is scaled or clipped.
    if (w < 0 || h < 0 || w != dr.right - dr.left || h != dr.bottom - dr.top) return PF_Err_BAD_CALLBACK_PARAM;
    if (sr.left < 0 || sr.top < 0 || sr.right > src->width || sr.bottom > src->height) return PF_Err_BAD_CALLBACK_PARAM;
    if (dr.left < 0 || dr.top < 0 || dr.right > dst->width || dr.bottom > dst->height) return PF_Err_BAD_CALLBACK_PARAM;
    // An empty copy succeeds before the data pointers are tested, so a world without pixels may
    // have null data.
    if (w == 0 || h == 0) return PF_Err_NONE;
    if (src->data == nullptr || dst->data == nullptr) return PF_Err_BAD_CALLBACK_PARAM;

    const std::size_t bpp = s->bytesPerPixel(), n = bpp * static_cast<std::size_t>(w);
    // The offset is computed in 64 bits so that large frames and negative row bytes work. With
    // 8-byte pixels, 1000 row bytes, top 2, left 4 and y 3, it is 5 * 1000 + 4 * 8 = 5032 bytes.
    auto rowOf = [bpp](const PF_EffectWorld* world, const PF_Rect& r, A_long y) {
        return reinterpret_cast<uint8_t*>(world->data) + static_cast<int64_t>(r.top + y) * world->rowbytes +
               static_cast<int64_t>(r.left) * static_cast<int64_t>(bpp);
    };
    // Rows are equally spaced, so the first and the last bound them all: the record's row bytes
    // (whatever their sign) must keep every row inside the host's buffer.
    if (!s->containsRange(rowOf(src, sr, 0), n) || !s->containsRange(rowOf(src, sr, h - 1), n) ||
        !d->containsRange(rowOf(dst, dr, 0), n) || !d->containsRange(rowOf(dst, dr, h - 1), n))
        return PF_Err_BAD_CALLBACK_PARAM;
    // Source and destination may be the same world, so a row can overlap its target; memmove
    // allows that where memcpy does not.
    for (A_long y = 0; y < h; ++y) std::memmove(rowOf(dst, dr, y), rowOf(src, sr, y), n);
    return PF_Err_NONE;
}

PF_UtilCallbacks makeUtils() {
    PF_UtilCallbacks u;
    // Entries not assigned below stay null, so an effect that calls one of them has no function to
    // reach.
    std::memset(&u, 0, sizeof u);
    u.copy = hostCopy;
    u.host_new_handle = hostNewHandle;
    u.host_lock_handle = hostLockHandle;
    u.host_unlock_handle = hostUnlockHandle;
    u.host_dispose_handle = hostDisposeHandle;
    u.host_get_handle_size = hostGetHandleSize;
    u.host_resize_handle = hostResizeHandle;
    using F1 = double (*)(double);
    using F2 = double (*)(double, double);
    // The casts pick the double version from the overloads that the standard library declares
    // under each name.
    u.ansi.atan = static_cast<F1>(std::atan);
    u.ansi.atan2 = static_cast<F2>(std::atan2);
    u.ansi.ceil = static_cast<F1>(std::ceil);
    u.ansi.cos = static_cast<F1>(std::cos);
    u.ansi.exp = static_cast<F1>(std::exp);
    u.ansi.fabs = static_cast<F1>(std::fabs);
    u.ansi.floor = static_cast<F1>(std::floor);
    u.ansi.fmod = static_cast<F2>(std::fmod);
    u.ansi.hypot = static_cast<F2>(std::hypot);
    u.ansi.log = static_cast<F1>(std::log);
    u.ansi.log10 = static_cast<F1>(std::log10);
    u.ansi.pow = static_cast<F2>(std::pow);
    u.ansi.sin = static_cast<F1>(std::sin);
    u.ansi.sqrt = static_cast<F1>(std::sqrt);
    u.ansi.tan = static_cast<F1>(std::tan);
    u.ansi.sprintf = hostSprintf;
    u.ansi.strcpy = hostStrcpy;
    u.ansi.asin = static_cast<F1>(std::asin);
    u.ansi.acos = static_cast<F1>(std::acos);
    return u;
}

/* ---- Smart-render callbacks ------------------------------------------------------------ */

PF_Err checkoutLayer(PF_ProgPtr ref, PF_ParamIndex index, A_long checkoutId, const PF_RenderRequest* req, A_long,
                     A_long, A_u_long, PF_CheckoutResult* result) {
    CallContext* ctx = contextOf(ref);
    if (ctx == nullptr || req == nullptr || result == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    // Layers are checked out by id during pre-render only; the pixels behind an id are handed out
    // later, in checkoutLayerPixels.
    if (ctx->cmd != PF_Cmd_SMART_PRE_RENDER || ctx->layerCheckoutIds == nullptr || ctx->input == nullptr)
        return PF_Err_INVALID_CALLBACK;
    if (ctx->faults->failCheckoutLayer) return ctx->faults->error;
    if (index != 0) return PF_Err_INVALID_INDEX;  // the input is the only layer
    std::vector<A_long>& ids = *ctx->layerCheckoutIds;
    // Ids must be non-negative and unused, since the id alone identifies the check-out during the
    // render. A refused call leaves the list unchanged.
    if (checkoutId < 0 || std::find(ids.begin(), ids.end(), checkoutId) != ids.end()) return PF_Err_BAD_CALLBACK_PARAM;
    ids.push_back(checkoutId);

    std::memset(result, 0, sizeof *result);
    // The whole input is reported whatever rectangle the request asks for, so the effect must cope
    // with a result larger than its request.
    const PF_LRect whole{0, 0, ctx->input->width(), ctx->input->height()};
    result->result_rect = whole;
    result->max_result_rect = whole;
    result->par = PF_RationalScale{1, 1};
    result->solid = ctx->layerSolid;
    return PF_Err_NONE;
}

PF_Err guidMixIn(PF_ProgPtr ref, A_u_long, const void*) {
    // The data is not used; only the ref is checked.
    return contextOf(ref) != nullptr ? PF_Err_NONE : PF_Err_BAD_CALLBACK_PARAM;
}

bool checkedOut(const CallContext& ctx, A_long id) {
    // A command without an id list counts as having nothing checked out.
    return ctx.layerCheckoutIds != nullptr &&
           std::find(ctx.layerCheckoutIds->begin(), ctx.layerCheckoutIds->end(), id) != ctx.layerCheckoutIds->end();
}

PF_Err checkoutLayerPixels(PF_ProgPtr ref, A_long checkoutId, PF_EffectWorld** pixels) {
    CallContext* ctx = contextOf(ref);
    if (ctx == nullptr || pixels == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    *pixels = nullptr;
    // The caller's pointer has been cleared by now, so a refusal from here on leaves it null, not
    // stale.
    if (ctx->cmd != PF_Cmd_SMART_RENDER || ctx->input == nullptr) return PF_Err_INVALID_CALLBACK;
    if (ctx->faults->failCheckoutLayerPixels) return ctx->faults->error;
    if (!checkedOut(*ctx, checkoutId)) return PF_Err_BAD_CALLBACK_PARAM;
    *pixels = &ctx->input->world;
    // Counted only on success. The caller gets a pointer to the host's own record, not a copy, so
    // it must not outlive the input.
    ctx->s->layerCheckouts++;
    return PF_Err_NONE;
}

PF_Err checkinLayerPixels(PF_ProgPtr ref, A_long checkoutId) {
    CallContext* ctx = contextOf(ref);
    if (ctx == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    if (ctx->cmd != PF_Cmd_SMART_RENDER) return PF_Err_INVALID_CALLBACK;
    if (ctx->faults->failCheckin) return ctx->faults->error;
    // The id is tested against the pre-render list and stays in it, so the same id can be checked
    // out again in this render.
    if (!checkedOut(*ctx, checkoutId)) return PF_Err_BAD_CALLBACK_PARAM;
    ctx->s->layerCheckins++;
    return PF_Err_NONE;
}

PF_Err checkoutOutput(PF_ProgPtr ref, PF_EffectWorld** output) {
    CallContext* ctx = contextOf(ref);
    if (ctx == nullptr || output == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    *output = nullptr;
    // The output needs no id, and its check-out is not counted.
    if (ctx->cmd != PF_Cmd_SMART_RENDER || ctx->output == nullptr) return PF_Err_INVALID_CALLBACK;
    if (ctx->faults->failCheckoutOutput) return ctx->faults->error;
    *output = &ctx->output->world;
    return PF_Err_NONE;
}

}  // namespace

PF_UtilCallbacks* utilCallbacks() {
    // Built on the first call and shared by all later ones; C++ guarantees that concurrent first
    // calls initialise it once.
    static PF_UtilCallbacks utils = makeUtils();
    return &utils;
}

PF_InteractCallbacks interactCallbacks() {
    PF_InteractCallbacks inter;
    // As in the utility table, callbacks that are not set stay null.
    std::memset(&inter, 0, sizeof inter);
    inter.checkout_param = checkoutParam;
    inter.checkin_param = checkinParam;
    inter.add_param = addParam;
    inter.abort = abortCb;
    inter.progress = progressCb;
    return inter;
}

PF_PreRenderCallbacks* preRenderCallbacks() {
    // The initialisers are matched by position, so their order must follow the members of the
    // callback struct.
    static PF_PreRenderCallbacks cb{checkoutLayer, guidMixIn};
    return &cb;
}

PF_SmartRenderCallbacks* smartRenderCallbacks() {
    static PF_SmartRenderCallbacks cb{checkoutLayerPixels, checkinLayerPixels, checkoutOutput};
    return &cb;
}

}  // namespace detail
}  // namespace ohost

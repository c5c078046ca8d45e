// The basic suite and the four suites it serves. A suite is found by name and version together;
// every acquire must be balanced by a release of the same name and version.
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "AE_EffectSuites.h"
#include "SPBasic.h"
#include "host/HostState.h"

namespace ohost {
namespace detail {
namespace {

/* ---- Pixel formats --------------------------------------------------------------------- */

PF_Err addSupportedPixelFormat(PF_ProgPtr ref, PrPixelFormat format) {
    CallContext* ctx = contextOf(ref);
    if (ctx == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    // The list can be changed only during global setup, so later commands cannot alter what the
    // effect declared there.
    if (ctx->cmd != PF_Cmd_GLOBAL_SETUP) return PF_Err_INVALID_CALLBACK;
    // Appended in call order and without removing duplicates, because the host reports the list as
    // the effect declared it.
    ctx->s->formats.push_back(static_cast<int32_t>(format));
    return PF_Err_NONE;
}

PF_Err clearSupportedPixelFormats(PF_ProgPtr ref) {
    CallContext* ctx = contextOf(ref);
    if (ctx == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    // Same gate as for adding: outside global setup the list is left as it is.
    if (ctx->cmd != PF_Cmd_GLOBAL_SETUP) return PF_Err_INVALID_CALLBACK;
    ctx->s->formats.clear();
    return PF_Err_NONE;
}

// The format of a world of the command running on this thread.
PF_Err formatOf(const PF_EffectWorld* world, int32_t* format) {
    if (format == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    *format = PF_PixelFormat_INVALID;
    // The query carries no PF_ProgPtr, so the command is found through the calling thread. Without
    // a running command there, w stays null and the query fails.
    CallContext* ctx = currentContext();
    HostWorld* w = ctx != nullptr ? ctx->worldOf(world) : nullptr;
    if (w == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    *format = w->pixelFormat();
    return PF_Err_NONE;
}

// Goes through a local because PrPixelFormat is a different type from the int32_t formatOf()
// writes. A failed lookup still stores PF_PixelFormat_INVALID in *format.
PF_Err getPixelFormat(PF_EffectWorld* world, PrPixelFormat* format) {
    int32_t f = PF_PixelFormat_INVALID;
    const PF_Err err = formatOf(world, &f);
    if (format != nullptr) *format = static_cast<PrPixelFormat>(f);
    return format != nullptr ? err : PF_Err_BAD_CALLBACK_PARAM;
}

// Entries are matched to the suite's members by position, so their order must follow the struct.
// Unsupported slots hold a function that refuses, so that calling one returns an error instead of
// jumping through a null pointer.
PF_PixelFormatSuite1 pixelFormatSuite = {
    addSupportedPixelFormat,
    clearSupportedPixelFormats,
    [](PF_ProgPtr, A_u_long, A_u_long, PF_NewWorldFlags, PrPixelFormat, PF_EffectWorld*) -> PF_Err {
        return PF_Err_INVALID_CALLBACK;
    },
    [](PF_ProgPtr, PF_EffectWorld*) -> PF_Err { return PF_Err_INVALID_CALLBACK; },
    getPixelFormat,
    [](PrPixelFormat, void*) -> PF_Err { return PF_Err_INVALID_CALLBACK; },
    [](PrPixelFormat, void*) -> PF_Err { return PF_Err_INVALID_CALLBACK; },
    [](PrPixelFormat, float, float, float, float, void*) -> PF_Err { return PF_Err_INVALID_CALLBACK; },
};

/* ---- Worlds ---------------------------------------------------------------------------- */

PF_WorldSuite2 worldSuite = {
    [](PF_ProgPtr, A_long, A_long, PF_Boolean, PF_PixelFormat, PF_EffectWorld*) -> PF_Err {
        // Only the format query in this table answers; the other slots refuse.
        return PF_Err_INVALID_CALLBACK;
    },
    [](PF_ProgPtr, PF_EffectWorld*) -> PF_Err { return PF_Err_INVALID_CALLBACK; },
    [](const PF_EffectWorld* world, PF_PixelFormat* format) -> PF_Err { return formatOf(world, format); },
};

/* ---- Handles --------------------------------------------------------------------------- */

PF_HandleSuite1 handleSuite = {hostNewHandle,     hostLockHandle,    hostUnlockHandle,
                               hostDisposeHandle, hostGetHandleSize, hostResizeHandle};

/* ---- Application ----------------------------------------------------------------------- */

// Writes the configured tag into the caller's PF_APP_LANG_TAG_SIZE bytes: at most five
// characters and the terminating NUL, as the host's buffer contract allows.
PF_Err appGetLanguage(A_char* tag) {
    CallContext* ctx = currentContext();
    if (tag == nullptr || ctx == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    const std::string& lang = ctx->s->config.language;
    // Leaves one byte for the terminator: with a 6-byte tag, "en_US" fits exactly and a longer
    // language is cut to its first five characters.
    const std::size_t n = lang.size() < PF_APP_LANG_TAG_SIZE - 1 ? lang.size() : PF_APP_LANG_TAG_SIZE - 1;
    std::memcpy(tag, lang.data(), n);
    // memcpy brings no terminator along; n is at most the tag size less one, so this index is
    // still inside the buffer.
    tag[n] = 0;
    return PF_Err_NONE;
}

// Shared refusal for the application calls this host does not answer.
constexpr PF_Err kNo = PF_Err_INVALID_CALLBACK;

// Positional like the tables above: an entry added or moved out of order would put a function
// under the wrong member.
PFAppSuite6 appSuite = {
    [](PF_App_Color*) -> PF_Err { return kNo; },
    [](PF_App_ColorType, PF_App_Color*) -> PF_Err { return kNo; },
    appGetLanguage,
    [](PF_AppPersonalTextInfo*) -> PF_Err { return kNo; },
    [](PF_FontStyleSheet, PF_FontName*, A_short*, A_short*, A_short*) -> PF_Err { return kNo; },
    [](PF_CursorType) -> PF_Err { return kNo; },
    [](PF_Boolean* engine) -> PF_Err {
        // Answers 0 whatever the host's configuration; no context is needed.
        if (engine == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
        *engine = 0;
        return PF_Err_NONE;
    },
    [](const A_char*, const PF_PixelFloat*, PF_Boolean, PF_PixelFloat*) -> PF_Err { return kNo; },
    [](PF_Point*) -> PF_Err { return kNo; },
    [](const PF_ContextH, const PF_Rect*) -> PF_Err { return kNo; },
    [](const PF_Point*, PF_Point*) -> PF_Err { return kNo; },
    [](const PF_Point*, A_short, PF_EyeDropperSampleMode, PF_PixelFloat*) -> PF_Err { return kNo; },
    [](const A_UTF16Char*, const A_UTF16Char*, PF_Boolean, PF_AppProgressDialogP*) -> PF_Err { return kNo; },
    [](PF_AppProgressDialogP, A_long, A_long) -> PF_Err { return kNo; },
    [](PF_AppProgressDialogP) -> PF_Err { return kNo; },
};

/* ---- Basic suite ----------------------------------------------------------------------- */

struct Served {
    // Compared by content, so the effect may pass its own copy of the string.
    const char* name;
    int32 version;
    // Points to a static table, so releasing a suite frees nothing.
    const void* suite;
};

// A suite becomes available only through an entry here. Another version of a served suite needs an
// entry of its own.
const Served kServed[] = {
    {kPFPixelFormatSuite, kPFPixelFormatSuiteVersion1, &pixelFormatSuite},
    {kPFWorldSuite, kPFWorldSuiteVersion2, &worldSuite},
    {kPFHandleSuite, kPFHandleSuiteVersion1, &handleSuite},
    {kPFAppSuite, kPFAppSuiteVersion6, &appSuite},
};

SPErr acquireSuite(const char* name, int32 version, const void** suite) {
    if (suite == nullptr) return kSPBadParameterError;
    *suite = nullptr;
    CallContext* ctx = currentContext();
    if (name == nullptr || ctx == nullptr) return kSPBadParameterError;
    // Checked before the table and by name alone, so a refused name fails in every version. The
    // early return counts nothing, and the effect owes no release for it.
    for (const std::string& refused : ctx->faults->refuseSuites)
        if (refused == name) return kSPSuiteNotFoundError;
    for (const Served& s : kServed) {
        // A known name with another version does not match and ends as kSPSuiteNotFoundError.
        if (std::strcmp(s.name, name) != 0 || s.version != version) continue;
        {
            // Renders may run on several threads and share openSuites, so the count changes under
            // the host's mutex.
            std::lock_guard<std::mutex> lock(ctx->s->mu);
            ctx->s->openSuites[{name, version}]++;
        }
        ctx->s->suitesAcquired++;
        *suite = s.suite;
        return kSPNoError;
    }
    return kSPSuiteNotFoundError;
}

SPErr releaseSuite(const char* name, int32 version) {
    CallContext* ctx = currentContext();
    if (name == nullptr || ctx == nullptr) return kSPBadParameterError;
    {
        std::lock_guard<std::mutex> lock(ctx->s->mu);
        auto it = ctx->s->openSuites.find({name, version});
        // An entry stays in the map at zero after its last release, so finding it is not enough.
        // One acquire and two releases go 1, 0, and the second release is reported as misuse.
        if (it != ctx->s->openSuites.end() && it->second > 0) {
            it->second--;
            ctx->s->suitesReleased++;
            return kSPNoError;
        }
    }
    // Reached only for a pair with no open acquire; suitesReleased is left alone. A null name or
    // missing context returned earlier and is not noted.
    ctx->s->noteMisuse(std::string("ReleaseSuite of \"") + name + "\" version " + std::to_string(version) +
                       ", which is not acquired");
    return kSPBadParameterError;
}

// One table serves every Host. Its functions take no host argument, so acquireSuite and
// releaseSuite find theirs through currentContext().
SPBasicSuite basic = {
    acquireSuite,
    releaseSuite,
    [](const char* a, const char* b) -> SPBoolean { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; },
    [](size_t size, void** block) -> SPErr {
        // A size of zero is raised to one byte, because malloc(0) may return null and would then
        // read as out of memory.
        if (block == nullptr) return kSPBadParameterError;
        *block = std::malloc(size != 0 ? size : 1);
        return *block != nullptr ? kSPNoError : kSPOutOfMemoryError;
    },
    [](void* block) -> SPErr {
        // A null block is accepted, as free() ignores it.
        std::free(block);
        return kSPNoError;
    },
    [](void* block, size_t size, void** out) -> SPErr {
        if (out == nullptr) return kSPBadParameterError;
        // Asks for at least one byte, since realloc to size zero may free the block and return
        // null. On failure the old block stays valid and *out is unchanged, so the caller still
        // owns what it had.
        void* p = std::realloc(block, size != 0 ? size : 1);
        if (p == nullptr) return kSPOutOfMemoryError;
        *out = p;
        return kSPNoError;
    },
    []() -> SPErr { return kSPUnimplementedError; },
};

}  // namespace

// Returns the same static table on each call; the caller must not free it.
SPBasicSuite* basicSuite() { return &basic; }

}  // namespace detail
}  // namespace ohost

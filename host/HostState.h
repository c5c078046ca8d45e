#pragma once
// The host's private state and the per-command call context. Callbacks that receive an
// effect_ref find their command through it; the few that do not (handles, suites, sprintf)
// find the command running on their thread.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "AE_Effect.h"
#include "AE_EffectCB.h"
#include "host/HostWorld.h"
#include "host/OrvaneHost.h"

namespace ohost {

struct Host::State {
    PF_FilterProc entry = nullptr;
    HostConfig config;

    // What global and parameter setup reported.
    uint32_t myVersion = 0;
    int32_t outFlags = 0;
    int32_t outFlags2 = 0;
    int32_t numParams = 0;
    PF_Handle globalData = nullptr;
    bool globalDone = false;
    bool paramsDone = false;
    std::vector<int32_t> formats;
    std::vector<DeclaredParam> params;
    std::string lastMessage;
    bool lastDisplayError = false;

    std::atomic<long> suitesAcquired{0}, suitesReleased{0};
    std::atomic<long> handlesCreated{0}, handlesDisposed{0};
    std::atomic<long> handleLocks{0}, handleUnlocks{0};
    std::atomic<long> paramCheckouts{0}, paramCheckins{0};
    std::atomic<long> layerCheckouts{0}, layerCheckins{0};
    std::atomic<long> copies{0};
    std::atomic<long> misuse{0};

    std::mutex mu;  // guards the members below
    std::map<std::pair<std::string, int32_t>, long> openSuites;
    std::string misuseNote;

    // A broken host rule (release without acquire, use after dispose, ...): counted, the first
    // one kept, and each printed so that a failing test says why.
    void noteMisuse(const std::string& what);
};

namespace detail {

// One command in progress, on the stack of the thread that sends it. The effect_ref handed out
// is an opaque token for it (never dereferenced), so a stale or foreign ref is recognised.
struct CallContext {
    Host::State* s;
    PF_Cmd cmd;
    const Faults* faults;
    HostWorld* input = nullptr;
    HostWorld* output = nullptr;
    PF_OutData* out = nullptr;
    // The current values (what plain commands receive; checkouts must not point there).
    PF_ParamDef** params = nullptr;
    int numParamSlots = 0;
    bool layerSolid = false;  // what a layer check-out reports
    int addParamCalls = 0;
    int openParamCheckouts = 0;
    std::vector<A_long>* layerCheckoutIds = nullptr;  // smart path: ids checked out at pre-render
    CallContext* previous = nullptr;                  // the thread's context before this one
    const uintptr_t token;

    PF_ProgPtr ref() const { return reinterpret_cast<PF_ProgPtr>(token); }

    CallContext(Host::State* state, PF_Cmd command, const Faults* f);
    ~CallContext();
    CallContext(const CallContext&) = delete;
    CallContext& operator=(const CallContext&) = delete;

    // The host world behind a world record handed to this command; null for any other.
    HostWorld* worldOf(const PF_EffectWorld* w) const;
};

// The command whose effect_ref this is, or null (noted as misuse) when it names none in progress.
CallContext* contextOf(PF_ProgPtr effect_ref);
// The command in progress on this thread, or null.
CallContext* currentContext();

// The host's tables, the same for the whole process.
SPBasicSuite* basicSuite();
PF_UtilCallbacks* utilCallbacks();
PF_InteractCallbacks interactCallbacks();
PF_PreRenderCallbacks* preRenderCallbacks();
PF_SmartRenderCallbacks* smartRenderCallbacks();

// Handles (shared by the utility callbacks and the handle suite).
PF_Handle hostNewHandle(A_u_longlong size);
void* hostLockHandle(PF_Handle h);
void hostUnlockHandle(PF_Handle h);
void hostDisposeHandle(PF_Handle h);
A_u_longlong hostGetHandleSize(PF_Handle h);
PF_Err hostResizeHandle(A_u_longlong newSize, PF_Handle* h);
// Frees every handle record of a host that goes away (also those the effect leaked).
void releaseHandlesOf(Host::State* s);

}  // namespace detail
}  // namespace ohost

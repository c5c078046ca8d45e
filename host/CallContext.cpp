/*
 * Keeps track of the effect commands in progress, so that a callback can turn the effect_ref it
 * receives into the command's context. Constructing a CallContext enters it in a mutex-guarded map
 * under a new token and makes it the thread's current one; destroying it undoes both. contextOf
 * looks the token up and reports a ref it does not find.
 */
#include <atomic>
#include <cstdio>
#include <mutex>
#include <unordered_map>

#include "host/HostState.h"

namespace ohost {

// Each report is printed and counted, but only the first text is kept.
void Host::State::noteMisuse(const std::string& what) {
    std::fprintf(stderr, "orvane host: %s\n", what.c_str());
    misuse++;
    std::lock_guard<std::mutex> lock(mu);
    if (misuseNote.empty()) misuseNote = what;
}

namespace detail {
namespace {

thread_local CallContext* tlCurrent = nullptr;

std::mutex& liveMutex() {
    static std::mutex m;
    return m;
}

// Commands in progress by token. Tokens are never reused, so a ref kept from an earlier command
// is recognised even when its context sat at the same address.
std::unordered_map<uintptr_t, CallContext*>& live() {
    static std::unordered_map<uintptr_t, CallContext*> map;
    return map;
}

uintptr_t nextToken() {
    static std::atomic<uintptr_t> counter{1};
    // Tokens run 16, 32, 48 and so on, so a null effect_ref matches none.
    return counter.fetch_add(1) * 16;
}

}  // namespace

CallContext::CallContext(Host::State* state, PF_Cmd command, const Faults* f)
    : s(state), cmd(command), faults(f), token(nextToken()) {
    {
        std::lock_guard<std::mutex> lock(liveMutex());
        live()[token] = this;
    }
    // Saving the outer context lets commands nest on a thread; they must end in reverse order.
    previous = tlCurrent;
    tlCurrent = this;
}

CallContext::~CallContext() {
    tlCurrent = previous;
    std::lock_guard<std::mutex> lock(liveMutex());
    live().erase(token);
}

HostWorld* CallContext::worldOf(const PF_EffectWorld* w) const {
    if (w == nullptr) return nullptr;
    // The owner pointer is only compared, so a copied record still finds its world.
    const void* owner = w->reserved0;
    if (input != nullptr && owner == input) return input;
    if (output != nullptr && owner == output) return output;
    return nullptr;
}

CallContext* contextOf(PF_ProgPtr effect_ref) {
    {
        std::lock_guard<std::mutex> lock(liveMutex());
        auto it = live().find(reinterpret_cast<uintptr_t>(effect_ref));
        if (it != live().end()) return it->second;
    }
    if (CallContext* ctx = currentContext())
        ctx->s->noteMisuse("a callback got an effect_ref that names no command in progress");
    else
        std::fprintf(stderr, "orvane host: a callback got an effect_ref that names no command in progress\n");
    return nullptr;
}

CallContext* currentContext() { return tlCurrent; }

}  // namespace detail
}  // namespace ohost

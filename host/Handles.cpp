// Host handles: a handle points at a master pointer, which points at the host-allocated block.
// Every handle stays registered after its disposal (until its host goes away), so a use after
// dispose or a second dispose is recognised instead of touching freed memory.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "host/HostState.h"

namespace ohost {
namespace detail {
namespace {

struct HandleRec {
    char* block = nullptr;  // the master pointer: first, so that &rec->block is the handle
    A_u_longlong size = 0;
    Host::State* owner = nullptr;
    int locks = 0;
    bool disposed = false;
};

// The registry outlives every host: a Host held in a static may be destroyed after any other
// static, and its destructor releases its records here.
std::mutex& registryMutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}

std::unordered_map<PF_Handle, HandleRec*>& registry() {
    static auto* r = new std::unordered_map<PF_Handle, HandleRec*>;
    return *r;
}

PF_Handle handleOf(HandleRec* rec) { return &rec->block; }

[[noreturn]] void fatal(const char* what) {
    std::fprintf(stderr, "orvane host: %s\n", what);
    std::abort();
}

// Notes a misuse on the host the handle belongs to, or on the command running on this thread.
void misuse(HandleRec* rec, const std::string& what) {
    Host::State* s = rec != nullptr ? rec->owner : nullptr;
    if (s == nullptr) {
        CallContext* ctx = currentContext();
        if (ctx == nullptr) fatal((what + " (outside any command)").c_str());
        s = ctx->s;
    }
    s->noteMisuse(what);
}

// Live or disposed record of a handle; null (noted) for a pointer that is no host handle.
HandleRec* find(PF_Handle h, const char* op) {
    auto it = registry().find(h);
    if (it == registry().end()) {
        misuse(nullptr, std::string(op) + " of a pointer that is not a host handle");
        return nullptr;
    }
    return it->second;
}

// Zero-filled; a handle of size 0 still gets a block of its own.
char* allocateBlock(A_u_longlong size) {
    void* p = std::malloc(size != 0 ? size : 1);
    if (p != nullptr) std::memset(p, 0, size != 0 ? size : 1);
    return static_cast<char*>(p);
}

}  // namespace

PF_Handle hostNewHandle(A_u_longlong size) {
    CallContext* ctx = currentContext();
    if (ctx == nullptr) fatal("host_new_handle called on a thread with no command in progress");
    if (ctx->faults->nullHandle) return nullptr;
    char* block = allocateBlock(size);
    if (block == nullptr) return nullptr;
    auto* rec = new HandleRec;
    rec->block = block;
    rec->size = size;
    rec->owner = ctx->s;
    {
        std::lock_guard<std::mutex> lock(registryMutex());
        registry()[handleOf(rec)] = rec;
    }
    ctx->s->handlesCreated++;
    return handleOf(rec);
}

void* hostLockHandle(PF_Handle h) {
    CallContext* ctx = currentContext();
    if (ctx != nullptr && ctx->faults->nullLock) return nullptr;
    std::lock_guard<std::mutex> lock(registryMutex());
    HandleRec* rec = find(h, "host_lock_handle");
    if (rec == nullptr) return nullptr;
    if (rec->disposed) {
        misuse(rec, "host_lock_handle of a disposed handle");
        return nullptr;
    }
    rec->locks++;
    rec->owner->handleLocks++;
    return rec->block;
}

void hostUnlockHandle(PF_Handle h) {
    std::lock_guard<std::mutex> lock(registryMutex());
    HandleRec* rec = find(h, "host_unlock_handle");
    if (rec == nullptr) return;
    if (rec->disposed) return misuse(rec, "host_unlock_handle of a disposed handle");
    if (rec->locks == 0) return misuse(rec, "host_unlock_handle of a handle that is not locked");
    rec->locks--;
    rec->owner->handleUnlocks++;
}

void hostDisposeHandle(PF_Handle h) {
    if (h == nullptr) return;  // as the host's own dispose: nothing to do
    std::lock_guard<std::mutex> lock(registryMutex());
    HandleRec* rec = find(h, "host_dispose_handle");
    if (rec == nullptr) return;
    if (rec->disposed) return misuse(rec, "host_dispose_handle of a handle disposed before");
    std::free(rec->block);
    rec->block = nullptr;
    rec->disposed = true;
    rec->owner->handlesDisposed++;
}

A_u_longlong hostGetHandleSize(PF_Handle h) {
    std::lock_guard<std::mutex> lock(registryMutex());
    HandleRec* rec = find(h, "host_get_handle_size");
    if (rec == nullptr) return 0;
    if (rec->disposed) {
        misuse(rec, "host_get_handle_size of a disposed handle");
        return 0;
    }
    return rec->size;
}

PF_Err hostResizeHandle(A_u_longlong newSize, PF_Handle* hp) {
    if (hp == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    std::lock_guard<std::mutex> lock(registryMutex());
    HandleRec* rec = find(*hp, "host_resize_handle");
    if (rec == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    if (rec->disposed) {
        misuse(rec, "host_resize_handle of a disposed handle");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // A locked block must not move under the effect's pointer.
    if (rec->locks != 0) return PF_Err_BAD_CALLBACK_PARAM;
    char* block = allocateBlock(newSize);
    if (block == nullptr) return PF_Err_OUT_OF_MEMORY;
    std::memcpy(block, rec->block, newSize < rec->size ? newSize : rec->size);
    std::free(rec->block);
    rec->block = block;
    rec->size = newSize;
    return PF_Err_NONE;
}

void releaseHandlesOf(Host::State* s) {
    std::lock_guard<std::mutex> lock(registryMutex());
    for (auto it = registry().begin(); it != registry().end();) {
        if (it->second->owner == s) {
            std::free(it->second->block);
            delete it->second;
            it = registry().erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace detail
}  // namespace ohost

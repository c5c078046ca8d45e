#pragma once
// The process-wide render state a test checks after a render: every render slot's lock free.
#include "effect/RenderResources.h"

namespace fxtest {

inline bool allSlotsFree() {
    bool free = true;
    for (auto& m : threadMutex()) {
        if (m.try_lock())
            m.unlock();
        else
            free = false;
    }
    return free;
}

}  // namespace fxtest

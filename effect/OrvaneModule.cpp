// The module's own unit: everything it holds comes from effect_core, linked whole; only
// EntryPointFunc is exported (Orvane.map).
#include "effect/OrvaneAE.h"

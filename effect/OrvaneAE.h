#pragma once
// The effect's one way in, and the rectangle union its smart pre-render uses.
#include "AE_Effect.h"
#include "AE_EffectCB.h"

#if defined(__GNUC__)
#define ORVANE_EXPORT __attribute__((visibility("default")))
#else
#define ORVANE_EXPORT
#endif

extern "C" ORVANE_EXPORT PF_Err EntryPointFunc(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                                               PF_ParamDef* params[], PF_LayerDef* output, void* extra);

// dst := src if dst is empty; else the bounding box of both if src is not empty; else unchanged.
void UnionLRect(const PF_LRect* src, PF_LRect* dst);

#pragma once
// The effect's parameters by index in the host's parameter array, and the record of their raw
// values that a render works from (kept in a host handle between smart pre-render and render).
#include <cstdint>

enum BlurParamIndex : int {
    Blur_Input = 0,  // the input layer, declared by the host
    Blur_Radius,
    Blur_GainType,
    Blur_Gain,
    Blur_Edge,
    Blur_Shape,
    Blur_Procision,
    Blur_NumParams
};

struct BlurInfo {
    int32_t param[Blur_NumParams];  // sliders in 16.16, popups as 1-based choices; [Blur_Input] unused
    bool inputSolid;                // the host reported the checked-out input layer as solid
    bool outputSolid;               // the output is declared solid: no premultiplication
};

// Whether every raw value lies in its declared range or choices. Values from outside them can
// only come from a damaged record or a faulty host; they are refused before anything renders.
bool blurInfoValuesValid(const BlurInfo& info);

#pragma once
// The six parameters as declared to the host: types, ids, ranges, defaults and the English and
// Japanese (Shift-JIS) labels and popup choices.
#include <cstdint>

#include "AE_Effect.h"
#include "effect/ParamRules.h"

namespace orvane {

struct SliderSpec {
    PF_Fixed validMin, validMax, sliderMin, sliderMax, dephault;
    A_short precision;
};

struct PopupSpec {
    A_short numChoices;
    const char* choicesEn;
    const char* choicesJa;  // Shift-JIS bytes
};

struct ParamSpec {
    int index;
    PF_ParamType type;
    A_long id;
    const char* labelEn;
    const char* labelJa;  // Shift-JIS bytes
    PF_ParamFlags flags;
    SliderSpec slider;    // sliders only
    PopupSpec popup;      // popups only
};

// Parameters 1 to 6 in index order.
const ParamSpec* paramSpecs();

// The top of "Radius", in layer pixels.
using rules::kMaxRadiusPixels;
constexpr int kNumDeclaredParams = 6;

}  // namespace orvane

// The parameter table. Sliders cross the host interface in 16.16 fixed point.
#include "effect/OrvaneParams.h"

#include "ParamLabelsJa.h"
#include "effect/BlurInfo.h"

namespace orvane {
namespace {

// Valid for whole numbers from -32768 to 32767; 250 becomes 16384000. A fraction is written out
// raw, as with the gain's default 163840, which is 2.5 * 65536.
constexpr PF_Fixed fix(int v) { return static_cast<PF_Fixed>(v * 65536); }

// Rows follow BlurParamIndex, since ParamsSetup adds them in this order. Each popup's count must
// equal the entries between the bars in both languages, because it also bounds the accepted
// values.
const ParamSpec kParams[kNumDeclaredParams] = {
    {Blur_Radius, PF_Param_FIX_SLIDER, 1, "Radius", kJa_Radius, 0,
     {fix(0), fix(kMaxRadiusPixels), fix(0), fix(250), fix(0), 1}, {}},
    // "Gain Type" shares id 4 with "Edge"; no parameter has id 2.
    {Blur_GainType, PF_Param_POPUP, 4, "Gain Type", kJa_GainType, PF_ParamFlag_SUPERVISE, {},
     {4, "Exp|Gamma|Glow(Shine Only)|Glow", kJa_GainTypeChoices}},
    {Blur_Gain, PF_Param_FIX_SLIDER, 3, "Gain", kJa_Gain, PF_ParamFlag_SUPERVISE,
     {fix(0), fix(50), fix(0), fix(5), 163840, 2}, {}},
    {Blur_Edge, PF_Param_POPUP, 4, "Edge", kJa_Edge, PF_ParamFlag_SUPERVISE, {},
     {6, "Auto|Expand|Repeat|Mirror|Tile|None", kJa_EdgeChoices}},
    {Blur_Shape, PF_Param_POPUP, 5, "Shape", kJa_Shape, PF_ParamFlag_SUPERVISE, {},
     {4, "Regular Hexagon|Regular Octagon| 12-gon| 16-gon", kJa_ShapeChoices}},
    {Blur_Procision, PF_Param_POPUP, 6, "Accuracy", kJa_Accuracy, PF_ParamFlag_SUPERVISE, {},
     {3, "Normal|High|Legacy(deprecated)", kJa_AccuracyChoices}},
};

}  // namespace

const ParamSpec* paramSpecs() { return kParams; }

}  // namespace orvane

bool blurInfoValuesValid(const BlurInfo& info) {
    using orvane::paramSpecs;
    for (int k = 0; k < orvane::kNumDeclaredParams; ++k) {
        const orvane::ParamSpec& p = paramSpecs()[k];
        // Looked up by the row's index, not by k: row 0 is the radius, stored at 1.
        const int32_t v = info.param[p.index];
        if (p.type == PF_Param_FIX_SLIDER) {
            // Both ends are allowed: a gain of 3276800 (50) passes and 3276801 is refused.
            if (v < p.slider.validMin || v > p.slider.validMax) return false;
        } else if (v < 1 || v > p.popup.numChoices) {
            return false;
        }
    }
    return true;
}

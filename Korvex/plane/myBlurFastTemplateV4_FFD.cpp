// Compiled instances of the plane blur for BlurInstFFD.
#include "Korvex/plane/myBlurFastTemplateV4.h"

KVX_BLUR_EACH_KERNEL(KVX_BLUR_DECL, BlurInstFFD, 3)

// Compiled instances of the plane blur for BlurInstCIL.
#include "Korvex/plane/myBlurFastTemplateV4.h"

KVX_BLUR_EACH_KERNEL(KVX_BLUR_DECL, BlurInstCIL, 3)
KVX_BLUR_EACH_KERNEL(KVX_BLUR_DECL, BlurInstCIL, 5)

// Compiled instances of the plane blur for BlurInstFIL.
#include "Korvex/plane/myBlurFastTemplateV4.h"

KVX_BLUR_EACH_KERNEL(KVX_BLUR_DECL, BlurInstFIL, 1)
KVX_BLUR_EACH_KERNEL(KVX_BLUR_DECL, BlurInstFIL, 3)

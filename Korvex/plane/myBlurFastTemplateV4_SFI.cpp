// Compiled instances of the plane blur for BlurInstSFI.
#include "Korvex/plane/myBlurFastTemplateV4.h"

KVX_BLUR_EACH_KERNEL(KVX_BLUR_DECL, BlurInstSFI, 1)
KVX_BLUR_EACH_KERNEL(KVX_BLUR_DECL, BlurInstSFI, 2)

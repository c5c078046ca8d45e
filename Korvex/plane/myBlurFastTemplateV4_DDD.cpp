// Compiled instances of the plane blur for BlurInstDDD.
#include "Korvex/plane/myBlurFastTemplateV4.h"

KVX_BLUR_EACH_KERNEL(KVX_BLUR_DECL, BlurInstDDD, 5)

// Compiled instances of the plane blur for BlurInstHLL.
#include "Korvex/plane/myBlurFastTemplateV4.h"

KVX_BLUR_EACH_KERNEL(KVX_BLUR_DECL, BlurInstHLL, 5)

// Compiled instances of the plane blur for BlurInstFLL.
#include "Korvex/plane/myBlurFastTemplateV4.h"

KVX_BLUR_EACH_KERNEL(KVX_BLUR_DECL, BlurInstFLL, 3)
KVX_BLUR_EACH_KERNEL(KVX_BLUR_DECL, BlurInstFLL, 5)

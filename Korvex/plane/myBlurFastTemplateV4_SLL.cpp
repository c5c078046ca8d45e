// Compiled instances of the plane blur for BlurInstSLL.
#include "Korvex/plane/myBlurFastTemplateV4.h"

KVX_BLUR_EACH_KERNEL(KVX_BLUR_DECL, BlurInstSLL, 3)
KVX_BLUR_EACH_KERNEL(KVX_BLUR_DECL, BlurInstSLL, 5)

// Compiled instances of the plane blur for BlurInstFDD.
#include "Korvex/plane/myBlurFastTemplateV4.h"

KVX_BLUR_EACH_KERNEL(KVX_BLUR_DECL, BlurInstFDD, 3)
KVX_BLUR_EACH_KERNEL(KVX_BLUR_DECL, BlurInstFDD, 5)

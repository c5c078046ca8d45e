// Start-up of the primitive layer, called once at the effect's global setup: reads the processor
// feature word, so no render pays for it.
#include "imgprim/CpuFeatures.h"
#include "imgprim/ImagePrimitives.h"

IppStatus ippInit() {
    (void)imgprim::cpuFeatures();
    return ippStsNoErr;
}

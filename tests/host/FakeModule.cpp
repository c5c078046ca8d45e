// A loadable module with the effect's entry symbol, for testing how the host loads modules. Its
// global setup runs an OpenMP region, as the effect does, so its runtime's threads outlive it.
#include <omp.h>

#include "AE_Effect.h"

extern "C" __attribute__((visibility("default"))) PF_Err EntryPointFunc(PF_Cmd cmd, PF_InData*, PF_OutData* out,
                                                                        PF_ParamDef*[], PF_LayerDef*, void*) {
    if (cmd == PF_Cmd_GLOBAL_SETUP) {
        int threads = 0;
#pragma omp parallel num_threads(4) reduction(+ : threads)
        threads += 1;
        out->my_version = 0x00080000u + static_cast<A_u_long>(threads);
    }
    return PF_Err_NONE;
}

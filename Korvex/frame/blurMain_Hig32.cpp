// Frame pipeline variants of ChannelInstSetHig32: both alpha positions, solid or not, four kernels.
#include "Korvex/frame/blurMain.h"

KVX_BLURSOA_SET(, ChannelInstSetHig32, 1, float)

// Frame pipeline variants of ChannelInstSetMid32: both alpha positions, solid or not, four kernels.
#include "Korvex/frame/blurMain.h"

KVX_BLURSOA_SET(, ChannelInstSetMid32, 1, float)

// Frame pipeline variants of ChannelInstSetLow32: both alpha positions, solid or not, four kernels.
#include "Korvex/frame/blurMain.h"

KVX_BLURSOA_SET(, ChannelInstSetLow32, 1, float)

// Frame pipeline variants of ChannelInstSetHig16: both alpha positions, solid or not, four kernels.
#include "Korvex/frame/blurMain.h"

KVX_BLURSOA_SET(, ChannelInstSetHig16, 32768, unsigned short)

// Frame pipeline variants of ChannelInstSetMid16: both alpha positions, solid or not, four kernels.
#include "Korvex/frame/blurMain.h"

KVX_BLURSOA_SET(, ChannelInstSetMid16, 32768, unsigned short)

// Frame pipeline variants of ChannelInstSetMid8: both alpha positions, solid or not, four kernels.
#include "Korvex/frame/blurMain.h"

KVX_BLURSOA_SET(, ChannelInstSetMid8, 255, unsigned char)

// Frame pipeline variants of ChannelInstSetHig8: both alpha positions, solid or not, four kernels.
#include "Korvex/frame/blurMain.h"

KVX_BLURSOA_SET(, ChannelInstSetHig8, 255, unsigned char)

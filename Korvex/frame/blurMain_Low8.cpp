// Frame pipeline variants of ChannelInstSetLow8: both alpha positions, solid or not, four kernels.
#include "Korvex/frame/blurMain.h"

KVX_BLURSOA_SET(, ChannelInstSetLow8, 255, unsigned char)

// Frame pipeline variants of ChannelInstSetLow16: both alpha positions, solid or not, four kernels.
#include "Korvex/frame/blurMain.h"

KVX_BLURSOA_SET(, ChannelInstSetLow16, 32768, unsigned short)

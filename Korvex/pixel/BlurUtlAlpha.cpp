// Instantiation unit of the unpremultiply, inverse gain and glow compositing.
#include "Korvex/pixel/BlurUtlAlpha.h"

KVX_DIVALPHA_ALL()

// Frames in the host's pixel layouts.
#include "AE_EffectPixelFormat.h"
#include "host/OrvaneHost.h"

namespace ohost {

// A negative height allocates nothing. 3 by 2 pixels at 16 bits take 24 * 2 = 48 zero bytes.
Image::Image(int w, int h, int d) : width(w), height(h), depth(d) {
    data.assign(rowBytes() * static_cast<std::size_t>(h > 0 ? h : 0), 0);
}

// A depth other than 8, 16 or 32 gives PF_PixelFormat_INVALID for either host, never a
// neighbouring format.
int32_t pixelFormatFor(App app, int depth) {
    if (app == App::Premiere) {
        switch (depth) {
            case 8: return PrPixelFormat_BGRA_4444_8u;
            case 16: return PrPixelFormat_BGRA_4444_16u;
            case 32: return PrPixelFormat_BGRA_4444_32f;
            default: return PF_PixelFormat_INVALID;
        }
    }
    switch (depth) {
        case 8: return PF_PixelFormat_ARGB32;
        case 16: return PF_PixelFormat_ARGB64;
        case 32: return PF_PixelFormat_ARGB128;
        default: return PF_PixelFormat_INVALID;
    }
}

}  // namespace ohost

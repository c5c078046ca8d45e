#pragma once
// The pixel-format suite: an effect lists the formats it renders at global setup (Premiere Pro)
// and asks a world for its format at render time. Natural packing, as in the host's declaration.
#include "AE_Effect.h"

#ifdef __cplusplus
extern "C" {
#endif

// Four characters, the first in the lowest byte; the same scheme as PF_PixelFormat.
enum PrPixelFormat {
    PrPixelFormat_Any = 0,
    PrPixelFormat_BGRA_4444_8u = 0x61726762,        /* b g r a */
    PrPixelFormat_VUYA_4444_8u = 0x61797576,        /* v u y a */
    PrPixelFormat_ARGB_4444_8u = 0x62677261,        /* a r g b */
    PrPixelFormat_BGRA_4444_16u = 0x61726742,       /* B g r a */
    PrPixelFormat_ARGB_4444_16u = 0x62677241,       /* A r g b */
    PrPixelFormat_BGRA_4444_32f = 0x61724742,       /* B G r a */
    PrPixelFormat_ARGB_4444_32f = 0x62675241,       /* A R g b */
    PrPixelFormat_VUYA_4444_32f = 0x61795556,       /* V U y a */
    PrPixelFormat_BGRA_4444_32f_Linear = 0x4C614742, /* B G a L */
    PrPixelFormat_Invalid = 0x66646162              /* b a d f */
};
#ifndef __cplusplus
typedef enum PrPixelFormat PrPixelFormat;
#endif

#define kPFPixelFormatSuite "PF Pixel Format Suite"
#define kPFPixelFormatSuiteVersion1 1
#define kPFPixelFormatSuiteVersion kPFPixelFormatSuiteVersion1

typedef struct PF_PixelFormatSuite {
    PF_Err (*AddSupportedPixelFormat)(PF_ProgPtr effect_ref, PrPixelFormat pixelFormat);
    PF_Err (*ClearSupportedPixelFormats)(PF_ProgPtr effect_ref);
    PF_Err (*NewWorldOfPixelFormat)(PF_ProgPtr effect_ref, A_u_long width, A_u_long height,
                                    PF_NewWorldFlags flags, PrPixelFormat pixelFormat,
                                    PF_EffectWorld *world);
    PF_Err (*DisposeWorld)(PF_ProgPtr effect_ref, PF_EffectWorld *world);
    PF_Err (*GetPixelFormat)(PF_EffectWorld *inWorld, PrPixelFormat *pixelFormat);
    PF_Err (*GetBlackForPixelFormat)(PrPixelFormat pixelFormat, void *pixelData);
    PF_Err (*GetWhiteForPixelFormat)(PrPixelFormat pixelFormat, void *pixelData);
    PF_Err (*ConvertColorToPixelFormattedData)(PrPixelFormat pixelFormat, float alpha, float red,
                                               float green, float blue, void *pixelData);
} PF_PixelFormatSuite;
typedef PF_PixelFormatSuite PF_PixelFormatSuite1;

#ifdef __cplusplus
}
#endif

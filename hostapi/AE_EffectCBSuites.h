/*
 * Declares tables of function pointers that the host supplies and an effect calls, so a pointer's
 * position, not its name, decides which host function runs. An effect passes a suite name and
 * version number to AcquireSuite, treats the pointer it gets back as the matching struct, and
 * later calls ReleaseSuite with the same name and version. The compiler cannot tell when a version
 * macro is paired with the wrong struct. Packing is set to 8 and restored at the end, so an
 * includer's own packing cannot change these records.
 */
#pragma once
// Suites an effect acquires through the basic suite: handles, worlds and the application.
#include "AE_Effect.h"

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 8)

/* ---- Handles ---------------------------------------------------------------------------- */

#define kPFHandleSuite "PF Handle Suite"
// Value 2: the layout with 64-bit sizes (value 1 was the 32-bit one).
#define kPFHandleSuiteVersion1 2

typedef struct PF_HandleSuite1 {
    PF_Handle (*host_new_handle)(A_HandleSize size);
    void *(*host_lock_handle)(PF_Handle pf_handle);
    void (*host_unlock_handle)(PF_Handle pf_handle);
    void (*host_dispose_handle)(PF_Handle pf_handle);
    A_HandleSize (*host_get_handle_size)(PF_Handle pf_handle);
    // Takes the address of the handle, unlike the other calls here, so the host can replace the
    // handle itself; copies held elsewhere may then be stale.
    PF_Err (*host_resize_handle)(A_HandleSize new_sizeL, PF_Handle *handlePH);
} PF_HandleSuite1;

/* ---- Worlds ----------------------------------------------------------------------------- */

#define kPFWorldSuite "PF World Suite"
#define kPFWorldSuiteVersion1 1
#define kPFWorldSuiteVersion2 2

typedef struct PF_WorldSuite1 {
    PF_Err (*new_world)(PF_ProgPtr effect_ref, A_long width, A_long height,
                        PF_NewWorldFlags flags, PF_EffectWorld *world);
    PF_Err (*dispose_world)(PF_ProgPtr effect_ref, PF_EffectWorld *world);
} PF_WorldSuite1;

// Not an extension of PF_WorldSuite1: the first slot takes a clear flag and an explicit pixel
// format in place of PF_NewWorldFlags, and a third slot lies beyond the older table's 16 bytes.
typedef struct PF_WorldSuite2 {
    PF_Err (*PF_NewWorld)(PF_ProgPtr effect_ref, A_long widthL, A_long heightL,
                          PF_Boolean clear_pixB, PF_PixelFormat pixel_format,
                          PF_EffectWorld *worldP);
    PF_Err (*PF_DisposeWorld)(PF_ProgPtr effect_ref, PF_EffectWorld *worldP);
    PF_Err (*PF_GetPixelFormat)(const PF_EffectWorld *worldP, PF_PixelFormat *pixel_formatP);
} PF_WorldSuite2;

/* ---- Application ------------------------------------------------------------------------ */

#define kPFAppSuite "PF AE App Suite"
// Value 1 names the current fifteen-function layout, PFAppSuite6.
#define kPFAppSuiteVersion6 1

typedef struct PF_App_Color {
    A_u_short red, green, blue;
} PF_App_Color;

// Each buffer has one byte more than the maximum length, for the terminating zero.
typedef struct PF_AppPersonalTextInfo {
    A_char name[PF_APP_MAX_PERS_LEN + 1];
    A_char org[PF_APP_MAX_PERS_LEN + 1];
    A_char serial_str[PF_APP_MAX_PERS_LEN + 1];
} PF_AppPersonalTextInfo;

typedef struct PF_FontName {
    A_char font_nameAC[PF_FONT_NAME_LEN + 1];
} PF_FontName;

// One byte wide, as LayoutChecks.h requires of A_LegacyEnumType, so it is not interchangeable with
// an ordinary four-byte enum.
typedef A_LegacyEnumType PF_FontStyleSheet;
typedef struct _PF_Context *PF_ContextPtr;
typedef PF_ContextPtr *PF_ContextH;
typedef struct _PF_AppProgressDialog *PF_AppProgressDialogP;

// Slot order is the binary contract: PF_GetMouse is the ninth pointer, at 8 * 8 = 64, and
// inserting a function above it would redirect every later call.
typedef struct PFAppSuite6 {
    PF_Err (*PF_AppGetBgColor)(PF_App_Color *bg_colorP);
    PF_Err (*PF_AppGetColor)(PF_App_ColorType color_type, PF_App_Color *app_colorP);
    PF_Err (*PF_AppGetLanguage)(A_char *lang_tagZ);
    PF_Err (*PF_GetPersonalInfo)(PF_AppPersonalTextInfo *ptiP);
    PF_Err (*PF_GetFontStyleSheet)(PF_FontStyleSheet sheet, PF_FontName *font_nameP0,
                                   A_short *font_numPS0, A_short *sizePS0, A_short *stylePS0);
    PF_Err (*PF_SetCursor)(PF_CursorType cursor);
    PF_Err (*PF_IsRenderEngine)(PF_Boolean *render_enginePB);
    PF_Err (*PF_AppColorPickerDialog)(const A_char *dialog_titleZ0,
                                      const PF_PixelFloat *sample_colorP,
                                      PF_Boolean use_ws_to_monitor_xformB,
                                      PF_PixelFloat *new_colorP);
    PF_Err (*PF_GetMouse)(PF_Point *pointP);
    PF_Err (*PF_InvalidateRect)(const PF_ContextH contextH, const PF_Rect *rectP0);
    PF_Err (*PF_ConvertLocalToGlobal)(const PF_Point *localP, PF_Point *globalP);
    PF_Err (*PF_GetColorAtGlobalPoint)(const PF_Point *globalP, A_short eyeSize,
                                       PF_EyeDropperSampleMode mode, PF_PixelFloat *outColorP);
    // The dialog comes back through prog_dlgPP; that pointer is what the update and dispose calls
    // below take.
    PF_Err (*PF_CreateNewAppProgressDialog)(const A_UTF16Char *titleZ,
                                            const A_UTF16Char *cancel_strZ0,
                                            PF_Boolean indeterminateB,
                                            PF_AppProgressDialogP *prog_dlgPP);
    PF_Err (*PF_AppProgressDialogUpdate)(PF_AppProgressDialogP prog_dlgP, A_long countL,
                                         A_long totalL);
    PF_Err (*PF_DisposeAppProgressDialog)(PF_AppProgressDialogP prog_dlgP);
} PFAppSuite6;

#pragma pack(pop)

#ifdef __cplusplus
}
#endif

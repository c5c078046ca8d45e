/*
 * Declares the binary contract through which a host drives an effect. The host calls one entry
 * point of type PF_FilterProc with a command number; the effect reads its situation from PF_InData
 * and the parameter array, calls back through the function pointers in PF_InData, and answers
 * through PF_OutData, the output pixel buffer and its PF_Err result. The global, sequence and
 * frame handles appear in both records, which is how state passes from one command to a later one.
 * Host and effect are compiled separately, so a changed field order, integer width or packing
 * breaks them at run time without a compile error.
 */
#pragma once
// The effect API's core records as the hosts lay them out on 64-bit targets: scalar types, pixel
// buffers, parameters, the per-command in/out records, commands, flags and error codes. Field
// names and order follow the published layouts so that effect sources build unchanged against
// either these declarations or the vendor's.
#include <stdint.h>

#ifdef __linux__
// glibc's <sys/sysmacros.h> defines these as macros; PF_SpecVersion has fields of those names.
// Pulled in here first so that its include guard keeps a later include from bringing them back.
#include <sys/sysmacros.h>
#undef major
#undef minor
#endif

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 8)

/* ---- Scalar types ---------------------------------------------------------------------- */

typedef int32_t A_long;
typedef uint32_t A_u_long;
typedef int16_t A_short;
typedef uint16_t A_u_short;
typedef char A_char;
typedef uint8_t A_u_char;
typedef uint8_t A_Boolean;
typedef double A_FpLong;
typedef float A_FpShort;
typedef A_long A_Err;
typedef void *A_Handle;
typedef A_long A_Fixed;
typedef A_u_long A_UFixed;
typedef intptr_t A_intptr_t;
typedef uint64_t A_u_longlong;
// Sizes are 64-bit and unsigned. Storing one in an A_u_long would cut 4294967296 (4 GB) to 0.
typedef A_u_longlong A_HandleSize;
typedef A_u_short A_UTF16Char;
// Plain char is signed on some platforms and unsigned on others, so only values 0 to 127 read back
// the same everywhere.
typedef A_char A_LegacyEnumType;

// A time in seconds is value divided by scale: value 50 with scale 25 is 2 seconds. The sign is
// carried by value alone, and scale must not be 0.
typedef struct A_Time { A_long value; A_u_long scale; } A_Time;
typedef struct A_Ratio { A_long num; A_u_long den; } A_Ratio;

// Signed 16.16 fixed point, so 1.0 is stored as 65536 and 0.5 as 32768. Multiplying two of these
// needs a 64-bit intermediate, because 1.0 times 1.0 is already 4294967296 before the shift back
// by 16.
typedef int32_t PF_Fixed;
typedef A_u_long PF_UFixed;
typedef unsigned char PF_Boolean;
// A pointer to a pointer: one dereference gives the address of the block, a second gives its first
// byte. Casting the handle itself to a data type would read the wrong memory.
typedef char **PF_Handle;
typedef A_FpLong PF_FpLong;
typedef A_FpShort PF_FpShort;
typedef A_long PF_Err;
// Commands, flags and errors travel as 32-bit integers rather than as the enums further down,
// which fixes their size in every record. The price is that the compiler will not object when a
// constant from the wrong group is passed.
typedef A_long PF_Cmd;
// Points to a type with no definition here, so an effect cannot look inside it. It is received as
// PF_InData::effect_ref and handed back unchanged to the callbacks that ask for it.
typedef struct PF_ProgressInfo *PF_ProgPtr;

typedef A_long PF_ParamIndex;
typedef A_long PF_ParamType;
typedef A_long PF_ParamFlags;
typedef A_long PF_ParamUIFlags;
typedef A_long PF_ChangeFlags;
typedef A_long PF_ParamValue;

typedef A_long PF_Quality;
typedef A_long PF_Field;
typedef A_long PF_ModeFlags;
typedef A_long PF_InFlags;
typedef A_long PF_OutFlags;
typedef A_long PF_OutFlags2;
typedef A_long PF_WorldFlags;
typedef A_long PF_Stage;
typedef A_long PF_NewWorldFlags;
typedef A_long PF_TransferMode;
typedef PF_TransferMode PF_XferMode;
typedef A_long PF_MaskFlags;
typedef A_long PF_CallbackID;
typedef A_long PF_PlatDataID;
typedef A_long PF_ChannelMask;
typedef A_long PF_GPU_Framework;
typedef A_long PF_CursorType;
typedef A_long PF_FunctionSelector;

typedef A_u_long PF_KernelFlags;
typedef A_u_long PF_SampleEdgeBehav;
typedef A_u_long PF_FSliderFlags;
typedef A_u_long PF_PathID;
typedef A_u_long PF_PixLong;

typedef A_short PF_ValueDisplayFlags;
typedef A_short PF_SoundFormat;
typedef A_short PF_SoundSampleSize;
typedef A_short PF_SoundChannels;
typedef A_short PF_App_ColorType;
typedef A_short PF_EyeDropperSampleMode;

// Two bytes wide, unlike the other flag types, which are four. PF_PreRenderOutput relies on this:
// its flags field sits at offset 34, straight after two one-byte fields.
typedef short PF_RenderOutputFlags;

typedef A_long PF_PixelFormat;

typedef void *PF_SndSamplePtr;
typedef struct _PF_LayerAudio *PF_LayerAudio;
typedef PF_Handle PF_ArbitraryH;
// The pointed-to type is left incomplete, so a call through this pointer does not compile. Cast it
// to the exact signature of the requested function first; a wrong signature is undefined
// behaviour.
typedef struct PF_YouMustCastThisToActualFunctionType *PF_CallbackFunc;
typedef struct PF_CustomUIInfo PF_CustomUIInfo;

/* ---- Small records --------------------------------------------------------------------- */

typedef struct PF_Point {
#ifdef LPOINT_RENAME_COMPONENTS
    // The macro changes only the names. Both variants are two 32-bit integers, horizontal first,
    // so code built with either one agrees on the layout.
    A_long x, y;
#else
    A_long h, v;
#endif
} PF_Point;

typedef struct PF_LRect {
    A_long left, top, right, bottom;
} PF_LRect;
typedef PF_LRect PF_Rect;
typedef PF_Rect PF_UnionableRect;

typedef struct PF_RationalScale {
    A_long num;
    A_u_long den;
} PF_RationalScale;

typedef struct PF_SpecVersion {
    A_short major;
    A_short minor;
} PF_SpecVersion;

// Four bytes with alpha first in memory, not last as in many image libraries. Reading a pixel as
// one 32-bit integer therefore gives a result that depends on byte order.
typedef struct PF_Pixel {
    A_u_char alpha, red, green, blue;
} PF_Pixel;
typedef PF_Pixel PF_Pixel8;
typedef PF_Pixel PF_UnionablePixel;

// Full intensity is PF_MAX_CHAN16, 32768, rather than 65535. It does not fit a signed 16-bit
// integer, and scaling from 8 bits is v * 32768 / 255, so 255 becomes 32768.
typedef struct PF_Pixel16 {
    A_u_short alpha, red, green, blue;
} PF_Pixel16;

typedef struct PF_PixelFloat {
    PF_FpShort alpha, red, green, blue;
} PF_PixelFloat;
typedef PF_PixelFloat PF_Pixel32;

#ifdef PF_DEEP_COLOR_AWARE
// With the macro defined, the pixel type is incomplete, so dereferencing or indexing data directly
// fails to compile. That forces the code to choose a depth first, for example through
// get_pixel_data8 or get_pixel_data16. The pointer's size, and so the layout of PF_LayerDef, stays
// the same.
typedef struct PF_PixelOpaque *PF_PixelPtr;
#else
typedef PF_Pixel *PF_PixelPtr;
#endif

typedef struct PF_FixedPoint {
    PF_Fixed x, y;
} PF_FixedPoint;

typedef struct PF_FloatMatrix {
    PF_FpLong mat[3][3];
} PF_FloatMatrix;

// These are array types, so as function parameters they decay to a PF_Fixed pointer. A callee
// writes straight into the caller's three values, and sizeof inside it gives the size of a
// pointer.
typedef PF_Fixed PF_HLS_Pixel[3];
typedef PF_Fixed PF_YIQ_Pixel[3];
typedef PF_Fixed PF_RGB_Pixel[3];

// Opacity is held twice: opacity in 8 bits and opacitySu in 16 bits for deeper pixels. Fill in
// both when the same record may be used at either depth.
typedef struct PF_CompositeMode {
    PF_TransferMode xfer;
    A_long rand_seed;
    A_u_char opacity;
    PF_Boolean rgb_only;
    A_u_short opacitySu;
} PF_CompositeMode;

typedef struct PF_SoundFormatInfo {
    PF_FpLong rateF;
    PF_SoundChannels num_channels;
    PF_SoundFormat format;
    PF_SoundSampleSize sample_size;
} PF_SoundFormatInfo;

// The type of the samples behind dataP is known only from fi, so check format, sample size and
// channel count before casting. The record takes 32 bytes, including padding before dataP.
typedef struct PF_SoundWorld {
    PF_SoundFormatInfo fi;
    A_long num_samples;
    void *dataP;
} PF_SoundWorld;

typedef struct PF_UserChangedParamExtra {
    PF_ParamIndex param_index;
} PF_UserChangedParamExtra;

/* ---- Pixel buffers --------------------------------------------------------------------- */

typedef struct PF_LayerDef {
    void *reserved0;
    void *reserved1;
    PF_WorldFlags world_flags;
    // Address of the first pixel of row 0. Its type says nothing certain about the real pixel
    // depth, so establish that before casting.
    PF_PixelPtr data;
    // Distance in bytes, not pixels, from one row to the next. Rows may carry padding: 100 8-bit
    // pixels use 400 bytes, yet rowbytes can be larger. Step with a byte pointer, data + y *
    // rowbytes, and never assume width times pixel size.
    A_long rowbytes;
    A_long width;
    A_long height;
    PF_UnionableRect extent_hint;
    void *platform_ref;
    A_long reserved_long1;
    void *reserved_long4;
    PF_RationalScale pix_aspect_ratio;
    void *reserved_long2;
    A_long origin_x;
    A_long origin_y;
    A_long reserved_long3;
    // Matters when this record describes a layer parameter; it then takes PF_LayerDefault_MYSELF
    // or PF_LayerDefault_NONE. The default keyword of C cannot name a field, which explains the
    // spelling here and in the other parameter records.
    A_long dephault;
} PF_LayerDef;
typedef PF_LayerDef PF_EffectWorld;
#ifdef PF_USE_OLD_WORLD
typedef PF_LayerDef PF_World;
#endif

typedef struct PF_MaskWorld {
    PF_EffectWorld mask;
    PF_Point offset;
    PF_MaskFlags what_is_mask;
} PF_MaskWorld;

// Settings shared by one run of sampling calls. The same record goes to begin_sampling, then to
// the per-pixel samplers, which take it as const, and last to end_sampling, so it and the world
// behind src must outlive the run.
typedef struct PF_SampPB {
    PF_Fixed x_radius;
    PF_Fixed y_radius;
    PF_Fixed area;
    PF_EffectWorld *src;
    PF_SampleEdgeBehav samp_behave;
    A_long allow_asynch;
    A_long motion_blur;
    PF_CompositeMode comp_mode;
    PF_PixelPtr mask0;
    A_u_char *fcm_table;
    A_u_char *fcd_table;
    A_long reserved[8];
} PF_SampPB;

/* ---- Parameters ------------------------------------------------------------------------ */

enum {
    // The _LEN name limits leave out the terminating zero, so buffers are declared with + 1: a
    // name of 31 characters fills a 32-byte array. Copying 32 characters would leave no room for
    // the terminator.
    PF_MAX_EFFECT_NAME_LEN = 31,
    PF_MAX_EFFECT_CATEGORY_NAME_LEN = 31,
    PF_MAX_EFFECT_PARAM_NAME_LEN = 31,
    PF_MAX_PARAM_DESCRIPTION_LEN = 31,
    PF_MAX_PARAM_VALUE_LEN = 31,
    PF_MAX_EFFECT_MSG_LEN = 255,
    // At this limit byte offsets outgrow 32 bits: 30000 rows of 30000 four-byte pixels come to
    // 3600000000 bytes, above the A_long maximum of 2147483647. Widen to a 64-bit type before
    // multiplying y by rowbytes.
    PF_MAX_WORLD_WIDTH = 30000,
    PF_MAX_WORLD_HEIGHT = 30000,
    PF_AE65_AND_EARLIER_MAX_NUM_EFFECT_PARAMS = 127,
    PF_APP_LANG_TAG_SIZE = 6,
    PF_APP_MAX_PERS_LEN = 63,
    PF_FONT_NAME_LEN = 255,
    PF_CHANNEL_NAME_LEN = 63
};

typedef struct PF_SliderDef {
    PF_ParamValue value;
    A_char value_str[PF_MAX_PARAM_VALUE_LEN + 1];
    A_char value_desc[PF_MAX_PARAM_DESCRIPTION_LEN + 1];
    // The valid pair bounds the values the parameter accepts, while the slider pair bounds only
    // the travel of the control. Keep the slider range inside the valid one.
    PF_ParamValue valid_min, valid_max;
    PF_ParamValue slider_min, slider_max;
    PF_ParamValue dephault;
} PF_SliderDef;

typedef struct PF_FixedSliderDef {
    PF_Fixed value;
    A_char value_str[PF_MAX_PARAM_VALUE_LEN + 1];
    A_char value_desc[PF_MAX_PARAM_DESCRIPTION_LEN + 1];
    PF_Fixed valid_min, valid_max;
    PF_Fixed slider_min, slider_max;
    PF_Fixed dephault;
    A_short precision;
    PF_ValueDisplayFlags display_flags;
} PF_FixedSliderDef;

// The value and phase are doubles, but the limits and default are single precision. A limit such
// as 0.1 is therefore rounded, and comparing it for equality with a double 0.1 fails.
typedef struct PF_FloatSliderDef {
    PF_FpLong value;
    PF_FpLong phase;
    A_char value_desc[PF_MAX_PARAM_DESCRIPTION_LEN + 1];
    PF_FpShort valid_min, valid_max;
    PF_FpShort slider_min, slider_max;
    PF_FpShort dephault;
    A_short precision;
    PF_ValueDisplayFlags display_flags;
    PF_FSliderFlags fs_flags;
    PF_FpShort curve_tolerance;
    PF_Boolean useExponent;
    PF_FpShort exponent;
} PF_FloatSliderDef;

typedef struct PF_AngleDef {
    PF_Fixed value;
    PF_Fixed dephault;
    PF_Fixed valid_min, valid_max;
} PF_AngleDef;

typedef struct PF_CheckBoxDef {
    PF_ParamValue value;
    PF_Boolean dephault;
    A_char reserved;
    A_short reserved1;
    union {
        const A_char *nameptr;
    } u;
} PF_CheckBoxDef;

typedef struct PF_ColorDef {
    PF_UnionablePixel value;
    PF_UnionablePixel dephault;
} PF_ColorDef;

typedef struct PF_PointDef {
    PF_Fixed x_value;
    PF_Fixed y_value;
    // Three filler bytes put restrict_bounds at offset 11 and x_dephault at offset 12, so the
    // compiler adds no padding of its own.
    A_char reserved[3];
    PF_Boolean restrict_bounds;
    PF_Fixed x_dephault;
    PF_Fixed y_dephault;
} PF_PointDef;

typedef struct PF_Point3DDef {
    PF_FpLong x_value, y_value, z_value;
    PF_FpLong x_dephault, y_dephault, z_dephault;
    char reserved[16];
} PF_Point3DDef;

// Choices are counted from 1, so value 1 is the first entry and 0 is no valid choice. The names
// sit in one string separated by vertical bars, and num_choices must agree with the number of
// entries in it.
typedef struct PF_PopupDef {
    PF_ParamValue value;
    A_short num_choices;
    A_short dephault;
    union {
        const A_char *namesptr;
    } u;
} PF_PopupDef;

typedef struct PF_ButtonDef {
    PF_ParamValue value;
    union {
        const A_char *namesptr;
    } u;
} PF_ButtonDef;

typedef struct PF_PathDef {
    PF_PathID path_id;
    A_long reserved0;
    A_long dephault;
} PF_PathDef;

typedef struct PF_ArbitraryDef {
    A_short id;
    A_short pad;
    // Default and current value are separate handles to data whose format only the effect knows.
    // Pointing both at one block would let an edit of the value alter the default.
    PF_ArbitraryH dephault;
    PF_ArbitraryH value;
    void *refconPV;
} PF_ArbitraryDef;

// Members share one storage area, and param_type in the enclosing PF_ParamDef tells which one is
// valid. The largest is the 120-byte PF_LayerDef, which sets the size of the union; a larger
// member would change the size of PF_ParamDef and break the contract.
typedef union PF_ParamDefUnion {
    PF_LayerDef ld;
    PF_SliderDef sd;
    PF_FixedSliderDef fd;
    PF_AngleDef ad;
    PF_CheckBoxDef bd;
    PF_ColorDef cd;
    PF_PointDef td;
    PF_PopupDef pd;
    PF_FloatSliderDef fs_d;
    PF_ArbitraryDef arb_d;
    PF_PathDef path_d;
    PF_ButtonDef button_d;
    PF_Point3DDef point3d_d;
} PF_ParamDefUnion;

typedef struct PF_ParamDef {
    union {
        // Shares its four bytes with change_flags, so writing one destroys the other. Which
        // meaning applies depends on when the record is used.
        A_long id;
        PF_ChangeFlags change_flags;
    } uu;
    PF_ParamUIFlags ui_flags;
    A_short ui_width;
    A_short ui_height;
    // Selects the member of u to read or fill: PF_Param_FLOAT_SLIDER goes with fs_d,
    // PF_Param_POPUP with pd. Set it together with that member, since a mismatch reinterprets the
    // same bytes as another record.
    PF_ParamType param_type;
    A_char name[PF_MAX_EFFECT_PARAM_NAME_LEN + 1];
    PF_ParamFlags flags;
    A_long unused;
    PF_ParamDefUnion u;
} PF_ParamDef;

typedef PF_ParamDef *PF_ParamDefPtr;
typedef PF_ParamDef **PF_ParamDefH;
// An array of pointers to records, not an array of records, so elements are reached as
// params[i]->u. Entry 0 is the input layer, and the effect's own parameters start at 1.
typedef PF_ParamDef **PF_ParamList;

/* ---- Interaction callbacks (embedded in PF_InData) -------------------------------------- */

typedef struct PF_InteractCallbacks {
    // Fills a record supplied by the caller with a parameter's value at the given time. Each
    // successful checkout needs a matching checkin_param on the same record, on error paths too.
    PF_Err (*checkout_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long what_time,
                             A_long time_step, A_u_long time_scale, PF_ParamDef *param);
    PF_Err (*checkin_param)(PF_ProgPtr effect_ref, PF_ParamDef *param);
    // Registers one parameter during PF_Cmd_PARAMS_SETUP. Clear the whole PF_ParamDef before
    // filling it, or leftover bytes from an earlier definition turn into flags and values.
    PF_Err (*add_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, PF_ParamDefPtr def);
    // Both abort and progress return a PF_Err. A non-zero result means rendering should stop:
    // release what is checked out and return that code from the entry point.
    PF_Err (*abort)(PF_ProgPtr effect_ref);
    PF_Err (*progress)(PF_ProgPtr effect_ref, A_long current, A_long total);
    PF_Err (*register_ui)(PF_ProgPtr effect_ref, PF_CustomUIInfo *cust_info);
    PF_Err (*checkout_layer_audio)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long start_time,
                                   A_long duration, A_u_long time_scale, PF_UFixed rate,
                                   A_long bytes_per_sample, A_long num_channels, A_long fmt_signed,
                                   PF_LayerAudio *audio);
    // Takes the audio handle itself, whereas checkout_layer_audio takes its address in order to
    // fill it in. Sample pointers from get_audio_data should not be used after this call.
    PF_Err (*checkin_layer_audio)(PF_ProgPtr effect_ref, PF_LayerAudio audio);
    PF_Err (*get_audio_data)(PF_ProgPtr effect_ref, PF_LayerAudio audio, PF_SndSamplePtr *data0,
                             A_long *num_samples0, PF_UFixed *rate0, A_long *bytes_per_sample0,
                             A_long *num_channels0, A_long *fmt_signed0);
    void *reserved_str[3];
    void *reserved[10];
} PF_InteractCallbacks;

// Forward declarations are enough here because PF_InData stores only pointers to these types. The
// callback table is completed in AE_EffectCB.h, which includes this header and not the reverse.
struct _PF_UtilCallbacks;
struct SPBasicSuite;

/* ---- Per-command records --------------------------------------------------------------- */

typedef struct PF_InData {
    PF_InteractCallbacks inter;
    struct _PF_UtilCallbacks *utils;
    PF_ProgPtr effect_ref;
    PF_Quality quality;
    PF_SpecVersion version;
    A_long serial_num;
    A_long appl_id;
    A_long num_params;
    A_long reserved;
    A_long what_cpu;
    A_long what_fpu;
    // Time fields count ticks, with time_scale ticks to a second: current_time 50 at time_scale 25
    // is 2 seconds. Convert to floating point before dividing, since integer division turns 51 /
    // 25 into 2.
    A_long current_time;
    A_long time_step;
    A_long total_time;
    A_long local_time_step;
    A_u_long time_scale;
    PF_Field field;
    PF_Fixed shutter_angle;
    A_long width;
    A_long height;
    PF_Rect extent_hint;
    A_long output_origin_x;
    A_long output_origin_y;
    // Ratio of the current render resolution to full resolution, kept separately for each axis. At
    // half resolution num is 1 and den is 2, so a 40-pixel radius must shrink to 20 to look the
    // same.
    PF_RationalScale downsample_x;
    PF_RationalScale downsample_y;
    PF_RationalScale pixel_aspect_ratio;
    PF_InFlags in_flags;
    PF_Handle global_data;
    PF_Handle sequence_data;
    PF_Handle frame_data;
    A_long start_sampL;
    A_long dur_sampL;
    A_long total_sampL;
    PF_SoundWorld src_snd;
    struct SPBasicSuite *pica_basicP;
    A_long pre_effect_source_origin_x;
    A_long pre_effect_source_origin_y;
    PF_Fixed shutter_phase;
} PF_InData;

typedef struct PF_OutData {
    // Built with PF_VERSION: version 1.2.0, release stage, build 1 gives 524288 + 65536 + 1536 + 1
    // = 591361. Fields are masked, so a subversion of 16 silently becomes 0. The version number is
    // split, its low three bits at bit 19 and the next four at bit 26.
    A_u_long my_version;
    A_char name[PF_MAX_EFFECT_NAME_LEN + 1];
    PF_Handle global_data;
    A_long num_params;
    PF_Handle sequence_data;
    A_long flat_sdata_size;
    PF_Handle frame_data;
    A_long width;
    A_long height;
    PF_Point origin;
    PF_OutFlags out_flags;
    // Room for 255 characters and a terminator. Formatted text has to be kept within that, because
    // start_sampL follows directly.
    A_char return_msg[PF_MAX_EFFECT_MSG_LEN + 1];
    A_long start_sampL;
    A_long dur_sampL;
    PF_SoundWorld dest_snd;
    PF_OutFlags2 out_flags2;
} PF_OutData;

/* The effect's entry point. */
typedef PF_Err (*PF_FilterProc)(PF_Cmd cmd, PF_InData *in_data, PF_OutData *out_data,
                                PF_ParamDef *params[], PF_LayerDef *output, void *extra);

/* ---- Constants ------------------------------------------------------------------------- */

enum {
    PF_AE_PLUG_IN_VERSION = 13,
    PF_AE_PLUG_IN_SUBVERS = 28
};

/* Packs a plug-in version into an A_u_long (my_version). */
#define PF_VERSION(vers, subvers, bugvers, stage, build)                                     \
    ((A_u_long)(((((A_u_long)(vers) >> 3) & 0xFu) << 26) | (((A_u_long)(vers) & 0x7u) << 19) | \
                (((A_u_long)(subvers) & 0xFu) << 15) | (((A_u_long)(bugvers) & 0xFu) << 11) |   \
                (((A_u_long)(stage) & 0x3u) << 9) | ((A_u_long)(build) & 0x1FFu)))

enum {
    // Values are positional, so inserting or removing an entry renumbers those after it. The
    // unused and reserved names keep the later ones in place, for example PF_Cmd_SMART_RENDER at
    // 24.
    PF_Cmd_ABOUT = 0,
    PF_Cmd_GLOBAL_SETUP,
    PF_Cmd_UNUSED_0,
    PF_Cmd_GLOBAL_SETDOWN,
    PF_Cmd_PARAMS_SETUP,
    PF_Cmd_SEQUENCE_SETUP,
    PF_Cmd_SEQUENCE_RESETUP,
    PF_Cmd_SEQUENCE_FLATTEN,
    PF_Cmd_SEQUENCE_SETDOWN,
    PF_Cmd_DO_DIALOG,
    PF_Cmd_FRAME_SETUP,
    PF_Cmd_RENDER,
    PF_Cmd_FRAME_SETDOWN,
    PF_Cmd_USER_CHANGED_PARAM,
    PF_Cmd_UPDATE_PARAMS_UI,
    PF_Cmd_EVENT,
    PF_Cmd_GET_EXTERNAL_DEPENDENCIES,
    PF_Cmd_COMPLETELY_GENERAL,
    PF_Cmd_QUERY_DYNAMIC_FLAGS,
    PF_Cmd_AUDIO_RENDER,
    PF_Cmd_AUDIO_SETUP,
    PF_Cmd_AUDIO_SETDOWN,
    PF_Cmd_ARBITRARY_CALLBACK,
    PF_Cmd_SMART_PRE_RENDER,
    PF_Cmd_SMART_RENDER,
    PF_Cmd_RESERVED1,
    PF_Cmd_RESERVED2,
    PF_Cmd_RESERVED3,
    PF_Cmd_GET_FLATTENED_SEQUENCE_DATA,
    PF_Cmd_TRANSLATE_PARAMS_TO_PREFS,
    PF_Cmd_RESERVED4,
    PF_Cmd_SMART_RENDER_GPU,
    PF_Cmd_GPU_DEVICE_SETUP,
    PF_Cmd_GPU_DEVICE_SETDOWN,
    // Equals 34, one more than the last command. It is a count and is not itself sent as a
    // command.
    PF_Cmd_NUM_CMDS
};

enum {
    PF_Err_NONE = 0,
    PF_Err_OUT_OF_MEMORY = 4,
    // Counting restarts at 512, so PF_Err_INVALID_INDEX is 513 and PF_Interrupt_CANCEL is 517.
    // PF_Err_OUT_OF_MEMORY stands apart at 4, the same number as A_Err_ALLOC.
    PF_FIRST_ERR = 512,
    PF_Err_INTERNAL_STRUCT_DAMAGED = PF_FIRST_ERR,
    PF_Err_INVALID_INDEX,
    PF_Err_UNRECOGNIZED_PARAM_TYPE,
    PF_Err_INVALID_CALLBACK,
    PF_Err_BAD_CALLBACK_PARAM,
    PF_Interrupt_CANCEL,
    PF_Err_CANNOT_PARSE_KEYFRAME_TEXT
};

enum {
    A_Err_NONE = 0,
    A_Err_GENERIC,
    A_Err_STRUCT,
    A_Err_PARAMETER,
    A_Err_ALLOC,
    A_Err_WRONG_THREAD,
    A_Err_CONST_PROJECT_MODIFICATION,
    A_Err_RESERVED_7,
    A_Err_RESERVED_8,
    A_Err_RESERVED_9,
    A_Err_RESERVED_10,
    A_Err_RESERVED_11,
    A_Err_RESERVED_12,
    A_Err_MISSING_SUITE,
    A_Err_RESERVED_14,
    A_Err_RESERVED_15,
    A_Err_RESERVED_16,
    A_Err_RESERVED_17,
    A_Err_RESERVED_18,
    A_Err_RESERVED_19,
    A_Err_RESERVED_20,
    A_Err_RESERVED_21,
    A_Err_NOT_IN_CACHE_OR_COMPUTE_PENDING,
    A_Err_PROJECT_LOAD_FATAL,
    A_Err_EFFECT_APPLY_FATAL,
    A_Err_LAST
};

enum {
    PF_OutFlag_NONE = 0,
    PF_OutFlag_KEEP_RESOURCE_OPEN = 1L << 0,
    PF_OutFlag_WIDE_TIME_INPUT = 1L << 1,
    PF_OutFlag_NON_PARAM_VARY = 1L << 2,
    PF_OutFlag_RESERVED6 = 1L << 3,
    PF_OutFlag_SEQUENCE_DATA_NEEDS_FLATTENING = 1L << 4,
    PF_OutFlag_I_DO_DIALOG = 1L << 5,
    PF_OutFlag_USE_OUTPUT_EXTENT = 1L << 6,
    PF_OutFlag_SEND_DO_DIALOG = 1L << 7,
    PF_OutFlag_DISPLAY_ERROR_MESSAGE = 1L << 8,
    PF_OutFlag_I_EXPAND_BUFFER = 1L << 9,
    PF_OutFlag_PIX_INDEPENDENT = 1L << 10,
    PF_OutFlag_I_WRITE_INPUT_BUFFER = 1L << 11,
    PF_OutFlag_I_SHRINK_BUFFER = 1L << 12,
    PF_OutFlag_WORKS_IN_PLACE = 1L << 13,
    PF_OutFlag_RESERVED8 = 1L << 14,
    PF_OutFlag_CUSTOM_UI = 1L << 15,
    PF_OutFlag_RESERVED7 = 1L << 16,
    PF_OutFlag_REFRESH_UI = 1L << 17,
    PF_OutFlag_NOP_RENDER = 1L << 18,
    PF_OutFlag_I_USE_SHUTTER_ANGLE = 1L << 19,
    PF_OutFlag_I_USE_AUDIO = 1L << 20,
    PF_OutFlag_I_AM_OBSOLETE = 1L << 21,
    PF_OutFlag_FORCE_RERENDER = 1L << 22,
    PF_OutFlag_PiPL_OVERRIDES_OUTDATA_OUTFLAGS = 1L << 23,
    PF_OutFlag_I_HAVE_EXTERNAL_DEPENDENCIES = 1L << 24,
    PF_OutFlag_DEEP_COLOR_AWARE = 1L << 25,
    PF_OutFlag_SEND_UPDATE_PARAMS_UI = 1L << 26,
    PF_OutFlag_AUDIO_FLOAT_ONLY = 1L << 27,
    PF_OutFlag_AUDIO_IIR = 1L << 28,
    PF_OutFlag_I_SYNTHESIZE_AUDIO = 1L << 29,
    PF_OutFlag_AUDIO_EFFECT_TOO = 1L << 30,
    // Bit 31 does not fit a positive 32-bit integer. The cast makes it -2147483648, which matches
    // the signed PF_OutFlags; test it with & and compare against 0, not with > 0.
    PF_OutFlag_AUDIO_EFFECT_ONLY = (A_long)0x80000000u
};

enum {
    PF_OutFlag2_NONE = 0,
    PF_OutFlag2_SUPPORTS_QUERY_DYNAMIC_FLAGS = 1L << 0,
    PF_OutFlag2_I_USE_3D_CAMERA = 1L << 1,
    PF_OutFlag2_I_USE_3D_LIGHTS = 1L << 2,
    PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG = 1L << 3,
    PF_OutFlag2_I_AM_THREADSAFE = 1L << 4,
    PF_OutFlag2_CAN_COMBINE_WITH_DESTINATION = 1L << 5,
    PF_OutFlag2_DOESNT_NEED_EMPTY_PIXELS = 1L << 6,
    PF_OutFlag2_REVEALS_ZERO_ALPHA = 1L << 7,
    PF_OutFlag2_PRESERVES_FULLY_OPAQUE_PIXELS = 1L << 8,
    PF_OutFlag2_SUPPORTS_SMART_RENDER = 1L << 10,
    PF_OutFlag2_RESERVED9 = 1L << 11,
    PF_OutFlag2_FLOAT_COLOR_AWARE = 1L << 12,
    PF_OutFlag2_I_USE_COLORSPACE_ENUMERATION = 1L << 13,
    PF_OutFlag2_I_AM_DEPRECATED = 1L << 14,
    PF_OutFlag2_PPRO_DO_NOT_CLONE_SEQUENCE_DATA_FOR_RENDER = 1L << 15,
    PF_OutFlag2_RESERVED10 = 1L << 16,
    PF_OutFlag2_AUTOMATIC_WIDE_TIME_INPUT = 1L << 17,
    PF_OutFlag2_I_USE_TIMECODE = 1L << 18,
    PF_OutFlag2_DEPENDS_ON_UNREFERENCED_MASKS = 1L << 19,
    PF_OutFlag2_OUTPUT_IS_WATERMARKED = 1L << 20,
    PF_OutFlag2_I_MIX_GUID_DEPENDENCIES = 1L << 21,
    PF_OutFlag2_AE13_5_THREADSAFE = 1L << 22,
    PF_OutFlag2_SUPPORTS_GET_FLATTENED_SEQUENCE_DATA = 1L << 23,
    PF_OutFlag2_CUSTOM_UI_ASYNC_MANAGER = 1L << 24,
    PF_OutFlag2_SUPPORTS_GPU_RENDER_F32 = 1L << 25,
    PF_OutFlag2_RESERVED12 = 1L << 26,
    PF_OutFlag2_SUPPORTS_THREADED_RENDERING = 1L << 27,
    PF_OutFlag2_MUTABLE_RENDER_SEQUENCE_DATA_SLOWER = 1L << 28
};

enum {
    PF_InFlag_NONE = 0,
    PF_InFlag_PROJECT_IS_RENDER_ONLY = 1
};

enum {
    // Marks 16-bit channels. No named bit here identifies floating-point pixels, so a clear bit
    // does not by itself prove that the data is 8-bit.
    PF_WorldFlag_DEEP = 1L << 0,
    PF_WorldFlag_WRITEABLE = 1L << 1,
    PF_WorldFlag_RESERVED0 = 1L << 24,
    PF_WorldFlag_RESERVED1 = 1L << 25,
    PF_WorldFlag_RESERVED2 = 1L << 26,
    PF_WorldFlag_RESERVED3 = 1L << 27,
    PF_WorldFlag_RESERVED4 = 1L << 28,
    PF_WorldFlag_RESERVED5 = 1L << 29,
    PF_WorldFlag_RESERVED6 = 1L << 30,
    PF_WorldFlag_RESERVED = (A_long)0x80000000u
};

enum {
    PF_NewWorldFlag_NONE = 0,
    PF_NewWorldFlag_CLEAR_PIXELS = 1,
    PF_NewWorldFlag_DEEP_PIXELS = 2,
    PF_NewWorldFlag_RESERVED0 = 4,
    PF_NewWorldFlag_RESERVED1 = 8
};

enum {
    PF_Param_RESERVED = -1,
    PF_Param_LAYER = 0,
    PF_Param_SLIDER,
    PF_Param_FIX_SLIDER,
    PF_Param_ANGLE,
    PF_Param_CHECKBOX,
    PF_Param_COLOR,
    PF_Param_POINT,
    PF_Param_POPUP,
    PF_Param_CUSTOM,
    PF_Param_NO_DATA,
    PF_Param_FLOAT_SLIDER,
    PF_Param_ARBITRARY_DATA,
    PF_Param_PATH,
    PF_Param_GROUP_START,
    PF_Param_GROUP_END,
    PF_Param_BUTTON,
    PF_Param_RESERVED2,
    PF_Param_RESERVED3,
    PF_Param_POINT_3D
};

enum {
    PF_ParamFlag_RESERVED1 = 1L << 0,
    PF_ParamFlag_CANNOT_TIME_VARY = 1L << 1,
    PF_ParamFlag_CANNOT_INTERP = 1L << 2,
    PF_ParamFlag_RESERVED2 = 1L << 3,
    PF_ParamFlag_RESERVED3 = 1L << 4,
    PF_ParamFlag_COLLAPSE_TWIRLY = 1L << 5,
    PF_ParamFlag_START_COLLAPSED = PF_ParamFlag_COLLAPSE_TWIRLY,
    PF_ParamFlag_SUPERVISE = 1L << 6,
    PF_ParamFlag_USE_VALUE_FOR_OLD_PROJECTS = 1L << 7,
    // The same bit as the name above it, 128. The bit alone cannot show which meaning was
    // intended, so take the parameter type into account.
    PF_ParamFlag_LAYER_PARAM_IS_TRACKMATTE = PF_ParamFlag_USE_VALUE_FOR_OLD_PROJECTS,
    PF_ParamFlag_EXCLUDE_FROM_HAVE_INPUTS_CHANGED = 1L << 8,
    PF_ParamFlag_SKIP_REVEAL_WHEN_UNHIDDEN = 1L << 9
};

enum {
    PF_PUI_NONE = 0,
    PF_PUI_TOPIC = 1L << 0,
    PF_PUI_CONTROL = 1L << 1,
    PF_PUI_STD_CONTROL_ONLY = 1L << 2,
    PF_PUI_NO_ECW_UI = 1L << 3,
    PF_PUI_ECW_SEPARATOR = 1L << 4,
    PF_PUI_DISABLED = 1L << 5,
    PF_PUI_DONT_ERASE_TOPIC = 1L << 6,
    PF_PUI_DONT_ERASE_CONTROL = 1L << 7,
    PF_PUI_RADIO_BUTTON = 1L << 8,
    PF_PUI_INVISIBLE = 1L << 9
};

enum {
    PF_ChangeFlag_NONE = 0,
    PF_ChangeFlag_CHANGED_VALUE = 1,
    PF_ChangeFlag_RESERVED = 2,
    PF_ChangeFlag_SET_TO_VARY = 4,
    PF_ChangeFlag_SET_TO_CONSTANT = 8
};

enum {
    PF_ValueDisplayFlag_NONE = 0,
    PF_ValueDisplayFlag_PERCENT = 1,
    PF_ValueDisplayFlag_PIXEL = 2,
    PF_ValueDisplayFlag_RESERVED1 = 4,
    PF_ValueDisplayFlag_REVERSE = 8
};

enum {
    PF_RenderOutputFlag_RETURNS_EXTRA_PIXELS = 0x1,
    PF_RenderOutputFlag_GPU_RENDER_POSSIBLE = 0x2,
    PF_RenderOutputFlag_RESERVED1 = 0x4
};

enum {
    PF_ChannelMask_ALPHA = 1,
    PF_ChannelMask_RED = 2,
    PF_ChannelMask_GREEN = 4,
    PF_ChannelMask_BLUE = 8,
    PF_ChannelMask_ARGB = 0xF
};

enum {
    PF_GPU_Framework_NONE = 0,
    PF_GPU_Framework_OPENCL = 1,
    PF_GPU_Framework_METAL = 2,
    PF_GPU_Framework_CUDA = 3
};

enum {
    // Negative, so a plain truth test on the quality counts it like PF_Quality_HI. Compare with
    // the named values instead.
    PF_Quality_DRAWING_AUDIO = -1,
    PF_Quality_LO = 0,
    PF_Quality_HI = 1
};

enum {
    PF_Field_FRAME = 0,
    PF_Field_UPPER = 1,
    PF_Field_LOWER = 2
};

enum {
    PF_MF_Alpha_PREMUL = 0,
    PF_MF_Alpha_STRAIGHT = 1
};

enum {
    PF_LayerDefault_MYSELF = -1,
    PF_LayerDefault_NONE = 0
};

enum {
    PF_Stage_DEVELOP = 0,
    PF_Stage_ALPHA = 1,
    PF_Stage_BETA = 2,
    PF_Stage_RELEASE = 3
};

enum {
    // Passed as the iteration count of iterate_generic in place of a real number. Code that
    // allocates by count must not use it as a size.
    PF_Iterations_ONCE_PER_PROCESSOR = -1,
    PF_MAX_CHAN8 = 255,
    PF_HALF_CHAN8 = 128,
    PF_MAX_CHAN16 = 32768,
    PF_HALF_CHAN16 = 16384
};

/* Pixel formats: four characters, the first in the lowest byte. */
enum {
    // Built as 0x61 + (0x72 << 8) + (0x67 << 16) + (0x62 << 24), so on a little-endian machine the
    // letters read in order in memory.
    PF_PixelFormat_ARGB32 = 0x62677261,      /* a r g b */
    PF_PixelFormat_ARGB64 = 0x36316561,      /* a e 1 6 */
    PF_PixelFormat_ARGB128 = 0x32336561,     /* a e 3 2 */
    PF_PixelFormat_GPU_BGRA128 = 0x41444340, /* @ C D A */
    PF_PixelFormat_RESERVED = 0x61444340,    /* @ C D a */
    PF_PixelFormat_BGRA32 = 0x61726762,      /* b g r a */
    PF_PixelFormat_VUYA32 = 0x61797576,      /* v u y a */
    PF_PixelFormat_INVALID = 0x66646162,     /* b a d f */
    PF_PixelFormat_FORCE_LONG_INT = (A_long)0xFFFFFFFFu
};

#pragma pack(pop)

#ifdef __cplusplus
}
#endif

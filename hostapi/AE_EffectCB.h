/*
 * Defines the tables of host services that an effect calls while it renders, and the records for
 * two-phase smart rendering. Work on pixels goes through PF_UtilCallbacks, where the host walks
 * the image and calls back a per-pixel function with the effect's own refcon pointer. In smart
 * rendering, the pre-render phase requests input layers under ids of the effect's choosing and
 * reports its result rectangles; the render phase then fetches pixels by those ids. State passes
 * between the phases through pre_render_data. Slot order in the tables is fixed, because callers
 * find each function by its offset.
 */
#pragma once
// The host's callback tables reached through PF_InData::utils, and the smart-render records
// handed over in `extra` with PF_Cmd_SMART_PRE_RENDER and PF_Cmd_SMART_RENDER.
#include "AE_Effect.h"

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 8)

// Called once per pixel with its coordinates, reading inP and writing outP. Calls may come from
// several threads at once, so treat what refconP points to as read-only or synchronise it. Return
// PF_Err_NONE to carry on.
typedef PF_Err (*PF_IteratePixel8Func)(void *refconP, A_long xL, A_long yL, PF_Pixel *inP,
                                       PF_Pixel *outP);
typedef PF_Err (*PF_IteratePixel16Func)(void *refconP, A_long xL, A_long yL, PF_Pixel16 *inP,
                                        PF_Pixel16 *outP);
// No table in this header takes this type; the iterate members cover 8-bit and 16-bit pixels only.
typedef PF_Err (*PF_IteratePixelFloatFunc)(void *refconP, A_long xL, A_long yL,
                                           PF_PixelFloat *inP, PF_PixelFloat *outP);

typedef struct PF_ANSICallbacks {
    A_FpLong (*atan)(A_FpLong);
    A_FpLong (*atan2)(A_FpLong y, A_FpLong x);
    A_FpLong (*ceil)(A_FpLong);
    A_FpLong (*cos)(A_FpLong);
    A_FpLong (*exp)(A_FpLong);
    A_FpLong (*fabs)(A_FpLong);
    A_FpLong (*floor)(A_FpLong);
    A_FpLong (*fmod)(A_FpLong x, A_FpLong y);
    A_FpLong (*hypot)(A_FpLong x, A_FpLong y);
    A_FpLong (*log)(A_FpLong);
    A_FpLong (*log10)(A_FpLong);
    A_FpLong (*pow)(A_FpLong x, A_FpLong y);
    A_FpLong (*sin)(A_FpLong);
    A_FpLong (*sqrt)(A_FpLong);
    A_FpLong (*tan)(A_FpLong);
    // Writes without a length limit, so the caller must make sure the result fits;
    // PF_OutData::return_msg, for example, holds 256 bytes including the terminator.
    int (*sprintf)(A_char *, const A_char *, ...);
    A_char *(*strcpy)(A_char *, const A_char *);
    // These two come after the string functions instead of beside the other trigonometry. Moving
    // them would shift the slots and make callers reach the wrong function.
    A_FpLong (*asin)(A_FpLong);
    A_FpLong (*acos)(A_FpLong);
    // Four bytes that the compiler pads to eight, bringing the struct to 160 bytes.
    // PF_UtilCallbacks embeds it by value, so a change of size here would move colorCB and each
    // member after it.
    A_long ansi_procs[1];
} PF_ANSICallbacks;

typedef struct PF_ColorCallbacks {
    // The rgb argument is an 8-bit pixel, while the converted side is three PF_Fixed values. Copy
    // alpha yourself if it matters, because the three-value form has no place for it.
    PF_Err (*RGBtoHLS)(PF_ProgPtr effect_ref, PF_Pixel *rgb, PF_HLS_Pixel hls);
    PF_Err (*HLStoRGB)(PF_ProgPtr effect_ref, PF_HLS_Pixel hls, PF_Pixel *rgb);
    PF_Err (*RGBtoYIQ)(PF_ProgPtr effect_ref, PF_Pixel *rgb, PF_YIQ_Pixel yiq);
    PF_Err (*YIQtoRGB)(PF_ProgPtr effect_ref, PF_YIQ_Pixel yiq, PF_Pixel *rgb);
    PF_Err (*Luminance)(PF_ProgPtr effect_ref, PF_Pixel *rgb, A_long *lum100);
    PF_Err (*Hue)(PF_ProgPtr effect_ref, PF_Pixel *rgb, A_long *hue);
    PF_Err (*Lightness)(PF_ProgPtr effect_ref, PF_Pixel *rgb, A_long *lightness);
    PF_Err (*Saturation)(PF_ProgPtr effect_ref, PF_Pixel *rgb, A_long *saturation);
} PF_ColorCallbacks;

typedef struct _PF_UtilCallbacks {
    // Opens a sampling run and must precede the sample calls that use params. Close the run with
    // end_sampling, passing the same quality, mode flags and record, even when a sample call fails
    // midway.
    PF_Err (*begin_sampling)(PF_ProgPtr effect_ref, PF_Quality qual, PF_ModeFlags mf,
                             PF_SampPB *params);
    // Coordinates are 16.16 fixed point: x = 98304 means 1.5, halfway between columns 1 and 2.
    // Whole pixel positions must be shifted left by 16 first, which limits them to 32767.
    PF_Err (*subpixel_sample)(PF_ProgPtr effect_ref, PF_Fixed x, PF_Fixed y,
                              const PF_SampPB *params, PF_Pixel *dst_pixel);
    PF_Err (*area_sample)(PF_ProgPtr effect_ref, PF_Fixed x, PF_Fixed y, const PF_SampPB *params,
                          PF_Pixel *dst_pixel);
    // Holds the place of a function slot, keeping end_sampling at offset 32. Do not call it or
    // remove it.
    void *get_batch_func_is_deprecated;
    PF_Err (*end_sampling)(PF_ProgPtr effect_ref, PF_Quality qual, PF_ModeFlags mf,
                           PF_SampPB *params);
    PF_Err (*composite_rect)(PF_ProgPtr effect_ref, PF_Rect *src_rect, A_long src_opacity,
                             PF_EffectWorld *source_wld, A_long dest_x, A_long dest_y,
                             PF_Field field_rdr, PF_XferMode xfer_mode, PF_EffectWorld *dest_wld);
    // The ratio is PF_Fixed, so an even mix is 32768, not 0.5 or 50.
    PF_Err (*blend)(PF_ProgPtr effect_ref, const PF_EffectWorld *src1, const PF_EffectWorld *src2,
                    PF_Fixed ratio, PF_EffectWorld *dst);
    // Kernels are passed per channel as untyped pointers, so flags must describe their real
    // element type and shape. A wrong flag makes the host misread the array.
    PF_Err (*convolve)(PF_ProgPtr effect_ref, PF_EffectWorld *src, const PF_Rect *area,
                       PF_KernelFlags flags, A_long kernel_size, void *a_kernel, void *r_kernel,
                       void *g_kernel, void *b_kernel, PF_EffectWorld *dst);
    PF_Err (*copy)(PF_ProgPtr effect_ref, PF_EffectWorld *src, PF_EffectWorld *dst,
                   PF_Rect *src_r, PF_Rect *dst_r);
    PF_Err (*fill)(PF_ProgPtr effect_ref, const PF_Pixel *color, const PF_Rect *dst_rect,
                   PF_EffectWorld *world);
    PF_Err (*gaussian_kernel)(PF_ProgPtr effect_ref, A_FpLong kRadius, PF_KernelFlags flags,
                              A_FpLong multiplier, A_long *diameter, void *kernel);
    // The progress pair places this pass within a longer job: two equal passes can use 0 to 50 and
    // 50 to 100. Unlike most of the table, it takes in_data rather than effect_ref.
    PF_Err (*iterate)(PF_InData *in_data, A_long progress_base, A_long progress_final,
                      PF_EffectWorld *src, const PF_Rect *area, void *refcon,
                      PF_IteratePixel8Func pix_fn, PF_EffectWorld *dst);
    PF_Err (*premultiply)(PF_ProgPtr effect_ref, A_long forward, PF_EffectWorld *dst);
    PF_Err (*premultiply_color)(PF_ProgPtr effect_ref, PF_EffectWorld *src,
                                const PF_Pixel *color, A_long forward, PF_EffectWorld *dst);
    // Fills in the caller's PF_EffectWorld and allocates its pixels; pair it with dispose_world.
    // Ask for PF_NewWorldFlag_CLEAR_PIXELS if the code depends on zeroed pixels, and for
    // PF_NewWorldFlag_DEEP_PIXELS to get 16-bit channels.
    PF_Err (*new_world)(PF_ProgPtr effect_ref, A_long width, A_long height,
                        PF_NewWorldFlags flags, PF_EffectWorld *world);
    PF_Err (*dispose_world)(PF_ProgPtr effect_ref, PF_EffectWorld *world);
    PF_Err (*iterate_origin)(PF_InData *in_data, A_long progress_base, A_long progress_final,
                             PF_EffectWorld *src, const PF_Rect *area, const PF_Point *origin,
                             void *refcon, PF_IteratePixel8Func pix_fn, PF_EffectWorld *dst);
    // Maps 8-bit channels through tables indexed by the channel value, so a table needs 256
    // entries. With lut[i] = 255 - i, an input of 10 becomes 245.
    PF_Err (*iterate_lut)(PF_InData *in_data, A_long progress_base, A_long progress_final,
                          PF_EffectWorld *src, const PF_Rect *area, A_u_char *a_lut0,
                          A_u_char *r_lut0, A_u_char *g_lut0, A_u_char *b_lut0,
                          PF_EffectWorld *dst);
    PF_Err (*transfer_rect)(PF_ProgPtr effect_ref, PF_Quality quality, PF_ModeFlags m_flags,
                            PF_Field field, const PF_Rect *src_rec,
                            const PF_EffectWorld *src_world, const PF_CompositeMode *comp_mode,
                            const PF_MaskWorld *mask_world0, A_long dest_x, A_long dest_y,
                            PF_EffectWorld *dst_world);
    // Takes num_matrices matrices in one array, and src2dst_matrix tells which way they map.
    // Getting that flag wrong applies the inverse: a matrix meant to double the size would halve
    // it.
    PF_Err (*transform_world)(PF_ProgPtr effect_ref, PF_Quality quality, PF_ModeFlags m_flags,
                              PF_Field field, const PF_EffectWorld *src_world,
                              const PF_CompositeMode *comp_mode, const PF_MaskWorld *mask_world0,
                              const PF_FloatMatrix *matrices, A_long num_matrices,
                              PF_Boolean src2dst_matrix, const PF_Rect *dest_rect,
                              PF_EffectWorld *dst_world);
    // Lifecycle of a host memory block: create, lock to get a usable address, unlock when
    // finished, dispose once. Check the result for null before locking, and do not keep the locked
    // address after unlocking.
    PF_Handle (*host_new_handle)(A_u_longlong size);
    void *(*host_lock_handle)(PF_Handle pf_handle);
    void (*host_unlock_handle)(PF_Handle pf_handle);
    void (*host_dispose_handle)(PF_Handle pf_handle);
    PF_Err (*get_callback_addr)(PF_ProgPtr effect_ref, PF_Quality quality, PF_ModeFlags mode_flags,
                                PF_CallbackID which_callback, PF_CallbackFunc *fn_ptr);
    // Variadic, so the compiler cannot check what follows selector. Arguments undergo the default
    // promotions, float to double and short to int, and pointers must have exactly the type the
    // selector expects.
    PF_Err (*app)(PF_ProgPtr effect_ref, A_long selector, ...);
    PF_ANSICallbacks ansi;
    PF_ColorCallbacks colorCB;
    PF_Err (*get_platform_data)(PF_ProgPtr effect_ref, PF_PlatDataID which, void *data);
    A_u_longlong (*host_get_handle_size)(PF_Handle pf_handle);
    PF_Err (*iterate_origin_non_clip_src)(PF_InData *in_data, A_long progress_base,
                                          A_long progress_final, PF_EffectWorld *src,
                                          const PF_Rect *area, const PF_Point *origin,
                                          void *refcon, PF_IteratePixel8Func pix_fn,
                                          PF_EffectWorld *dst);
    // Runs fn_func for index i without touching any image, which suits splitting work into rows or
    // tiles. Calls can overlap, so use thread_indexL to pick separate scratch memory and i to pick
    // the piece of work.
    PF_Err (*iterate_generic)(A_long iterationsL, void *refconPV,
                              PF_Err (*fn_func)(void *refconPV, A_long thread_indexL, A_long i,
                                                A_long iterationsL));
    // Takes the address of the handle so that it can replace it. Other copies of the old handle,
    // and addresses obtained by locking it, must be refreshed after the call.
    PF_Err (*host_resize_handle)(A_u_longlong new_sizeL, PF_Handle *handlePH);
    PF_Err (*subpixel_sample16)(PF_ProgPtr effect_ref, PF_Fixed x, PF_Fixed y,
                                const PF_SampPB *params, PF_Pixel16 *dst_pixel);
    PF_Err (*area_sample16)(PF_ProgPtr effect_ref, PF_Fixed x, PF_Fixed y,
                            const PF_SampPB *params, PF_Pixel16 *dst_pixel);
    PF_Err (*fill16)(PF_ProgPtr effect_ref, const PF_Pixel16 *color, const PF_Rect *dst_rect,
                     PF_EffectWorld *world);
    PF_Err (*premultiply_color16)(PF_ProgPtr effect_ref, PF_EffectWorld *src,
                                  const PF_Pixel16 *color, A_long forward, PF_EffectWorld *dst);
    PF_Err (*iterate16)(PF_InData *in_data, A_long progress_base, A_long progress_final,
                        PF_EffectWorld *src, const PF_Rect *area, void *refcon,
                        PF_IteratePixel16Func pix_fn, PF_EffectWorld *dst);
    PF_Err (*iterate_origin16)(PF_InData *in_data, A_long progress_base, A_long progress_final,
                               PF_EffectWorld *src, const PF_Rect *area, const PF_Point *origin,
                               void *refcon, PF_IteratePixel16Func pix_fn, PF_EffectWorld *dst);
    PF_Err (*iterate_origin_non_clip_src16)(PF_InData *in_data, A_long progress_base,
                                            A_long progress_final, PF_EffectWorld *src,
                                            const PF_Rect *area, const PF_Point *origin,
                                            void *refcon, PF_IteratePixel16Func pix_fn,
                                            PF_EffectWorld *dst);
    // Gives a typed pointer to the pixels, which is needed when PF_DEEP_COLOR_AWARE makes
    // PF_PixelPtr opaque. Check both the error code and the returned pointer before use, since the
    // world may hold another depth.
    PF_Err (*get_pixel_data8)(PF_EffectWorld *worldP, PF_PixelPtr pixelsP0, PF_Pixel8 **pixPP);
    PF_Err (*get_pixel_data16)(PF_EffectWorld *worldP, PF_PixelPtr pixelsP0,
                               PF_Pixel16 **pixPP);
    A_long reserved[1];
} PF_UtilCallbacks;

/* ---- Smart rendering ------------------------------------------------------------------- */

typedef struct PF_RenderRequest {
    // The area wanted, as left, top, right, bottom. Width is right - left, so left 10 and right
    // 110 span 100 pixels; equal edges mean an empty request.
    PF_LRect rect;
    PF_Field field;
    PF_ChannelMask channel_mask;
    PF_Boolean preserve_rgb_of_zero_alpha;
    char unused[3];
    A_long reserved[4];
} PF_RenderRequest;

typedef struct PF_PreRenderInput {
    PF_RenderRequest output_request;
    // Sits at offset 44, straight after the 44-byte request, and is followed by two bytes of
    // padding so that gpu_data is aligned at 48.
    short bitdepth;
    const void *gpu_data;
    PF_GPU_Framework what_gpu;
    A_u_long device_index;
} PF_PreRenderInput;

typedef void (*PF_DeletePreRenderDataFunc)(void *pre_render_data);

typedef struct PF_PreRenderOutput {
    // The rectangle the effect will actually produce for this request; it may be smaller than
    // requested, or empty. It should lie within max_result_rect, the largest result possible
    // whatever was requested.
    PF_LRect result_rect;
    PF_LRect max_result_rect;
    PF_Boolean solid;
    PF_Boolean reserved;
    PF_RenderOutputFlags flags;
    // Carries the effect's own data from pre-render to render, where it reappears in
    // PF_SmartRenderInput. Point it at memory that outlives the pre-render call, not at a local
    // variable.
    void *pre_render_data;
    // Must release pre_render_data the same way it was allocated, as free does for malloc. The
    // render phase should not free the data as well, or it would be released twice.
    PF_DeletePreRenderDataFunc delete_pre_render_data_func;
} PF_PreRenderOutput;

typedef struct PF_CheckoutResult {
    // The area that this input can supply, which may differ from the one requested. Combine it
    // with the effect's own needs when computing PF_PreRenderOutput::result_rect.
    PF_LRect result_rect;
    PF_LRect max_result_rect;
    PF_RationalScale par;
    PF_Boolean solid;
    PF_Boolean reservedB[3];
    A_long ref_width;
    A_long ref_height;
    A_long reserved[6];
} PF_CheckoutResult;

typedef struct PF_PreRenderCallbacks {
    // Requests a layer and reports its extents, without delivering pixels. The effect picks
    // checkout_idL, and the render phase knows the input only by that number, so the same
    // parameter at two different times needs two different ids.
    PF_Err (*checkout_layer)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long checkout_idL,
                             const PF_RenderRequest *req, A_long what_time, A_long time_step,
                             A_u_long time_scale, PF_CheckoutResult *checkout_result);
    // Adds bytes to the identity under which a result is cached. Mix in values that affect the
    // output but are not parameters, and leave out struct padding, whose contents can vary between
    // equal values.
    PF_Err (*GuidMixInPtr)(PF_ProgPtr effect_ref, A_u_long buf_sizeLu, const void *buf);
} PF_PreRenderCallbacks;

typedef struct PF_PreRenderExtra {
    PF_PreRenderInput *input;
    PF_PreRenderOutput *output;
    PF_PreRenderCallbacks *cb;
} PF_PreRenderExtra;

typedef struct PF_SmartRenderInput {
    // Starts like PF_PreRenderInput, but pre_render_data comes before the GPU fields and moves
    // gpu_data from offset 48 to 56. The two records therefore cannot be cast to one another.
    PF_RenderRequest output_request;
    short bitdepth;
    void *pre_render_data;
    const void *gpu_data;
    PF_GPU_Framework what_gpu;
    A_u_long device_index;
} PF_SmartRenderInput;

typedef struct PF_SmartRenderCallbacks {
    // Takes an id already used with checkout_layer during pre-render and returns a pointer to a
    // host-owned world. Test the pointer for null as well as the error code, because an input can
    // be empty.
    PF_Err (*checkout_layer_pixels)(PF_ProgPtr effect_ref, A_long checkout_idL,
                                    PF_EffectWorld **pixels);
    // Ends use of the pixels fetched under this id. Do not touch the world's data pointer
    // afterwards.
    PF_Err (*checkin_layer_pixels)(PF_ProgPtr effect_ref, A_long checkout_idL);
    // Supplies the buffer to draw into; smart rendering uses this one instead of the entry point's
    // output argument. Its origin and size follow the pre-render rectangles, so do not assume that
    // its first pixel is the layer's top left corner.
    PF_Err (*checkout_output)(PF_ProgPtr effect_ref, PF_EffectWorld **output);
} PF_SmartRenderCallbacks;

typedef struct PF_SmartRenderExtra {
    PF_SmartRenderInput *input;
    PF_SmartRenderCallbacks *cb;
} PF_SmartRenderExtra;

#pragma pack(pop)

#ifdef __cplusplus
}
#endif

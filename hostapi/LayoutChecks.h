/*
 * Turns the binary contract with the host into build errors: every check is a static_assert, so
 * including this header adds no code or data. The included headers must come first, because sizeof
 * and offsetof need complete types. Size checks catch added, removed or widened fields, alignment
 * checks catch changes in how a record nests inside another, and offset checks catch reordering
 * that leaves the size alone. Constants are checked last, since a wrong number compiles just as
 * silently as a wrong layout. The helper macros are undefined at the end so that they do not leak
 * into includers.
 */
#pragma once
// Compile-time checks of the record sizes and field offsets on 64-bit targets (x86-64 LP64). A
// mismatch would make the effect and the host read each other's records at the wrong places.
#include <cstddef>

#include "AE_Effect.h"
#include "AE_EffectCB.h"
#include "AE_EffectSuites.h"
#include "SPBasic.h"

// The # operator puts the type's name into the message, so a failed build names the record at
// fault. The expected number is parenthesised, so an expression can be passed as well.
#define OHAPI_SIZE(T, n) static_assert(sizeof(T) == (n), "size of " #T)
#define OHAPI_ALIGN(T, n) static_assert(alignof(T) == (n), "alignment of " #T)
// The field may be a nested path such as u.ld.data, which gives the offset from the start of the
// outermost record.
#define OHAPI_OFF(T, f, n) static_assert(offsetof(T, f) == (n), "offset of " #T "::" #f)

// Scalars
OHAPI_SIZE(A_long, 4);
// Under LP64 a plain long has eight bytes, so the A_long types must rest on a 32-bit type;
// otherwise nearly every record below would grow.
OHAPI_SIZE(A_u_long, 4);
OHAPI_SIZE(A_short, 2);
OHAPI_SIZE(A_Boolean, 1);
OHAPI_SIZE(A_intptr_t, 8);
OHAPI_SIZE(A_HandleSize, 8);
// A single byte, unlike PF_PixelFormat and PrPixelFormat below, which have the four bytes of an
// ordinary enum.
OHAPI_SIZE(A_LegacyEnumType, 1);
OHAPI_SIZE(PF_Fixed, 4);
OHAPI_SIZE(PF_Boolean, 1);
OHAPI_SIZE(PF_Handle, 8);
OHAPI_SIZE(PF_ProgPtr, 8);
OHAPI_SIZE(PF_RenderOutputFlags, 2);
OHAPI_SIZE(PF_ValueDisplayFlags, 2);
OHAPI_SIZE(PF_PixelFormat, 4);
OHAPI_SIZE(PrPixelFormat, 4);
OHAPI_SIZE(PF_HLS_Pixel, 12);
OHAPI_SIZE(SPErr, 4);
OHAPI_SIZE(SPBoolean, 1);
OHAPI_SIZE(A_Time, 8);
OHAPI_SIZE(A_Ratio, 8);

// Small records
OHAPI_SIZE(PF_Point, 8);
OHAPI_SIZE(PF_LRect, 16);
OHAPI_SIZE(PF_RationalScale, 8);
OHAPI_SIZE(PF_SpecVersion, 4);
// Alignment 2 means that no member is wider than a short. With a 32-bit member the size would
// still be 4, so the size check alone would not notice.
OHAPI_ALIGN(PF_SpecVersion, 2);
OHAPI_SIZE(PF_Pixel, 4);
// Alignment 1 lets a pixel start at any byte address; code that reads one as a 32-bit integer
// cannot assume that it is aligned to four.
OHAPI_ALIGN(PF_Pixel, 1);
OHAPI_SIZE(PF_Pixel16, 8);
OHAPI_SIZE(PF_PixelFloat, 16);
OHAPI_SIZE(PF_FixedPoint, 8);
// Nine doubles in a 3 by 3 matrix, 9 * 8 = 72, despite the name; single-precision elements would
// give 36.
OHAPI_SIZE(PF_FloatMatrix, 72);
OHAPI_ALIGN(PF_FloatMatrix, 8);
// The single bytes at 8 and 9 are followed by a 16-bit opacitySu at 10, which ends the record at
// 12 without padding.
OHAPI_SIZE(PF_CompositeMode, 12);
OHAPI_OFF(PF_CompositeMode, rand_seed, 4);
OHAPI_OFF(PF_CompositeMode, opacity, 8);
OHAPI_OFF(PF_CompositeMode, rgb_only, 9);
OHAPI_OFF(PF_CompositeMode, opacitySu, 10);
// The fields end before 16 and the size is rounded up to a multiple of 8. PF_SoundWorld relies on
// this: its num_samples follows directly at 16.
OHAPI_SIZE(PF_SoundFormatInfo, 16);
OHAPI_OFF(PF_SoundFormatInfo, num_channels, 8);
OHAPI_OFF(PF_SoundFormatInfo, format, 10);
OHAPI_OFF(PF_SoundFormatInfo, sample_size, 12);
OHAPI_SIZE(PF_SoundWorld, 32);
OHAPI_OFF(PF_SoundWorld, num_samples, 16);
// num_samples ends at 20, and four bytes of padding bring the pointer to the next multiple of 8.
OHAPI_OFF(PF_SoundWorld, dataP, 24);
OHAPI_SIZE(PF_UserChangedParamExtra, 4);
// A whole PF_LayerDef (120) comes first, then an 8-byte point up to 128 and a 4-byte field up to
// 132, rounded up to 136 for alignment 8.
OHAPI_SIZE(PF_MaskWorld, 136);
OHAPI_OFF(PF_MaskWorld, offset, 120);
OHAPI_OFF(PF_MaskWorld, what_is_mask, 128);
OHAPI_SIZE(PF_SampPB, 104);
OHAPI_OFF(PF_SampPB, area, 8);
OHAPI_OFF(PF_SampPB, src, 16);
OHAPI_OFF(PF_SampPB, samp_behave, 24);
OHAPI_OFF(PF_SampPB, allow_asynch, 28);
OHAPI_OFF(PF_SampPB, motion_blur, 32);
// The embedded PF_CompositeMode fills 36 to 48, already a multiple of 8, so mask0 follows without
// padding. Any growth of that record would move every pointer after it.
OHAPI_OFF(PF_SampPB, comp_mode, 36);
OHAPI_OFF(PF_SampPB, mask0, 48);
OHAPI_OFF(PF_SampPB, fcm_table, 56);
OHAPI_OFF(PF_SampPB, fcd_table, 64);
OHAPI_OFF(PF_SampPB, reserved, 72);

// PF_LayerDef
OHAPI_SIZE(PF_LayerDef, 120);
OHAPI_ALIGN(PF_LayerDef, 8);
OHAPI_OFF(PF_LayerDef, reserved0, 0);
OHAPI_OFF(PF_LayerDef, reserved1, 8);
OHAPI_OFF(PF_LayerDef, world_flags, 16);
// world_flags at 16 does not fill its eight bytes; the pointer needs an address divisible by 8, so
// it starts at 24.
OHAPI_OFF(PF_LayerDef, data, 24);
OHAPI_OFF(PF_LayerDef, rowbytes, 32);
OHAPI_OFF(PF_LayerDef, width, 36);
OHAPI_OFF(PF_LayerDef, height, 40);
OHAPI_OFF(PF_LayerDef, extent_hint, 44);
// extent_hint is four 32-bit values, 44 + 16 = 60, and four bytes of padding follow before this
// pointer-sized field.
OHAPI_OFF(PF_LayerDef, platform_ref, 64);
OHAPI_OFF(PF_LayerDef, reserved_long1, 72);
OHAPI_OFF(PF_LayerDef, reserved_long4, 80);
OHAPI_OFF(PF_LayerDef, pix_aspect_ratio, 88);
OHAPI_OFF(PF_LayerDef, reserved_long2, 96);
OHAPI_OFF(PF_LayerDef, origin_x, 104);
OHAPI_OFF(PF_LayerDef, origin_y, 108);
OHAPI_OFF(PF_LayerDef, reserved_long3, 112);
OHAPI_OFF(PF_LayerDef, dephault, 116);

// PF_ParamDef and its union
OHAPI_SIZE(PF_ParamDef, 176);
OHAPI_ALIGN(PF_ParamDef, 8);
OHAPI_OFF(PF_ParamDef, uu, 0);
OHAPI_OFF(PF_ParamDef, ui_flags, 4);
OHAPI_OFF(PF_ParamDef, ui_width, 8);
OHAPI_OFF(PF_ParamDef, ui_height, 10);
OHAPI_OFF(PF_ParamDef, param_type, 12);
OHAPI_OFF(PF_ParamDef, name, 16);
// The name takes 48 - 16 = 32 bytes, including its terminating zero.
OHAPI_OFF(PF_ParamDef, flags, 48);
OHAPI_OFF(PF_ParamDef, unused, 52);
OHAPI_OFF(PF_ParamDef, u, 56);
// Adds the union's start to the field's offset in PF_LayerDef: 56 + 24 = 80.
OHAPI_OFF(PF_ParamDef, u.ld.data, 80);
// In these three union members the value comes first, so each sits at the union's own offset.
// Their types differ, so param_type must be consulted before one is read.
OHAPI_OFF(PF_ParamDef, u.fd.value, 56);
OHAPI_OFF(PF_ParamDef, u.pd.value, 56);
OHAPI_OFF(PF_ParamDef, u.fs_d.value, 56);
// The union is as large as its largest member, PF_LayerDef with 120 bytes; the largest of the
// other definitions checked here, PF_FixedSliderDef, needs only 92.
OHAPI_SIZE(PF_ParamDefUnion, 120);
OHAPI_ALIGN(PF_ParamDefUnion, 8);
OHAPI_SIZE(PF_SliderDef, 88);
OHAPI_OFF(PF_SliderDef, value_str, 4);
// A 4-byte value and a 32-byte string come first, 4 + 32 = 36; a second 32-byte string then puts
// valid_min at 36 + 32 = 68.
OHAPI_OFF(PF_SliderDef, value_desc, 36);
OHAPI_OFF(PF_SliderDef, valid_min, 68);
OHAPI_OFF(PF_SliderDef, dephault, 84);
// Matches PF_SliderDef up to dephault at 84, then adds two 16-bit fields at 88 and 90, which makes
// 92.
OHAPI_SIZE(PF_FixedSliderDef, 92);
OHAPI_OFF(PF_FixedSliderDef, value_str, 4);
OHAPI_OFF(PF_FixedSliderDef, value_desc, 36);
OHAPI_OFF(PF_FixedSliderDef, valid_min, 68);
OHAPI_OFF(PF_FixedSliderDef, valid_max, 72);
OHAPI_OFF(PF_FixedSliderDef, slider_min, 76);
OHAPI_OFF(PF_FixedSliderDef, slider_max, 80);
OHAPI_OFF(PF_FixedSliderDef, dephault, 84);
OHAPI_OFF(PF_FixedSliderDef, precision, 88);
OHAPI_OFF(PF_FixedSliderDef, display_flags, 90);
OHAPI_SIZE(PF_AngleDef, 16);
OHAPI_SIZE(PF_CheckBoxDef, 16);
OHAPI_ALIGN(PF_CheckBoxDef, 8);
OHAPI_OFF(PF_CheckBoxDef, dephault, 4);
OHAPI_OFF(PF_CheckBoxDef, reserved, 5);
OHAPI_OFF(PF_CheckBoxDef, reserved1, 6);
// The 4-byte value and the small fields at 4, 5 and 6 fill exactly eight bytes, so the pointer
// needs no extra padding.
OHAPI_OFF(PF_CheckBoxDef, u.nameptr, 8);
OHAPI_SIZE(PF_ColorDef, 8);
OHAPI_ALIGN(PF_ColorDef, 1);
OHAPI_SIZE(PF_PointDef, 20);
OHAPI_OFF(PF_PointDef, reserved, 8);
// Three reserved bytes from 8 and this one-byte flag at 11 complete a 4-byte group, which keeps
// x_dephault aligned at 12.
OHAPI_OFF(PF_PointDef, restrict_bounds, 11);
OHAPI_OFF(PF_PointDef, x_dephault, 12);
OHAPI_OFF(PF_PointDef, y_dephault, 16);
OHAPI_SIZE(PF_PopupDef, 16);
OHAPI_ALIGN(PF_PopupDef, 8);
OHAPI_OFF(PF_PopupDef, num_choices, 4);
OHAPI_OFF(PF_PopupDef, dephault, 6);
OHAPI_OFF(PF_PopupDef, u.namesptr, 8);
OHAPI_SIZE(PF_FloatSliderDef, 88);
OHAPI_ALIGN(PF_FloatSliderDef, 8);
OHAPI_OFF(PF_FloatSliderDef, phase, 8);
// The value is an 8-byte double and there is no value_str as in the integer and fixed sliders, so
// value_desc starts at 16 and ends at 48. The limits after it are 4-byte floats, not doubles.
OHAPI_OFF(PF_FloatSliderDef, value_desc, 16);
OHAPI_OFF(PF_FloatSliderDef, valid_min, 48);
OHAPI_OFF(PF_FloatSliderDef, valid_max, 52);
OHAPI_OFF(PF_FloatSliderDef, slider_min, 56);
OHAPI_OFF(PF_FloatSliderDef, slider_max, 60);
OHAPI_OFF(PF_FloatSliderDef, dephault, 64);
OHAPI_OFF(PF_FloatSliderDef, precision, 68);
OHAPI_OFF(PF_FloatSliderDef, display_flags, 70);
OHAPI_OFF(PF_FloatSliderDef, fs_flags, 72);
OHAPI_OFF(PF_FloatSliderDef, curve_tolerance, 76);
OHAPI_OFF(PF_FloatSliderDef, useExponent, 80);
OHAPI_OFF(PF_FloatSliderDef, exponent, 84);
OHAPI_SIZE(PF_ArbitraryDef, 32);
OHAPI_OFF(PF_ArbitraryDef, pad, 2);
// The id and pad end at 4; four more bytes of padding align the handle at 8.
OHAPI_OFF(PF_ArbitraryDef, dephault, 8);
OHAPI_OFF(PF_ArbitraryDef, value, 16);
OHAPI_OFF(PF_ArbitraryDef, refconPV, 24);
OHAPI_SIZE(PF_PathDef, 12);
OHAPI_SIZE(PF_ButtonDef, 16);
OHAPI_OFF(PF_ButtonDef, u.namesptr, 8);
OHAPI_SIZE(PF_Point3DDef, 64);
// Coordinates are doubles here: three values and two defaults come before it, 5 * 8 = 40.
// PF_PointDef uses 4-byte coordinates instead.
OHAPI_OFF(PF_Point3DDef, z_dephault, 40);
OHAPI_OFF(PF_Point3DDef, reserved, 48);

// PF_InteractCallbacks
OHAPI_SIZE(PF_InteractCallbacks, 176);
OHAPI_OFF(PF_InteractCallbacks, checkout_param, 0);
OHAPI_OFF(PF_InteractCallbacks, checkin_param, 8);
OHAPI_OFF(PF_InteractCallbacks, add_param, 16);
OHAPI_OFF(PF_InteractCallbacks, abort, 24);
OHAPI_OFF(PF_InteractCallbacks, progress, 32);
OHAPI_OFF(PF_InteractCallbacks, register_ui, 40);
OHAPI_OFF(PF_InteractCallbacks, checkout_layer_audio, 48);
OHAPI_OFF(PF_InteractCallbacks, checkin_layer_audio, 56);
OHAPI_OFF(PF_InteractCallbacks, get_audio_data, 64);
OHAPI_OFF(PF_InteractCallbacks, reserved_str, 72);
OHAPI_OFF(PF_InteractCallbacks, reserved, 96);

// PF_InData
OHAPI_SIZE(PF_InData, 408);
OHAPI_ALIGN(PF_InData, 8);
OHAPI_OFF(PF_InData, inter, 0);
// Equal to the size of PF_InteractCallbacks, which is embedded by value rather than through a
// pointer.
OHAPI_OFF(PF_InData, utils, 176);
OHAPI_OFF(PF_InData, effect_ref, 184);
OHAPI_OFF(PF_InData, quality, 192);
OHAPI_OFF(PF_InData, version, 196);
OHAPI_OFF(PF_InData, serial_num, 200);
OHAPI_OFF(PF_InData, appl_id, 204);
OHAPI_OFF(PF_InData, num_params, 208);
OHAPI_OFF(PF_InData, reserved, 212);
OHAPI_OFF(PF_InData, what_cpu, 216);
OHAPI_OFF(PF_InData, what_fpu, 220);
OHAPI_OFF(PF_InData, current_time, 224);
OHAPI_OFF(PF_InData, time_step, 228);
OHAPI_OFF(PF_InData, total_time, 232);
OHAPI_OFF(PF_InData, local_time_step, 236);
OHAPI_OFF(PF_InData, time_scale, 240);
OHAPI_OFF(PF_InData, field, 244);
OHAPI_OFF(PF_InData, shutter_angle, 248);
OHAPI_OFF(PF_InData, width, 252);
OHAPI_OFF(PF_InData, height, 256);
OHAPI_OFF(PF_InData, extent_hint, 260);
OHAPI_OFF(PF_InData, output_origin_x, 276);
OHAPI_OFF(PF_InData, output_origin_y, 280);
OHAPI_OFF(PF_InData, downsample_x, 284);
OHAPI_OFF(PF_InData, downsample_y, 292);
OHAPI_OFF(PF_InData, pixel_aspect_ratio, 300);
OHAPI_OFF(PF_InData, in_flags, 308);
OHAPI_OFF(PF_InData, global_data, 312);
OHAPI_OFF(PF_InData, sequence_data, 320);
OHAPI_OFF(PF_InData, frame_data, 328);
OHAPI_OFF(PF_InData, start_sampL, 336);
OHAPI_OFF(PF_InData, dur_sampL, 340);
OHAPI_OFF(PF_InData, total_sampL, 344);
// total_sampL ends at 348; the sound world holds a pointer, so it starts at 352. Its 32 bytes then
// end at 384, where pica_basicP begins.
OHAPI_OFF(PF_InData, src_snd, 352);
OHAPI_OFF(PF_InData, pica_basicP, 384);
OHAPI_OFF(PF_InData, pre_effect_source_origin_x, 392);
OHAPI_OFF(PF_InData, pre_effect_source_origin_y, 396);
// The last field ends at 404, and four bytes of tail padding make 408.
OHAPI_OFF(PF_InData, shutter_phase, 400);

// PF_OutData
OHAPI_SIZE(PF_OutData, 408);
OHAPI_ALIGN(PF_OutData, 8);
OHAPI_OFF(PF_OutData, my_version, 0);
OHAPI_OFF(PF_OutData, name, 4);
OHAPI_OFF(PF_OutData, global_data, 40);
OHAPI_OFF(PF_OutData, num_params, 48);
OHAPI_OFF(PF_OutData, sequence_data, 56);
OHAPI_OFF(PF_OutData, flat_sdata_size, 64);
OHAPI_OFF(PF_OutData, frame_data, 72);
OHAPI_OFF(PF_OutData, width, 80);
OHAPI_OFF(PF_OutData, height, 84);
OHAPI_OFF(PF_OutData, origin, 88);
OHAPI_OFF(PF_OutData, out_flags, 96);
OHAPI_OFF(PF_OutData, return_msg, 100);
// return_msg is a buffer of 356 - 100 = 256 bytes inside the record, so a longer message would
// overwrite the fields from here on.
OHAPI_OFF(PF_OutData, start_sampL, 356);
OHAPI_OFF(PF_OutData, dur_sampL, 360);
OHAPI_OFF(PF_OutData, dest_snd, 368);
// dest_snd occupies 368 to 400, so this second flag word stands far from out_flags at 96.
OHAPI_OFF(PF_OutData, out_flags2, 400);

// Smart-render records
OHAPI_SIZE(PF_RenderRequest, 44);
OHAPI_ALIGN(PF_RenderRequest, 4);
OHAPI_OFF(PF_RenderRequest, field, 16);
OHAPI_OFF(PF_RenderRequest, channel_mask, 20);
OHAPI_OFF(PF_RenderRequest, preserve_rgb_of_zero_alpha, 24);
OHAPI_OFF(PF_RenderRequest, unused, 25);
OHAPI_OFF(PF_RenderRequest, reserved, 28);
OHAPI_SIZE(PF_PreRenderInput, 64);
OHAPI_ALIGN(PF_PreRenderInput, 8);
OHAPI_OFF(PF_PreRenderInput, bitdepth, 44);
// PF_SmartRenderInput has pre_render_data at 48 and gpu_data only at 56. The two inputs agree up
// to bitdepth and then part, so one must not be read as the other.
OHAPI_OFF(PF_PreRenderInput, gpu_data, 48);
OHAPI_OFF(PF_PreRenderInput, what_gpu, 56);
OHAPI_OFF(PF_PreRenderInput, device_index, 60);
OHAPI_SIZE(PF_PreRenderOutput, 56);
OHAPI_OFF(PF_PreRenderOutput, max_result_rect, 16);
OHAPI_OFF(PF_PreRenderOutput, solid, 32);
OHAPI_OFF(PF_PreRenderOutput, reserved, 33);
OHAPI_OFF(PF_PreRenderOutput, flags, 34);
// flags ends at 36, and four bytes of padding precede the pointer at 40. The function that deletes
// this data follows it at 48.
OHAPI_OFF(PF_PreRenderOutput, pre_render_data, 40);
OHAPI_OFF(PF_PreRenderOutput, delete_pre_render_data_func, 48);
// The ratio at 32 consists of two 4-byte integers, so the record needs only alignment 4 and 76 is
// not rounded up to 80.
OHAPI_SIZE(PF_CheckoutResult, 76);
OHAPI_ALIGN(PF_CheckoutResult, 4);
OHAPI_OFF(PF_CheckoutResult, max_result_rect, 16);
OHAPI_OFF(PF_CheckoutResult, par, 32);
OHAPI_OFF(PF_CheckoutResult, solid, 40);
OHAPI_OFF(PF_CheckoutResult, reservedB, 41);
OHAPI_OFF(PF_CheckoutResult, ref_width, 44);
OHAPI_OFF(PF_CheckoutResult, ref_height, 48);
OHAPI_OFF(PF_CheckoutResult, reserved, 52);
OHAPI_SIZE(PF_PreRenderCallbacks, 16);
OHAPI_OFF(PF_PreRenderCallbacks, GuidMixInPtr, 8);
OHAPI_SIZE(PF_PreRenderExtra, 24);
OHAPI_OFF(PF_PreRenderExtra, output, 8);
OHAPI_OFF(PF_PreRenderExtra, cb, 16);
OHAPI_SIZE(PF_SmartRenderInput, 72);
OHAPI_OFF(PF_SmartRenderInput, bitdepth, 44);
OHAPI_OFF(PF_SmartRenderInput, pre_render_data, 48);
OHAPI_OFF(PF_SmartRenderInput, gpu_data, 56);
OHAPI_OFF(PF_SmartRenderInput, what_gpu, 64);
OHAPI_OFF(PF_SmartRenderInput, device_index, 68);
OHAPI_SIZE(PF_SmartRenderCallbacks, 24);
OHAPI_OFF(PF_SmartRenderCallbacks, checkin_layer_pixels, 8);
OHAPI_OFF(PF_SmartRenderCallbacks, checkout_output, 16);
OHAPI_SIZE(PF_SmartRenderExtra, 16);
OHAPI_OFF(PF_SmartRenderExtra, cb, 8);

// PF_UtilCallbacks and its embedded tables
OHAPI_SIZE(PF_UtilCallbacks, 552);
OHAPI_ALIGN(PF_UtilCallbacks, 8);
OHAPI_OFF(PF_UtilCallbacks, begin_sampling, 0);
OHAPI_OFF(PF_UtilCallbacks, subpixel_sample, 8);
OHAPI_OFF(PF_UtilCallbacks, area_sample, 16);
OHAPI_OFF(PF_UtilCallbacks, get_batch_func_is_deprecated, 24);
OHAPI_OFF(PF_UtilCallbacks, end_sampling, 32);
OHAPI_OFF(PF_UtilCallbacks, composite_rect, 40);
OHAPI_OFF(PF_UtilCallbacks, blend, 48);
OHAPI_OFF(PF_UtilCallbacks, convolve, 56);
OHAPI_OFF(PF_UtilCallbacks, copy, 64);
OHAPI_OFF(PF_UtilCallbacks, fill, 72);
OHAPI_OFF(PF_UtilCallbacks, gaussian_kernel, 80);
OHAPI_OFF(PF_UtilCallbacks, iterate, 88);
OHAPI_OFF(PF_UtilCallbacks, premultiply, 96);
OHAPI_OFF(PF_UtilCallbacks, premultiply_color, 104);
OHAPI_OFF(PF_UtilCallbacks, new_world, 112);
OHAPI_OFF(PF_UtilCallbacks, dispose_world, 120);
OHAPI_OFF(PF_UtilCallbacks, iterate_origin, 128);
OHAPI_OFF(PF_UtilCallbacks, iterate_lut, 136);
OHAPI_OFF(PF_UtilCallbacks, transfer_rect, 144);
OHAPI_OFF(PF_UtilCallbacks, transform_world, 152);
OHAPI_OFF(PF_UtilCallbacks, host_new_handle, 160);
OHAPI_OFF(PF_UtilCallbacks, host_lock_handle, 168);
OHAPI_OFF(PF_UtilCallbacks, host_unlock_handle, 176);
OHAPI_OFF(PF_UtilCallbacks, host_dispose_handle, 184);
OHAPI_OFF(PF_UtilCallbacks, get_callback_addr, 192);
// One pointer-sized slot between the plain callbacks and the embedded tables.
OHAPI_OFF(PF_UtilCallbacks, app, 200);
OHAPI_OFF(PF_UtilCallbacks, ansi, 208);
// Cross-checks the nesting: the table starts at 208 and sprintf lies 120 into it, which gives 328.
OHAPI_OFF(PF_UtilCallbacks, ansi.sprintf, 328);
OHAPI_OFF(PF_UtilCallbacks, ansi.strcpy, 336);
OHAPI_OFF(PF_UtilCallbacks, colorCB, 368);
OHAPI_OFF(PF_UtilCallbacks, get_platform_data, 432);
OHAPI_OFF(PF_UtilCallbacks, host_get_handle_size, 440);
OHAPI_OFF(PF_UtilCallbacks, iterate_origin_non_clip_src, 448);
OHAPI_OFF(PF_UtilCallbacks, iterate_generic, 456);
OHAPI_OFF(PF_UtilCallbacks, host_resize_handle, 464);
OHAPI_OFF(PF_UtilCallbacks, subpixel_sample16, 472);
OHAPI_OFF(PF_UtilCallbacks, area_sample16, 480);
OHAPI_OFF(PF_UtilCallbacks, fill16, 488);
OHAPI_OFF(PF_UtilCallbacks, premultiply_color16, 496);
OHAPI_OFF(PF_UtilCallbacks, iterate16, 504);
OHAPI_OFF(PF_UtilCallbacks, iterate_origin16, 512);
OHAPI_OFF(PF_UtilCallbacks, iterate_origin_non_clip_src16, 520);
OHAPI_OFF(PF_UtilCallbacks, get_pixel_data8, 528);
OHAPI_OFF(PF_UtilCallbacks, get_pixel_data16, 536);
OHAPI_OFF(PF_UtilCallbacks, reserved, 544);
OHAPI_SIZE(PF_ANSICallbacks, 160);
// The fifteenth slot, 14 * 8 = 112, so a missing or extra maths function before it shows up here.
OHAPI_OFF(PF_ANSICallbacks, tan, 112);
OHAPI_OFF(PF_ANSICallbacks, sprintf, 120);
OHAPI_OFF(PF_ANSICallbacks, strcpy, 128);
OHAPI_OFF(PF_ANSICallbacks, asin, 136);
OHAPI_OFF(PF_ANSICallbacks, acos, 144);
OHAPI_OFF(PF_ANSICallbacks, ansi_procs, 152);
OHAPI_SIZE(PF_ColorCallbacks, 64);

// Suites
OHAPI_SIZE(SPBasicSuite, 56);
OHAPI_OFF(SPBasicSuite, ReleaseSuite, 8);
OHAPI_OFF(SPBasicSuite, IsEqual, 16);
OHAPI_OFF(SPBasicSuite, AllocateBlock, 24);
OHAPI_OFF(SPBasicSuite, FreeBlock, 32);
OHAPI_OFF(SPBasicSuite, ReallocateBlock, 40);
OHAPI_OFF(SPBasicSuite, Undefined, 48);
OHAPI_SIZE(PF_PixelFormatSuite1, 64);
OHAPI_OFF(PF_PixelFormatSuite1, AddSupportedPixelFormat, 0);
OHAPI_OFF(PF_PixelFormatSuite1, ClearSupportedPixelFormats, 8);
OHAPI_OFF(PF_PixelFormatSuite1, NewWorldOfPixelFormat, 16);
OHAPI_OFF(PF_PixelFormatSuite1, DisposeWorld, 24);
OHAPI_OFF(PF_PixelFormatSuite1, GetPixelFormat, 32);
OHAPI_OFF(PF_PixelFormatSuite1, GetBlackForPixelFormat, 40);
OHAPI_OFF(PF_PixelFormatSuite1, GetWhiteForPixelFormat, 48);
OHAPI_OFF(PF_PixelFormatSuite1, ConvertColorToPixelFormattedData, 56);
// Fifteen pointers, 15 * 8 = 120; the checks on the third, ninth and last slots fix the order only
// at those places.
OHAPI_SIZE(PFAppSuite6, 120);
OHAPI_OFF(PFAppSuite6, PF_AppGetLanguage, 16);
OHAPI_OFF(PFAppSuite6, PF_GetMouse, 64);
OHAPI_OFF(PFAppSuite6, PF_DisposeAppProgressDialog, 112);
OHAPI_SIZE(PF_App_Color, 6);
OHAPI_ALIGN(PF_App_Color, 2);
// Three buffers of 64 bytes, which holds only if PF_APP_MAX_PERS_LEN is 63.
OHAPI_SIZE(PF_AppPersonalTextInfo, 192);
OHAPI_SIZE(PF_FontName, 256);
OHAPI_SIZE(PF_HandleSuite1, 48);
OHAPI_OFF(PF_HandleSuite1, host_lock_handle, 8);
OHAPI_OFF(PF_HandleSuite1, host_unlock_handle, 16);
OHAPI_OFF(PF_HandleSuite1, host_dispose_handle, 24);
OHAPI_OFF(PF_HandleSuite1, host_get_handle_size, 32);
OHAPI_OFF(PF_HandleSuite1, host_resize_handle, 40);
OHAPI_SIZE(PF_WorldSuite2, 24);
OHAPI_OFF(PF_WorldSuite2, PF_DisposeWorld, 8);
OHAPI_OFF(PF_WorldSuite2, PF_GetPixelFormat, 16);
OHAPI_SIZE(PF_WorldSuite1, 16);

// Constants that are easy to get wrong
static_assert(PF_Cmd_SMART_PRE_RENDER == 23 && PF_Cmd_SMART_RENDER == 24 &&
                  PF_Cmd_GPU_DEVICE_SETDOWN == 33 && PF_Cmd_NUM_CMDS == 34,
              "command numbers");
// Neighbouring values at the end of the error range; an entry inserted before them would shift
// both.
static_assert(PF_Err_BAD_CALLBACK_PARAM == 516 && PF_Interrupt_CANCEL == 517, "error codes");
static_assert(A_Err_MISSING_SUITE == 13 && A_Err_LAST == 25, "A_Err codes");
// Single bits, 25 and 9; the flags are combined with OR, so a wrong value would announce some
// other capability to the host.
static_assert(PF_OutFlag_DEEP_COLOR_AWARE == 0x02000000 && PF_OutFlag_I_EXPAND_BUFFER == 0x200,
              "out flags");
static_assert(PF_OutFlag2_SUPPORTS_SMART_RENDER == 0x400 &&
                  PF_OutFlag2_FLOAT_COLOR_AWARE == 0x1000 &&
                  PF_OutFlag2_SUPPORTS_THREADED_RENDERING == 0x08000000,
              "out flags 2");
static_assert(PF_Param_POPUP == 7 && PF_Param_POINT_3D == 18, "param types");
// The second case fills every field: 2 << 19 is 0x100000, 3 << 15 is 0x18000, 4 << 11 is 0x2000,
// the release stage 3 << 9 is 0x600, and the build adds 5, giving 0x11A605. In the first, the
// develop stage adds zero, leaving 0x80000 + 1.
static_assert(PF_VERSION(1, 0, 0, PF_Stage_DEVELOP, 1) == 0x00080001u &&
                  PF_VERSION(2, 3, 4, PF_Stage_RELEASE, 5) == 0x0011A605u,
              "version packing");
// Both values store their first character in the lowest byte: 0x42, 0x47, 0x72, 0x61 reads B G r
// a. The byte order is the reverse of the SPErr codes in SPBasic.h.
static_assert(PrPixelFormat_BGRA_4444_32f == 0x61724742 && PF_PixelFormat_ARGB128 == 0x32336561,
              "pixel formats");

#undef OHAPI_SIZE
#undef OHAPI_ALIGN
#undef OHAPI_OFF

#pragma once
// Type maps of the frame pipeline: per pixel depth and accuracy level, how the colour and alpha
// planes are stored, which blur variant blurs each, and how finely the radius is resolved.
#include "Korvex/plane/BlurInst.h"
#include "Korvex/base/HalfFloat.h"
#include "Korvex/base/IsaNamespace.h"
#include "Korvex/base/SimdTypes.h"

KVX_ISA_BEGIN

template <class StorageV, class BlurI>
struct ChannelSide {
    using Storage = StorageV;  // Storage::Real is the stored sample type
    using Blur = BlurI;        // blur variant of this side
};

// Members of every set:
//   Col, Alp            colour / alpha side (Storage, Blur)
//   PIX, MAX_VAL        pixel sample type and white level of the frames it serves
//   fracBits            fraction bits of the radius
//   planeElemBytes      room per sample in a working-plane row
//   hasPixPlanes        false where the input is split straight into float working planes
//   hasLut              8-bit and 16-bit sets fill a gain table
//   LutSolid, LutNonSolid  gain-table element type by outputSolid
//   MulAlphaLut         last template argument of convMulAlpha
#define KVX_CHANNEL_SET(NAME, PIXT, MAXV, COLV, COLB, ALPV, ALPB, FRAC, ELEM, PIXPLANES, HASLUT, LUTS, LUTN, MULLUT) \
    template <int simdWidth>                                                                                        \
    struct NAME {                                                                                                   \
        using Col = ChannelSide<COLV, COLB<simdWidth>>;                                                             \
        using Alp = ChannelSide<ALPV, ALPB<simdWidth>>;                                                             \
        using PIX = PIXT;                                                                                           \
        static constexpr int MAX_VAL = MAXV;                                                                        \
        static constexpr int fracBits = FRAC;                                                                       \
        static constexpr int planeElemBytes = ELEM;                                                                 \
        static constexpr bool hasPixPlanes = PIXPLANES;                                                             \
        static constexpr bool hasLut = HASLUT;                                                                      \
        using LutSolid = LUTS;                                                                                      \
        using LutNonSolid = LUTN;                                                                                   \
        using MulAlphaLut = MULLUT;                                                                                 \
    };

using kvx_half_ = HalfFloat::float16;

KVX_CHANNEL_SET(ChannelInstSetLow8, unsigned char, 255, NoSIMD<unsigned short>, BlurInstSFI, NoSIMD<unsigned char>,
                BlurInstCFF, 2, 4, true, true, unsigned short, unsigned short, unsigned short)
KVX_CHANNEL_SET(ChannelInstSetMid8, unsigned char, 255, NoSIMD<float>, BlurInstFIL, NoSIMD<unsigned char>,
                BlurInstCIL, 3, 4, true, true, float, float, float)
KVX_CHANNEL_SET(ChannelInstSetHig8, unsigned char, 255, AVX_HalfDummy, BlurInstHLL, NoSIMD<unsigned char>,
                BlurInstCIL, 5, 4, true, true, kvx_half_, float, float)
KVX_CHANNEL_SET(ChannelInstSetLow16, unsigned short, 32768, NoSIMD<float>, BlurInstFIL, NoSIMD<unsigned short>,
                BlurInstSFI, 1, 4, true, true, float, float, float)
KVX_CHANNEL_SET(ChannelInstSetMid16, unsigned short, 32768, NoSIMD<float>, BlurInstFLL, NoSIMD<unsigned short>,
                BlurInstSLL, 3, 4, true, true, float, float, float)
KVX_CHANNEL_SET(ChannelInstSetHig16, unsigned short, 32768, NoSIMD<float>, BlurInstFLL, NoSIMD<unsigned short>,
                BlurInstSLL, 5, 4, true, true, float, float, float)
KVX_CHANNEL_SET(ChannelInstSetLow32, float, 1, NoSIMD<float>, BlurInstFDD, NoSIMD<float>, BlurInstFFD, 3, 4, false,
                false, float, float, float)
KVX_CHANNEL_SET(ChannelInstSetMid32, float, 1, NoSIMD<float>, BlurInstFDD, NoSIMD<float>, BlurInstFFD, 3, 4, false,
                false, float, float, float)
KVX_CHANNEL_SET(ChannelInstSetHig32, float, 1, NoSIMD<double>, BlurInstDDD, NoSIMD<float>, BlurInstFDD, 5, 8, true,
                false, double, double, double)

KVX_ISA_END

#undef KVX_CHANNEL_SET

#pragma once
// Our own image-primitive layer. It stands in for the vendor primitive library the pipeline was
// written against and keeps that library's operation names, so the call sites read as designed.
// Each operation does exactly what its call sites rely on and nothing more:
//  - steps are in bytes; row offsets are formed in 64-bit arithmetic;
//  - the in-place border fills take a pointer to image pixel (0, 0) and the same border on all
//    sides (top/left given, the rest follows from the destination size);
//  - float-to-integer conversions round to nearest and saturate; NaN becomes 0;
//  - palette lookups copy the table's bit patterns.
// Results are a status that callers do not examine.
#include <cstdint>

#include "imgprim/IsaNamespace.h"

enum IppStatus : int { ippStsNoErr = 0 };

// Prepares the layer for use; called once at the effect's global setup (init.cpp). The same for
// every level, so outside the level namespace.
IppStatus ippInit();

KVX_ISA_BEGIN

enum IppRoundMode : int { ippRndZero = 0, ippRndNear = 1 };

struct IppiSize {
    int width;
    int height;
};

// --- channel split and merge of four-channel pixels (copy.cpp) ---
IppStatus ippiCopy_8u_C4P4R(const uint8_t* pSrc, int srcStep, uint8_t* const pDst[4], int dstStep, IppiSize roi);
IppStatus ippiCopy_16u_C4P4R(const uint16_t* pSrc, int srcStep, uint16_t* const pDst[4], int dstStep, IppiSize roi);
IppStatus ippiCopy_32f_C4P4R(const float* pSrc, int srcStep, float* const pDst[4], int dstStep, IppiSize roi);
IppStatus ippiCopy_8u_P4C4R(const uint8_t* const pSrc[4], int srcStep, uint8_t* pDst, int dstStep, IppiSize roi);
IppStatus ippiCopy_16u_P4C4R(const uint16_t* const pSrc[4], int srcStep, uint16_t* pDst, int dstStep, IppiSize roi);
IppStatus ippiCopy_32f_P4C4R(const float* const pSrc[4], int srcStep, float* pDst, int dstStep, IppiSize roi);

// --- constant fill (set.cpp) ---
IppStatus ippiSet_8u_C1R(uint8_t value, uint8_t* pDst, int dstStep, IppiSize roi);
IppStatus ippiSet_16u_C1R(uint16_t value, uint16_t* pDst, int dstStep, IppiSize roi);
IppStatus ippiSet_32f_C1R(float value, float* pDst, int dstStep, IppiSize roi);

// --- in-place border fills (border.cpp). pSrcDst points at image pixel (0, 0); the buffer
// holds srcRoi.width x srcRoi.height image cells inside dstRoi with borders of top/left cells. ---
IppStatus ippiCopyReplicateBorder_8u_C1IR(uint8_t* pSrcDst, int srcDstStep, IppiSize srcRoi, IppiSize dstRoi,
                                          int topBorderHeight, int leftBorderWidth);
IppStatus ippiCopyReplicateBorder_16u_C1IR(uint16_t* pSrcDst, int srcDstStep, IppiSize srcRoi, IppiSize dstRoi,
                                           int topBorderHeight, int leftBorderWidth);
IppStatus ippiCopyReplicateBorder_32f_C1IR(float* pSrcDst, int srcDstStep, IppiSize srcRoi, IppiSize dstRoi,
                                           int topBorderHeight, int leftBorderWidth);
IppStatus ippiCopyMirrorBorder_8u_C1IR(uint8_t* pSrcDst, int srcDstStep, IppiSize srcRoi, IppiSize dstRoi,
                                       int topBorderHeight, int leftBorderWidth);
IppStatus ippiCopyMirrorBorder_16u_C1IR(uint16_t* pSrcDst, int srcDstStep, IppiSize srcRoi, IppiSize dstRoi,
                                        int topBorderHeight, int leftBorderWidth);
IppStatus ippiCopyMirrorBorder_32f_C1IR(float* pSrcDst, int srcDstStep, IppiSize srcRoi, IppiSize dstRoi,
                                        int topBorderHeight, int leftBorderWidth);
IppStatus ippiCopyWrapBorder_32f_C1IR(float* pSrcDst, int srcDstStep, IppiSize srcRoi, IppiSize dstRoi,
                                      int topBorderHeight, int leftBorderWidth);

// --- conversions (convert.cpp) ---
IppStatus ippiConvert_8u32f_C1R(const uint8_t* pSrc, int srcStep, float* pDst, int dstStep, IppiSize roi);
IppStatus ippiConvert_8u16u_C1R(const uint8_t* pSrc, int srcStep, uint16_t* pDst, int dstStep, IppiSize roi);
IppStatus ippiConvert_16u32f_C1R(const uint16_t* pSrc, int srcStep, float* pDst, int dstStep, IppiSize roi);
IppStatus ippiConvert_32f8u_C1R(const float* pSrc, int srcStep, uint8_t* pDst, int dstStep, IppiSize roi,
                                IppRoundMode round);
IppStatus ippiConvert_32f16u_C1R(const float* pSrc, int srcStep, uint16_t* pDst, int dstStep, IppiSize roi,
                                 IppRoundMode round);
IppStatus ippsConvert_32f64f(const float* pSrc, double* pDst, int len);
IppStatus ippsConvert_64f32f(const double* pSrc, float* pDst, int len);

// --- palette lookups, bit patterns copied; source and destination may be the same (convert.cpp) ---
IppStatus ippiLUTPalette_8u32u_C1R(const uint8_t* pSrc, int srcStep, uint32_t* pDst, int dstStep, IppiSize roi,
                                   const uint32_t* pTable, int nBitSize);
IppStatus ippiLUTPalette_16u32u_C1R(const uint16_t* pSrc, int srcStep, uint32_t* pDst, int dstStep, IppiSize roi,
                                    const uint32_t* pTable, int nBitSize);
IppStatus ippiLUTPalette_16u_C1R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep, IppiSize roi,
                                 const uint16_t* pTable, int nBitSize);

// --- row arithmetic, each element rounded once per operation (arith.cpp) ---
IppStatus ippsSqr_32f_I(float* pSrcDst, int len);
IppStatus ippsSqr_64f_I(double* pSrcDst, int len);
IppStatus ippsPowx_32f_A21(const float* pSrc, float value, float* pDst, int len);
IppStatus ippsPowx_64f_A26(const double* pSrc, double value, double* pDst, int len);
IppStatus ippsAddC_32f_I(float value, float* pSrcDst, int len);
IppStatus ippsSubC_32f_I(float value, float* pSrcDst, int len);
IppStatus ippsAddC_64f_I(double value, double* pSrcDst, int len);
IppStatus ippsSubC_64f_I(double value, double* pSrcDst, int len);

KVX_ISA_END

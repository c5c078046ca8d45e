// The record layouts are checked at compile time by LayoutChecks.h; the pixel-format codes are
// checked here against the characters they are made of (first character in the lowest byte).
#include "hostapi/LayoutChecks.h"

#include <gtest/gtest.h>

namespace {

// The parameter type accepts only literals of four characters plus the terminator, so a code of
// another length does not compile. Each character passes through uint8_t before it is widened,
// otherwise one with its top bit set could sign-extend over the higher bytes. For "argb" the
// result is 0x62677261: 'a' (0x61) in the lowest byte, 'b' (0x62) in the highest.
constexpr int32_t fourcc(const char (&c)[5]) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint8_t>(c[0])) |
                                static_cast<uint32_t>(static_cast<uint8_t>(c[1])) << 8 |
                                static_cast<uint32_t>(static_cast<uint8_t>(c[2])) << 16 |
                                static_cast<uint32_t>(static_cast<uint8_t>(c[3])) << 24);
}

TEST(HostApi, PixelFormatCodesSpellTheirCharacters) {
    const std::pair<int32_t, int32_t> codes[] = {
        {PF_PixelFormat_ARGB32, fourcc("argb")},
        {PF_PixelFormat_ARGB64, fourcc("ae16")},
        {PF_PixelFormat_ARGB128, fourcc("ae32")},
        {PF_PixelFormat_GPU_BGRA128, fourcc("@CDA")},
        {PF_PixelFormat_RESERVED, fourcc("@CDa")},
        {PF_PixelFormat_BGRA32, fourcc("bgra")},
        {PF_PixelFormat_VUYA32, fourcc("vuya")},
        {PF_PixelFormat_INVALID, fourcc("badf")},
        {PrPixelFormat_BGRA_4444_8u, fourcc("bgra")},
        {PrPixelFormat_VUYA_4444_8u, fourcc("vuya")},
        {PrPixelFormat_ARGB_4444_8u, fourcc("argb")},
        {PrPixelFormat_BGRA_4444_16u, fourcc("Bgra")},
        {PrPixelFormat_ARGB_4444_16u, fourcc("Argb")},
        {PrPixelFormat_BGRA_4444_32f, fourcc("BGra")},
        {PrPixelFormat_ARGB_4444_32f, fourcc("ARgb")},
        {PrPixelFormat_VUYA_4444_32f, fourcc("VUya")},
        {PrPixelFormat_BGRA_4444_32f_Linear, fourcc("BGaL")},
        {PrPixelFormat_Invalid, fourcc("badf")},
    };
    // The comparison prints both values in decimal; the code is added in hex, where each pair of
    // digits is one character.
    for (const auto& [code, expected] : codes) EXPECT_EQ(code, expected) << std::hex << code;
}

}  // namespace

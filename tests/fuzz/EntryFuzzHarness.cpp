#include "tests/fuzz/EntryFuzzHarness.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>

#include "AE_EffectPixelFormat.h"
#include "effect/OrvaneAE.h"
#include "effect/RenderResources.h"
#include "tests/effect/RenderState.h"
#include "host/OrvaneHost.h"

namespace orvfuzz {
namespace {

using ohost::App;
using ohost::Faults;
using ohost::Host;
using ohost::HostConfig;
using ohost::Image;
using ohost::ParamValues;
using ohost::RenderOptions;
using ohost::RenderPath;
using ohost::RenderResult;

// In-range radii are kept to this many pixels at the current resolution: at the top of the
// declared range (10000) an expanded frame needs gigabytes of output world and scratch and
// seconds per run, which would only fuzz the allocator. The range checks still get every raw
// value, in range or not, and radii that a downsample factor puts clearly beyond the top (which
// the effect refuses before it allocates anything) stay as they are.
constexpr int kMaxPixelRadius = 200;
constexpr int32_t kRadiusMax = 655360000;  // 10000 in 16.16, the top of the declared range

class Reader {
public:
    Reader(const uint8_t* p, std::size_t n) : p_(p), n_(n) {}
    uint8_t u8() { return i_ < n_ ? p_[i_++] : 0; }
    uint32_t u32() {
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) v |= static_cast<uint32_t>(u8()) << (8 * k);
        return v;
    }
    std::vector<uint8_t> rest() const {
        return i_ < n_ ? std::vector<uint8_t>(p_ + i_, p_ + n_) : std::vector<uint8_t>();
    }

private:
    const uint8_t* p_;
    std::size_t n_, i_ = 0;
};

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

int32_t asInt(uint32_t v) {
    int32_t r;
    std::memcpy(&r, &v, sizeof r);
    return r;
}

// A popup value: mostly one of its n choices, else a value no host popup produces.
int32_t popupValue(uint8_t b, int n) {
    if (b < 0xE0) return 1 + b % n;
    const int32_t odd[] = {0, n + 1, -1, INT32_MIN, INT32_MAX, 7, 256, 2 * n};
    return odd[(b - 0xE0) % 8];
}

// `shapeFactor` is the hexagon's sqrt(3)/2 or 1: the pixel radius the effect computes.
int32_t radiusValue(const FuzzCase& c, int32_t num, uint32_t den, double shapeFactor) {
    const uint32_t r = c.radiusRaw;
    const bool factor = num > 0 && den != 0;
    // The raw value of kMaxPixelRadius pixels at this resolution (shape aside).
    const int64_t maxRaw = static_cast<int64_t>(kMaxPixelRadius) * 65536 * (factor ? den : 1) / (factor ? num : 1);
    int64_t v;
    switch (c.radiusMode % 8) {
        case 0: v = r % (16 * 65536 + 1); break;
        case 1: v = static_cast<int64_t>(r % 17) * 65536; break;  // whole pixels
        case 2: v = r % (4 * 65536 + 1); break;
        case 3:
        case 4: v = r % (64 * 65536 + 1); break;
        case 5: v = r % (maxRaw + 1); break;
        case 6: {
            const int32_t odd[] = {-1, INT32_MIN, -65536, kRadiusMax + 1, INT32_MAX, kRadiusMax,
                                   -static_cast<int32_t>(r >> 1) - 1,
                                   static_cast<int32_t>(kRadiusMax + 1 + r % (INT32_MAX - kRadiusMax))};
            v = odd[(r >> 24) % 8];
            break;
        }
        default: v = asInt(r); break;
    }
    if (v < 0 || v > kRadiusMax || !factor) return static_cast<int32_t>(v);
    // At most kMaxPixelRadius at this resolution, unless the effect will certainly refuse the
    // radius (a pixel beyond the top leaves room for its single-precision arithmetic).
    const double pixels = static_cast<double>(v) * num / (static_cast<double>(den) * 65536.0);
    if (pixels > kMaxPixelRadius && pixels * shapeFactor <= kRadiusMax / 65536.0 + 1.0) v %= maxRaw + 1;
    return static_cast<int32_t>(v);
}

// The downsample factor: small ones mostly, else any the record holds.
void downsampleOf(const FuzzCase& c, RenderOptions& o) {
    const uint8_t b = c.downsample;
    if (b < 0x80) {
        o.downsampleNum = 1 + (b & 3);
        o.downsampleDen = 1u + (b >> 2) % 8;
        return;
    }
    const int32_t nums[] = {0, 1, -1, 2, 27, 1000, INT32_MIN, INT32_MAX};
    const uint32_t dens[] = {0, 1, 2, 3, 1000, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
    const int32_t rawNum = asInt(c.downsampleNumRaw);
    const uint32_t rawDen = c.downsampleDenRaw;
    switch ((b >> 2) & 3) {
        case 0: o.downsampleNum = rawNum; o.downsampleDen = rawDen; break;
        case 1: o.downsampleNum = rawNum; o.downsampleDen = 1u + rawDen % 8; break;
        case 2: o.downsampleNum = 1 + static_cast<int32_t>(c.downsampleNumRaw % 4); o.downsampleDen = rawDen; break;
        default: o.downsampleNum = nums[c.downsampleNumRaw % 8]; o.downsampleDen = dens[rawDen % 8]; break;
    }
}

int32_t gainValue(const FuzzCase& c) {
    const uint32_t r = c.gainRaw;
    switch (c.gainMode % 4) {
        case 0:
        case 1: return static_cast<int32_t>(r % 3276801);
        case 2: {
            // Edges of the curves and of the accuracy choice: 2^-10, 1/16, 1, 5.5 and just below it,
            // a value off the 1/256 grid, the top of the range.
            const int32_t special[] = {0, 1, 63, 64, 4096, 65535, 65536, 65537, 163840, 150732, 360192, 360448, 3276800};
            return special[r % 13];
        }
        default: return asInt(r);
    }
}

// Samples from the pixel bytes, repeated over the frame: mostly plain values up to white, else
// the values a host can hand over but no camera makes.
class SampleSource {
public:
    explicit SampleSource(const std::vector<uint8_t>& bytes) : b_(bytes) {}
    uint8_t next() { return b_.empty() ? 0 : b_[k_++ % b_.size()]; }

    uint16_t sample16() {
        const uint8_t c = next();
        if (c < 0xE0) return static_cast<uint16_t>((c * 32768 + 0x6F) / 0xDF);  // 0 .. 32768 (white)
        switch ((c - 0xE0) % 12) {
            case 0: return 32768;
            case 1: return 32767;
            case 2: return 32769;  // over white
            case 3: return 65535;
            case 4: return 40000;
            case 5: return 49152;
            case 6: return 1;
            case 7: return 65534;
            default: {
                const uint16_t lo = next();
                return static_cast<uint16_t>(lo | next() << 8);
            }
        }
    }

    float sampleFloat() {
        const uint8_t c = next();
        if (c < 0xC0) return static_cast<float>(c) / 191.0f;  // 0 .. 1
        static const uint32_t bits[] = {
            0x7FC00000u, 0xFFC00000u, 0x7F800001u,  // quiet NaN, negative NaN, signalling NaN
            0x7F800000u, 0xFF800000u,               // +Inf, -Inf
            0x00000001u, 0x007FFFFFu, 0x80000001u,  // denormals: smallest, largest, negative
            0x80000000u, 0x00800000u,               // -0, smallest normal
            0x7F7FFFFFu, 0xFF7FFFFFu,               // +-FLT_MAX
        };
        const int k = (c - 0xC0) % 22;
        if (k < 12) {
            float f;
            std::memcpy(&f, &bits[k], sizeof f);
            return f;
        }
        const float plain[] = {1.0000001f, 2.0f, 10.0f, 65504.0f, 1e30f, -1.0f, -0.5f, 16777217.0f, 1e-30f};
        if (k < 21) return plain[k - 12];
        uint32_t raw = 0;
        for (int i = 0; i < 4; ++i) raw |= static_cast<uint32_t>(next()) << (8 * i);
        float f;
        std::memcpy(&f, &raw, sizeof f);
        return f;
    }

private:
    const std::vector<uint8_t>& b_;
    std::size_t k_ = 0;
};

Image makeImage(const FuzzCase& c, int w, int h, int depth) {
    Image im(w, h, depth);
    SampleSource src(c.pixels);
    const std::size_t n = static_cast<std::size_t>(w) * h * 4;
    if (depth == 8) {
        for (std::size_t i = 0; i < n; ++i) im.data[i] = src.next();
    } else if (depth == 16) {
        for (std::size_t i = 0; i < n; ++i) {
            const uint16_t v = src.sample16();
            std::memcpy(&im.data[2 * i], &v, 2);
        }
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            const float v = src.sampleFloat();
            std::memcpy(&im.data[4 * i], &v, 4);
        }
    }
    return im;
}

// Depth the effect takes from a reported format (0: it refuses the format).
int claimedDepth(bool premiere, bool smart, int32_t format, int depth) {
    if (premiere) {
        switch (format) {
            case PrPixelFormat_BGRA_4444_32f: return 32;
            case PrPixelFormat_BGRA_4444_16u: return 16;
            case PrPixelFormat_BGRA_4444_8u: return 8;
            default: return 0;
        }
    }
    if (!smart) return depth;  // the plain render goes by the world's deep flag
    return format == PF_PixelFormat_ARGB128 ? 32 : format == PF_PixelFormat_ARGB64 ? 16 : 8;
}

void addFault(uint8_t b, uint8_t arg, Faults& f, RenderOptions& o) {
    if (b < 0x90) return;
    switch ((b - 0x90) % 14) {
        case 0: f.refuseSuites.push_back("PF Handle Suite"); break;
        case 1: f.refuseSuites.push_back("PF World Suite"); break;
        case 2: f.refuseSuites.push_back("PF Pixel Format Suite"); break;
        case 3: f.refuseSuites.push_back("PF AE App Suite"); break;
        case 4: f.nullHandle = true; break;
        case 5: f.nullLock = true; break;
        case 6: f.failCheckoutParam = (arg >> 2) % 8; break;  // 7 names no parameter
        case 7: f.failCheckoutLayer = true; break;
        case 8: f.failCheckoutLayerPixels = true; break;
        case 9: f.failCheckoutOutput = true; break;
        case 10: f.failCheckin = true; break;
        case 11: f.failCopy = true; break;
        case 12: o.nullInputData = true; break;
        default: o.nullOutputData = true; break;
    }
}

// What a failing callback returns. Never 0: a host that reports success for a call it did not
// carry out (a parameter it did not check out, one it did not add) breaks its own contract.
PF_Err faultError(uint8_t arg) {
    const PF_Err errors[] = {PF_Err_BAD_CALLBACK_PARAM, PF_Err_OUT_OF_MEMORY, PF_Err_INVALID_INDEX,
                             PF_Err_INVALID_CALLBACK};
    return errors[arg & 3];
}

Faults setupFaults(const FuzzCase& c) {
    Faults f;
    f.error = faultError(c.faultArg);
    if (c.setupFault < 0xC0) return f;
    const int k = (c.setupFault - 0xC0) % 8;
    if (k == 0)
        f.refuseSuites.push_back("PF Pixel Format Suite");
    else if (k == 1)
        f.refuseSuites.push_back("PF AE App Suite");
    else
        f.failAddParam = k - 1;
    return f;
}

// The codes an entry may return: none, out of memory, a missing suite, the effect's refusal of a
// world or a value, or what the host's failing callback returned. An unexpected exception
// (PF_Err_INTERNAL_STRUCT_DAMAGED) is a fault of the effect, not an answer.
bool allowedError(PF_Err err, const Faults& f) {
    return err == PF_Err_NONE || err == PF_Err_OUT_OF_MEMORY || err == A_Err_MISSING_SUITE ||
           err == PF_Err_BAD_CALLBACK_PARAM || err == f.error;
}

std::string describe(const FuzzCase& c, const ParamValues& v, const RenderOptions& o, int w, int h, int depth) {
    std::ostringstream s;
    s << ((c.flags & 1) ? "Premiere" : "AfterEffects") << ' ' << (o.path == RenderPath::Smart ? "smart" : "plain")
      << ' ' << w << 'x' << h << 'x' << depth << " format 0x" << std::hex << o.pixelFormat << std::dec << " pads "
      << o.inRowPad << '/' << o.outRowPad << " rowbytes " << o.inRowBytesOverride << " out delta "
      << o.outWidthDelta << '/' << o.outHeightDelta << " downsample " << o.downsampleNum << '/' << o.downsampleDen
      << " solid " << o.solid << " bottom-up " << o.bottomUp << " null data " << o.nullInputData << '/'
      << o.nullOutputData << " | radius " << v.radius << " gainType " << v.gainType << " gain " << v.gain
      << " edge " << v.edge << " shape " << v.shape << " accuracy " << v.accuracy << " | faults " << int(c.fault[0])
      << '/' << int(c.fault[1]) << '/' << int(c.faultArg) << " setup " << int(c.setupFault);
    return s.str();
}

}  // namespace

FuzzCase decode(const uint8_t* data, std::size_t size) {
    Reader r(data, size);
    FuzzCase c;
    c.flags = r.u8();
    c.depth = r.u8();
    c.format = r.u8();
    c.width = r.u8();
    c.height = r.u8();
    c.inRowPad = r.u8();
    c.outRowPad = r.u8();
    c.rowBytesMode = r.u8();
    c.rowBytesRaw = r.u32();
    c.outDelta = r.u8();
    c.downsample = r.u8();
    c.radiusMode = r.u8();
    c.radiusRaw = r.u32();
    c.gainMode = r.u8();
    c.gainRaw = r.u32();
    for (uint8_t& p : c.popup) p = r.u8();
    c.fault[0] = r.u8();
    c.fault[1] = r.u8();
    c.faultArg = r.u8();
    c.setupFault = r.u8();
    if (c.downsample >= 0x80) {
        c.downsampleNumRaw = r.u32();
        c.downsampleDenRaw = r.u32();
    }
    c.pixels = r.rest();
    return c;
}

std::vector<uint8_t> encode(const FuzzCase& c) {
    std::vector<uint8_t> out = {c.flags, c.depth, c.format, c.width, c.height, c.inRowPad, c.outRowPad, c.rowBytesMode};
    put32(out, c.rowBytesRaw);
    out.push_back(c.outDelta);
    out.push_back(c.downsample);
    out.push_back(c.radiusMode);
    put32(out, c.radiusRaw);
    out.push_back(c.gainMode);
    put32(out, c.gainRaw);
    for (uint8_t p : c.popup) out.push_back(p);
    out.push_back(c.fault[0]);
    out.push_back(c.fault[1]);
    out.push_back(c.faultArg);
    out.push_back(c.setupFault);
    if (c.downsample >= 0x80) {
        put32(out, c.downsampleNumRaw);
        put32(out, c.downsampleDenRaw);
    }
    out.insert(out.end(), c.pixels.begin(), c.pixels.end());
    return out;
}

std::string runCase(const FuzzCase& c, int32_t* err) {
    const bool premiere = (c.flags & 1) != 0;
    Host host(&EntryPointFunc, HostConfig{premiere ? App::Premiere : App::AfterEffects,
                                          (c.flags & 4) != 0 ? "ja_JP" : "en_US"});
    const Faults setup = setupFaults(c);
    const PF_Err setupErr = host.setUp(setup);
    if (err != nullptr) *err = setupErr;
    if (!allowedError(setupErr, setup)) return "setup returned " + std::to_string(setupErr);
    if (setupErr == A_Err_MISSING_SUITE && !host.lastDisplayError()) return "setup: missing suite not reported";
    if (!host.ledger().balanced()) return "setup: ledger unbalanced: " + host.ledger().misuseNote;
    if (setupErr != PF_Err_NONE) return "";
    const int32_t idle = nowIdleThreads.load();

    const int depth = c.depth % 3 == 0 ? 8 : c.depth % 3 == 1 ? 16 : 32;
    const auto side = [](uint8_t b) { return b >= 0xF0 ? 0 : b % 64 + 1; };
    const int w = side(c.width), h = side(c.height);
    RenderOptions o;
    o.path = (c.flags & 2) != 0 ? RenderPath::Smart : RenderPath::Plain;
    o.solid = (c.flags & 8) != 0;
    o.bottomUp = (c.flags & 16) != 0;
    downsampleOf(c, o);
    if (c.format >= 128) {
        const int32_t formats[] = {PF_PixelFormat_ARGB32,       PF_PixelFormat_ARGB64,       PF_PixelFormat_ARGB128,
                                   PrPixelFormat_BGRA_4444_8u,  PrPixelFormat_BGRA_4444_16u, PrPixelFormat_BGRA_4444_32f,
                                   PF_PixelFormat_INVALID,      PrPixelFormat_VUYA_4444_8u,  PrPixelFormat_ARGB_4444_16u,
                                   PrPixelFormat_BGRA_4444_32f_Linear};
        o.pixelFormat = formats[c.format % 10];
    }
    o.inRowPad = c.inRowPad;
    o.outRowPad = c.outRowPad;
    // A format of wider pixels than the world's entitles the effect to write into the row
    // padding, which the host guards; without padding the effect must refuse the world instead.
    const bool smart = o.path == RenderPath::Smart && !premiere;
    const int32_t format = o.pixelFormat != 0 ? o.pixelFormat : ohost::pixelFormatFor(host.config().app, depth);
    if (claimedDepth(premiere, smart, format, depth) > depth) o.outRowPad = 0;
    const int deltas[] = {0, -1, 1, -2, 2, 3};
    o.outWidthDelta = deltas[(c.outDelta & 15) % 6];
    o.outHeightDelta = deltas[(c.outDelta >> 4) % 6];

    // Row-bytes overrides the memory behind them bears out: no larger than the real stride, of
    // either sign (a sign that does not match the buffer's orientation must be refused). A frame
    // of one row is read only at row 0, so there any value is fair where the pixels are no wider
    // than the world's.
    if (c.rowBytesMode >= 160) {
        // (At least 1: a world without columns or padding has rows of no bytes.)
        const int64_t real = std::max<int64_t>(static_cast<int64_t>(w) * depth / 2 + c.inRowPad, 1);
        const bool flip = (c.rowBytesMode & 1) != 0;
        const int sign = (premiere && o.bottomUp) != flip ? -1 : 1;
        if (h == 1 && claimedDepth(premiere, smart, format, depth) <= depth && (c.rowBytesMode & 2) != 0) {
            const int32_t extreme[] = {INT32_MIN, INT32_MIN + 1, INT32_MAX, -1, 1 << 30, -(1 << 30)};
            o.inRowBytesOverride = (c.rowBytesMode & 4) != 0 ? extreme[c.rowBytesRaw % 6] : asInt(c.rowBytesRaw);
        } else {
            o.inRowBytesOverride = static_cast<int32_t>(sign * (1 + static_cast<int64_t>(c.rowBytesRaw % real)));
        }
    }

    Faults& f = o.faults;
    f.error = faultError(c.faultArg);
    addFault(c.fault[0], c.faultArg, f, o);
    addFault(c.fault[1], c.faultArg, f, o);

    ParamValues v;
    v.gainType = popupValue(c.popup[0], 4);
    v.gain = gainValue(c);
    v.edge = popupValue(c.popup[1], 6);
    v.shape = popupValue(c.popup[2], 4);
    v.accuracy = popupValue(c.popup[3], 3);
    v.radius = radiusValue(c, o.downsampleNum, o.downsampleDen, v.shape == 1 ? 0.8660254037844386 : 1.0);

    const Image in = makeImage(c, w, h, depth);
    const RenderResult r = host.render(in, v, o);
    if (err != nullptr) *err = r.err;

    std::string broke;
    if (!allowedError(r.err, f))
        broke = "returned " + std::to_string(r.err);
    else if (r.err == A_Err_MISSING_SUITE && !r.displayError)
        broke = "missing suite not reported";
    else if (!r.guardsIntact)
        broke = "guard byte written";
    else if (!r.inputUntouched)
        broke = "input written";
    else if (!host.ledger().balanced())
        broke = "ledger unbalanced: " + host.ledger().misuseNote;
    else if (!fxtest::allSlotsFree())
        broke = "render slot kept";
    else if (nowIdleThreads.load() != idle)
        broke = "worker threads kept: " + std::to_string(nowIdleThreads.load()) + " idle, " + std::to_string(idle) +
                " before";
    if (broke.empty()) return "";
    return broke + " (err " + std::to_string(r.err) + "; " + describe(c, v, o, w, h, depth) + ")";
}

}  // namespace orvfuzz

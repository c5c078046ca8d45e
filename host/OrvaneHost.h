#pragma once
// Our own host: loads an effect module the way After Effects or Premiere Pro does and renders
// frames through its entry point, following the host's side of the contract (what it owns, what
// it frees, which command comes when). The tests, the command line and the benchmarks all drive
// the effect through it.
//
// Checks (HostConfig::checks, on by default): the host renders into worlds of its own, with
// guard bytes around and between the rows, a copy of the input that is compared with a snapshot
// afterwards and an output filled with a pattern, and copies the output out; RenderResult says
// what the checks found. That is what the tests want and pure cost for a user. Off (the command
// line): no guard, no copy, no comparison, no pattern; the input world is laid over the caller's
// pixels, which must stay alive and unchanged until render() returns, and the output world's
// memory is handed to the caller afterwards: render(ImageView) moves out a PixelBuffer that was
// never cleared (the effect writes every pixel of a successful render), render(Image) a
// std::vector (zero-filled by the vector itself). The options that shape the host's own worlds
// (row pads, sparse worlds, bottom-up buffers) need checks on; without them a render is refused
// (PF_Err_BAD_CALLBACK_PARAM).
//
// Thread safety: after setUp(), render() may be called from any number of threads at once
// (multi-frame rendering); each call builds its own records and worlds.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/PixelBuffer.h"
#include "hostapi/AE_Effect.h"

namespace ohost {

enum class App { AfterEffects, Premiere };
enum class RenderPath { Plain, Smart };

// A frame in the host's pixel layout: A, R, G, B (After Effects) or B, G, R, A (Premiere Pro),
// rows top-down and tightly packed. 16-bit white is 32768, float white 1.0.
struct Image {
    int width = 0;
    int height = 0;
    int depth = 8;              // bits per channel: 8, 16 or 32 (float)
    std::vector<uint8_t> data;  // height * rowBytes()

    Image() = default;
    Image(int w, int h, int d);  // zero-filled
    std::size_t bytesPerPixel() const { return static_cast<std::size_t>(depth / 8) * 4; }
    std::size_t rowBytes() const { return bytesPerPixel() * static_cast<std::size_t>(width); }
    uint8_t* row(int y) { return data.data() + rowBytes() * static_cast<std::size_t>(y); }
    const uint8_t* row(int y) const { return data.data() + rowBytes() * static_cast<std::size_t>(y); }
};

// Where a caller's frame lies: host layout (as Image), rows top-down, `rowBytes` apart (at least
// the width's pixels). The host only reads it.
struct ImageView {
    const uint8_t* data = nullptr;  // null only for a frame without pixels
    int width = 0;
    int height = 0;
    int depth = 8;
    std::size_t rowBytes = 0;
};

inline ImageView viewOf(const Image& image) {
    return ImageView{image.data.data(), image.width, image.height, image.depth, image.rowBytes()};
}

// An output world's pixels as render(ImageView) hands them over: host layout, top-down, tightly
// packed. With checks off this is the world's own memory; after a failed render its contents
// mean nothing.
struct OutputImage {
    int width = 0;
    int height = 0;
    int depth = 8;
    PixelBuffer data;  // height * rowBytes()
    std::size_t bytesPerPixel() const { return static_cast<std::size_t>(depth / 8) * 4; }
    std::size_t rowBytes() const { return bytesPerPixel() * static_cast<std::size_t>(width); }
    const uint8_t* row(int y) const { return data.data() + rowBytes() * static_cast<std::size_t>(y); }
};

inline ImageView viewOf(const OutputImage& image) {
    return ImageView{image.data.data(), image.width, image.height, image.depth, image.rowBytes()};
}

// The parameters' raw values as the host keeps them: sliders in 16.16 fixed point, popups as
// 1-based choice numbers. The defaults are the declared ones.
struct ParamValues {
    int32_t radius = 0;        // "Radius", 16.16
    int32_t gainType = 1;      // "Gain Type" popup
    int32_t gain = 163840;     // "Gain", 16.16 (2.5)
    int32_t edge = 1;          // "Edge" popup
    int32_t shape = 1;         // "Shape" popup
    int32_t accuracy = 1;      // "Accuracy" popup
};

// One parameter as add_param declared it, copied by the host (strings are the bytes handed
// over: Shift-JIS for the Japanese labels).
struct DeclaredParam {
    PF_ParamDef def{};         // the definition as passed, pointers cleared
    std::string name;          // label bytes
    std::string choices;       // popup choice string bytes, empty for sliders
};

// Failures a test can make the host produce. Default: none.
struct Faults {
    std::vector<std::string> refuseSuites;  // AcquireSuite of these names fails (kSPSuiteNotFoundError)
    bool nullHandle = false;                // host_new_handle returns null
    bool nullLock = false;                  // host_lock_handle returns null
    int failCheckoutParam = 0;              // checkout_param of this index (1..6) fails; 0: none
    bool failCheckoutLayer = false;         // pre-render checkout_layer fails
    bool failCheckoutLayerPixels = false;   // smart-render checkout_layer_pixels fails
    bool failCheckoutOutput = false;        // smart-render checkout_output fails
    bool failCheckin = false;               // checkin_layer_pixels fails
    int failAddParam = 0;                   // add_param of the n-th parameter (1..6) fails; 0: none
    bool failCopy = false;                  // the copy callback fails
    PF_Err error = PF_Err_BAD_CALLBACK_PARAM;  // what a failing callback returns
};

struct RenderOptions {
    RenderPath path = RenderPath::Smart;
    bool solid = false;             // the host reports the input layer as solid (smart path)
    int32_t downsampleNum = 1;      // downsample factor num/den on both axes, handed over as it is
    uint32_t downsampleDen = 1;     //   (any value the record holds); the input image is already
                                    //   at that resolution
    bool bottomUp = false;          // Premiere Pro: bottom-up buffers (negative row bytes)
    int32_t pixelFormat = 0;        // 0: the format of the image's depth for this host; else the
                                    //   code the format queries report
    int inRowPad = 0;               // extra bytes after every input row
    int outRowPad = 0;              // extra bytes after every output row
    int outWidthDelta = 0;          // output world this much wider / taller than the effect asked
    int outHeightDelta = 0;         //   (negative: smaller)
    int32_t inRowBytesOverride = 0; // non-zero: report this as the input's row bytes
    bool nullInputData = false;     // the input world's data pointer is null
    bool nullOutputData = false;    // the output world's data pointer is null
    bool sparseWorlds = false;      // both worlds in sparse mappings (see HostWorld): rows may be
                                    //   gigabytes apart through the row pads at little cost
    Faults faults;
};

struct RenderResult {
    PF_Err err = 0;
    Image output;                   // the output world, top-down, host layout (render(Image))
    int originX = 0;                // where input pixel (0, 0) lands in the output
    int originY = 0;
    // What the checks found; with checks off nothing is examined and these stay true.
    bool guardsIntact = true;       // no byte around or between the output rows was written
    bool inputUntouched = true;     // the input world is as the host handed it over
    bool outputUntouched = true;    // the output world still holds the host's fill pattern
    bool outputSolid = false;       // smart pre-render declared the output solid
    bool returnsExtraPixels = false;// smart pre-render set PF_RenderOutputFlag_RETURNS_EXTRA_PIXELS
    PF_LRect resultRect{};          // smart pre-render's rectangles
    PF_LRect maxResultRect{};
    std::string message;            // return_msg
    bool displayError = false;      // PF_OutFlag_DISPLAY_ERROR_MESSAGE was set
    double entrySeconds = 0;        // time spent inside the effect's entry point (its commands)
};

// What render(ImageView) returns: the result without its pixels (result.output stays empty) and
// the output world's pixels.
struct RenderedFrame {
    RenderResult result;
    OutputImage output;
};

// What the effect took from the host and gave back, counted over the host's life.
struct Ledger {
    long suitesAcquired = 0, suitesReleased = 0;
    long handlesCreated = 0, handlesDisposed = 0;
    long handleLocks = 0, handleUnlocks = 0;
    long paramCheckouts = 0, paramCheckins = 0;
    long layerCheckouts = 0, layerCheckins = 0;  // smart-render pixel check-outs of layer 0
    long copies = 0;                             // calls of the copy callback
    long misuse = 0;          // broken host rules: release without acquire, use after dispose, ...
    std::string misuseNote;   // the first of them
    bool balanced() const {
        return suitesAcquired == suitesReleased && handlesCreated == handlesDisposed &&
               handleLocks == handleUnlocks && paramCheckouts == paramCheckins && misuse == 0;
    }
};

// The loaded effect module: dlopen / dlsym("EntryPointFunc"), dlclose on destruction.
class Module {
public:
    // Null with *error set when the file cannot be loaded or has no entry point.
    static std::unique_ptr<Module> load(const std::string& path, std::string* error);
    ~Module();
    PF_FilterProc entry() const { return entry_; }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

private:
    Module() = default;
    void* handle_ = nullptr;
    PF_FilterProc entry_ = nullptr;
};

// Where the build puts the effect module (next to the executables).
std::string defaultModulePath();

struct HostConfig {
    App app = App::AfterEffects;
    std::string language = "en_US";  // what the AE App Suite's language query writes (its first
                                     //   5 characters: the caller's buffer holds 6 bytes)
    bool checks = true;              // the host's checks of the worlds (see the top of this file)
};

class Host {
public:
    explicit Host(PF_FilterProc entry, HostConfig config = {});
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Global setup, then parameter setup, as when the effect is applied; the first error.
    PF_Err setUp(const Faults& faults = {});
    PF_Err globalSetup(const Faults& faults = {});
    PF_Err paramsSetup(const Faults& faults = {});

    // What global and parameter setup reported.
    uint32_t myVersion() const;
    int32_t outFlags() const;
    int32_t outFlags2() const;
    int32_t numParams() const;
    const std::vector<int32_t>& supportedPixelFormats() const;  // Premiere Pro's list, in order
    const std::vector<DeclaredParam>& params() const;           // in declaration order
    // The last command's return_msg and display flag (setup commands).
    const std::string& lastMessage() const;
    bool lastDisplayError() const;

    // PF_Cmd_ABOUT; the text written into return_msg.
    std::string about(PF_Err* err = nullptr);

    // One frame, through frame setup + render (plain) or smart pre-render + smart render + the
    // delete function (smart). Sizes the output from what the effect reported.
    RenderResult render(const Image& input, const ParamValues& values, const RenderOptions& options = {});
    // The same from a frame the caller keeps; the output's memory is moved out to the caller.
    RenderedFrame render(const ImageView& input, const ParamValues& values, const RenderOptions& options = {});

    // Any command with empty records, for commands the effect must ignore.
    PF_Err sendPlainCommand(PF_Cmd cmd);

    Ledger ledger() const;
    const HostConfig& config() const;

    struct State;  // the host's private state (records, suites, counters)

private:
    std::unique_ptr<State> s_;
};

// Pixel-format code of a depth for a host (Premiere Pro's BGRA formats, After Effects' ARGB).
int32_t pixelFormatFor(App app, int depth);

}  // namespace ohost

#pragma once
// Between the files' layouts (grey, grey + alpha, RGB, RGBA) and the host's four channels: A, R,
// G, B for After Effects, B, G, R, A for Premiere Pro. Grey is replicated into R, G and B, and a
// file without alpha is opaque. Both hosts put 16-bit white at 32768, so 16-bit samples are
// rescaled from and back to the files' 65535; 8-bit and float samples keep their values.
#include <cstddef>
#include <cstdint>

#include "cli/ImageFile.h"
#include "host/OrvaneHost.h"

namespace ocli {

// round(v × 32768 / 65535): 0 and 65535 map to 0 and 32768 exactly.
uint16_t fileToHost16(uint16_t v);
// round(v × 65535 / 32768), values above the host's white saturating at 65535.
uint16_t hostToFile16(uint16_t v);

// What a result takes over from the file it was rendered from.
struct FileTraits {
    int channels = 4;  // the file's layout
    Metadata metadata;
    // Whether the render may make an opaque picture transparent (an expanded or unfilled edge).
    // When it cannot, a layout without alpha drops the result's: the blur leaves it a little
    // short of full in places (the regular hexagon's edge rows), not transparent.
    bool addsTransparency = false;
};

// Only an edge that leaves the picture's border open (expand, none) lets transparency into an
// opaque picture; `edge` is the popup value the blur runs with (effectiveEdge).
bool addsTransparency(int32_t edge);
// The result's channels for a file of `fileChannels`: its layout, with alpha added to one
// without where the render adds transparency.
int resultChannels(int fileChannels, bool addsTransparency);

// The rows of an image, in a file's layout (channels 1 to 4) or the host's (channels 4).
struct PixelRows {
    uint8_t* data = nullptr;
    int width = 0;
    int depth = 8;
    int channels = 4;
    std::size_t rowBytes() const {
        return static_cast<std::size_t>(depth / 8) * static_cast<std::size_t>(channels) * static_cast<std::size_t>(width);
    }
};

// Rows [y0, y1) of a file's image into the host's layout. With four channels both may be the
// same memory (each pixel is read whole before it is written).
void fileRowsToHost(PixelRows file, PixelRows host, ohost::App app, int y0, int y1);
// Rows [y0, y1) of the host's image into the file's layout (same memory allowed as above); a
// layout without alpha drops the host's.
void hostRowsToFile(PixelRows host, PixelRows file, ohost::App app, int y0, int y1);

// A frame in the host's layout held in memory the command line passes on: the decoded file's
// pixels become the host's input world, the host's output world becomes the file written.
using HostFrame = ohost::OutputImage;

// The whole frame, over the rows above, split into row bands on `threads` threads (the calling
// thread takes one). Both take their image by value: pass it with std::move and a frame whose
// layout has four channels is converted where it is, with no new memory. toHostImage hands the
// file's layout and metadata to *traits; toFileImage gives the result that layout, with an alpha
// channel added to a layout without one where the render adds transparency
// (traits.addsTransparency), and the metadata, its origin moved by the output's (where the
// input's pixel (0, 0) landed). A result of fewer channels is written into `spare` (the input
// frame's memory, free once the render is done) when it holds enough, else into new memory.
HostFrame toHostImage(FileImage file, ohost::App app, FileTraits* traits = nullptr, int threads = 1);
FileImage toFileImage(HostFrame image, ohost::App app, FileTraits traits = FileTraits{}, int originX = 0,
                      int originY = 0, int threads = 1, ohost::PixelBuffer spare = {});

}  // namespace ocli

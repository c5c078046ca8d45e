#pragma once
// Between the files' RGBA and the host's pixel layout: A, R, G, B for After Effects, B, G, R, A
// for Premiere Pro. Both hosts put 16-bit white at 32768, so 16-bit samples are rescaled from and
// back to the files' 65535; 8-bit and float samples keep their values.
#include <cstdint>

#include "cli/ImageFile.h"
#include "host/OrvaneHost.h"

namespace ocli {

// round(v × 32768 / 65535): 0 and 65535 map to 0 and 32768 exactly.
uint16_t fileToHost16(uint16_t v);
// round(v × 65535 / 32768), values above the host's white saturating at 65535.
uint16_t hostToFile16(uint16_t v);

// Both take their image by value: pass it with std::move and no pixel memory is allocated.
ohost::Image toHostImage(FileImage file, ohost::App app);
FileImage toFileImage(ohost::Image image, ohost::App app);

}  // namespace ocli

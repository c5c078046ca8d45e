#pragma once
// All suites in one include: handles, worlds, the application and pixel formats.
#include "AE_EffectCBSuites.h"
#include "AE_EffectPixelFormat.h"

// The curve math built for x86-64-v4; CMakeLists.txt gives this unit -march=x86-64-v4.
#include <cmath>

#include "Korvex/pixel/CurveMath.h"
#include "tests/Korvex/pixel/CurveMathLevels.h"

KVX_CURVE_MATH_LEVEL(curveMathX86_64_v4, "x86-64-v4")

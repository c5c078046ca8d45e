// The curve math built for x86-64; CMakeLists.txt gives this unit -march=x86-64.
#include <cmath>

#include "Korvex/pixel/CurveMath.h"
#include "tests/Korvex/pixel/CurveMathLevels.h"

KVX_CURVE_MATH_LEVEL(curveMathX86_64, "x86-64")

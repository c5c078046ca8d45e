#pragma once
// Assertions that stay on in every build type: a broken precondition inside a host must stop
// loudly with the place it broke, never run on with corrupt state.
#include <cstdio>
#include <cstdlib>

namespace kvx {
[[noreturn]] inline void assertFail(const char* expr, const char* func, const char* file, int line) {
    std::fprintf(stderr, "Assertion failed: (%s), function %s, file %s, line %d.\n", expr, func, file, line);
    std::fflush(stderr);
    std::abort();
}
}  // namespace kvx

#define KVX_ASSERT(expr) \
    ((expr) ? static_cast<void>(0) : ::kvx::assertFail(#expr, __func__, __FILE__, __LINE__))

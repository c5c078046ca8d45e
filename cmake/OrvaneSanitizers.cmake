# Sanitizer builds for the hardening stages of CI (scripts/ci-asan.sh, scripts/ci-tsan.sh).
#   -DORVANE_SANITIZE=address   AddressSanitizer + UndefinedBehaviorSanitizer (with float-cast-overflow)
#   -DORVANE_SANITIZE=thread    ThreadSanitizer (build with Clang and its OpenMP runtime)
# Every target of the build gets the flags, and the compile definition ORVANE_SANITIZED, so a test
# can tell that allocations go through the sanitizer's allocator (which reports an impossible size
# and exits instead of throwing std::bad_alloc).
set(ORVANE_SANITIZE "" CACHE STRING "Sanitizer build: address, thread, or empty for none")
set_property(CACHE ORVANE_SANITIZE PROPERTY STRINGS "" address thread)

if(ORVANE_SANITIZE STREQUAL "")
  return()
elseif(ORVANE_SANITIZE STREQUAL "address")
  # GCC keeps float-cast-overflow recoverable unless every check is made fatal.
  set(_orvane_san -fsanitize=address,undefined,float-cast-overflow)
  add_compile_options(${_orvane_san} -fno-sanitize-recover=all)
elseif(ORVANE_SANITIZE STREQUAL "thread")
  set(_orvane_san -fsanitize=thread)
  add_compile_options(${_orvane_san})
else()
  message(FATAL_ERROR "ORVANE_SANITIZE must be address, thread or empty, not '${ORVANE_SANITIZE}'")
endif()

# Frame pointers and line tables (full debug information adds a quarter to the compile time) keep
# the reports' stacks readable at -O2.
add_compile_options(-fno-omit-frame-pointer -g1)
add_link_options(${_orvane_san})
add_compile_definitions(ORVANE_SANITIZED=1)
message(STATUS "Sanitizer build: ${ORVANE_SANITIZE}")

#pragma once
// What the JPEG reader and writer share: libjpeg's errors, which end a call by a long jump back
// to the codec's set-up point with the message kept.
#include <csetjmp>
#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include <string>

namespace ocli::codec::jpeg {

struct Errors {
    jpeg_error_mgr pub{};
    std::jmp_buf jump{};
    std::string message;
};

// Errors, and on the reading side every warning but those about markers' versions: libjpeg's
// warnings are corrupt or missing data it would paper over.
void installErrors(j_common_ptr cinfo, Errors* errors, bool warningsFail);

// Ends the current libjpeg call with `message` (a C string: a jump skips the destructors of
// objects made on the way).
[[noreturn]] void stop(j_common_ptr cinfo, const char* message);

}  // namespace ocli::codec::jpeg

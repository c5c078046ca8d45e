/*
 * Turns libjpeg's failures into a jump back to the codec: installErrors hooks the handlers, which
 * pass the formatted message to stop. The caller must have called setjmp on the jump buffer before
 * libjpeg can fail.
 */
#include "cli/ImageJpeg.h"

#include <jerror.h>

namespace ocli::codec::jpeg {

namespace {

// Valid only while pub stays the first member of Errors.
Errors* errorsOf(j_common_ptr cinfo) { return reinterpret_cast<Errors*>(cinfo->err); }

[[noreturn]] void onError(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX] = "";
    (*cinfo->err->format_message)(cinfo, text);
    stop(cinfo, text);
}

void onWarning(j_common_ptr cinfo, int level) {
    // Level -1 is a warning; the others are traces.
    const int code = cinfo->err->msg_code;
    if (level < 0 && code != JWRN_JFIF_MAJOR && code != JWRN_ADOBE_XFORM) onError(cinfo);
}

void quiet(j_common_ptr, int) {}

}  // namespace

void stop(j_common_ptr cinfo, const char* message) {
    Errors* e = errorsOf(cinfo);
    // The first message wins.
    if (e->message.empty()) e->message = message;
    std::longjmp(e->jump, 1);
}

void installErrors(j_common_ptr cinfo, Errors* errors, bool warningsFail) {
    cinfo->err = jpeg_std_error(&errors->pub);
    errors->pub.error_exit = onError;
    errors->pub.emit_message = warningsFail ? onWarning : quiet;
}

}  // namespace ocli::codec::jpeg

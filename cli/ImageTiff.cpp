#include "cli/ImageTiff.h"

#include <cstdio>
#include <cstring>

#include "cli/ImageCodecs.h"

namespace ocli::codec::tiff {

namespace {

std::string format(const char* fmt, va_list ap) {
    char buf[512];
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    return buf;
}

int onError(TIFF*, void* user, const char*, const char* fmt, va_list ap) {
    auto* m = static_cast<Messages*>(user);
    if (m->first.empty()) m->first = format(fmt, ap);
    return 1;
}

int onWarning(TIFF*, void* user, const char*, const char* fmt, va_list ap) {
    auto* m = static_cast<Messages*>(user);
    if (!m->first.empty()) return 1;
    const std::string text = format(fmt, ap);
    // Before decoding, only a tag the file ends in (or cannot give) means lost data; the others
    // are about tags libtiff does not know or mends. Old LZW writers end strips without the end
    // code; every row is there all the same.
    if (m->decoding ? text.find("not terminated with EOI code") == std::string::npos
                    : text.find("IO error") != std::string::npos)
        m->first = text;
    return 1;
}

}  // namespace

Options::Options(Messages* messages) : o(TIFFOpenOptionsAlloc()) {
    TIFFOpenOptionsSetErrorHandlerExtR(o, onError, messages);
    TIFFOpenOptionsSetWarningHandlerExtR(o, onWarning, messages);
    TIFFOpenOptionsSetMaxSingleMemAlloc(o, static_cast<tmsize_t>(kMaxCodecBuffer));
}

}  // namespace ocli::codec::tiff

/*
 * Collects libtiff's messages and carries a TIFF's profile and descriptive tags between a file and
 * Metadata. Options installs two handlers that write into one Messages, where the first text kept
 * also tells the reader to stop. readMetadata names each entry by its decimal tag number and
 * writeMetadata parses that name back, so both depend on the same three tag lists. The caller sets
 * Messages::decoding between reading the directory and reading pixels, which changes the warnings
 * that count.
 */
#include "cli/ImageTiff.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/ImageCodecs.h"

namespace ocli::codec::tiff {

namespace {

std::string format(const char* fmt, va_list ap) {
    char buf[512];
    // Longer messages are cut to 511 characters plus the terminator.
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    return buf;
}

int onError(TIFF*, void* user, const char*, const char* fmt, va_list ap) {
    auto* m = static_cast<Messages*>(user);
    if (m->first.empty()) m->first = format(fmt, ap);
    // A nonzero result tells libtiff the message is dealt with, so its global handler is not
    // called as well.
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

const uint32_t kTextTags[] = {TIFFTAG_DOCUMENTNAME, TIFFTAG_IMAGEDESCRIPTION, TIFFTAG_MAKE,      TIFFTAG_MODEL,
                              TIFFTAG_PAGENAME,     TIFFTAG_SOFTWARE,         TIFFTAG_DATETIME,  TIFFTAG_ARTIST,
                              TIFFTAG_HOSTCOMPUTER, TIFFTAG_COPYRIGHT};
const uint32_t kFloatTags[] = {TIFFTAG_XRESOLUTION, TIFFTAG_YRESOLUTION};
const uint32_t kShortTags[] = {TIFFTAG_RESOLUTIONUNIT, TIFFTAG_ORIENTATION};

template <class T>
std::string bytesOf(const T& v) {
    // Raw bytes in host order keep the value exact; writeMetadata checks the size before copying
    // them back.
    return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

template <class T>
bool contains(const T& tags, uint32_t tag) {
    for (uint32_t t : tags)
        if (t == tag) return true;
    return false;
}

}  // namespace

void readMetadata(TIFF* t, bool keepProfile, Metadata* m) {
    m->format = FileFormat::Tiff;
    uint32_t size = 0;
    // libtiff keeps ownership of the profile and text it hands out, hence the copies into
    // Metadata.
    void* profile = nullptr;
    if (keepProfile && TIFFGetField(t, TIFFTAG_ICCPROFILE, &size, &profile) && profile)
        m->icc.assign(static_cast<const char*>(profile), size);
    for (uint32_t tag : kTextTags)
        if (char* text = nullptr; TIFFGetField(t, tag, &text) && text) m->entries.push_back({std::to_string(tag), "", text});
    for (uint32_t tag : kFloatTags)
        if (float v = 0; TIFFGetField(t, tag, &v)) m->entries.push_back({std::to_string(tag), "", bytesOf(v)});
    for (uint32_t tag : kShortTags)
        if (uint16_t v = 0; TIFFGetField(t, tag, &v)) m->entries.push_back({std::to_string(tag), "", bytesOf(v)});
}

void writeMetadata(TIFF* t, const Metadata& m) {
    if (!m.icc.empty()) TIFFSetField(t, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(m.icc.size()), m.icc.data());
    // The profile suits any source format, but only entries from a TIFF are named by tag number.
    if (m.format != FileFormat::Tiff) return;
    for (const Metadata::Entry& e : m.entries) {
        // A name that is not a number gives 0, which is in none of the lists, so the entry is
        // skipped.
        const uint32_t tag = static_cast<uint32_t>(std::strtoul(e.name.c_str(), nullptr, 10));
        if (contains(kTextTags, tag)) {
            TIFFSetField(t, tag, e.value.c_str());
        } else if (contains(kFloatTags, tag) && e.value.size() == sizeof(float)) {
            float v;
            std::memcpy(&v, e.value.data(), sizeof v);
            // TIFFSetField is variadic, so a float travels as double and a uint16_t as int.
            TIFFSetField(t, tag, static_cast<double>(v));
        } else if (contains(kShortTags, tag) && e.value.size() == sizeof(uint16_t)) {
            uint16_t v;
            std::memcpy(&v, e.value.data(), sizeof v);
            TIFFSetField(t, tag, static_cast<int>(v));
        }
    }
}

// The handlers hold this pointer, so *messages must outlive the TIFF opened with these options,
// not just the options.
Options::Options(Messages* messages) : o(TIFFOpenOptionsAlloc()) {
    TIFFOpenOptionsSetErrorHandlerExtR(o, onError, messages);
    TIFFOpenOptionsSetWarningHandlerExtR(o, onWarning, messages);
    TIFFOpenOptionsSetMaxSingleMemAlloc(o, static_cast<tmsize_t>(kMaxCodecBuffer));
}

}  // namespace ocli::codec::tiff

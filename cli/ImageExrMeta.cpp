/*
 * Carries OpenEXR header attributes from an input to an output as name, type name and serialized
 * bytes. readMetadata drops the attributes that describe pixel storage and keeps the data window's
 * corner apart; writeMetadata rebuilds the rest in a header made for the new image, then computes
 * the data window from that corner and the new size. Both sides pass the same EXR_VERSION, so
 * values are parsed in the encoding they were written in.
 */
#include <ImfAttribute.h>
#include <ImfBoxAttribute.h>
#include <ImfOpaqueAttribute.h>
#include <ImfStdIO.h>
#include <ImfVersion.h>

#include <cstring>
#include <memory>

#include "cli/ImageExr.h"

namespace ocli::codec::exr {

namespace {

// Written anew for every file: they say how its pixels are stored.
bool structural(const char* name) {
    static const char* const names[] = {"channels", "compression", "dataWindow", "lineOrder", "tiles", "type",
                                        "name", "version", "chunkCount", "maxSamplesPerPixel", "view"};
    for (const char* n : names)
        if (std::strcmp(n, name) == 0) return true;
    return false;
}

}  // namespace

bool readMetadata(const Imf::Header& header, Metadata* m, std::string* error) {
    m->format = FileFormat::Exr;
    m->originX = header.dataWindow().min.x;
    m->originY = header.dataWindow().min.y;
    std::size_t total = 0;
    for (auto i = header.begin(); i != header.end(); ++i) {
        if (structural(i.name())) continue;
        Imf::StdOSStream os;
        // Serializing through the base class handles every type alike, including types the library
        // does not know, which it holds as opaque bytes.
        i.attribute().writeValueTo(os, Imf::EXR_VERSION);
        m->entries.push_back({i.name(), i.attribute().typeName(), os.str()});
        total += m->entries.back().value.size();
    }
    // Counts value bytes only, not names; exactly 16 MB still passes.
    if (total > kMaxMetadataBytes) {
        *error = "OpenEXR: attributes past the " + std::to_string(kMaxMetadataBytes >> 20) + " MB limit";
        return false;
    }
    return true;
}

void writeMetadata(const Metadata& m, int width, int height, Imf::Header* header) {
    // Metadata from another format leaves the header untouched, its data window included.
    if (m.format != FileFormat::Exr) return;
    for (const Metadata::Entry& e : m.entries) {
        // A type without a registered class is kept as raw bytes under its type name, so it
        // survives the round trip.
        std::unique_ptr<Imf::Attribute> a(Imf::Attribute::knownType(e.type.c_str())
                                              ? Imf::Attribute::newAttribute(e.type.c_str())
                                              : new Imf::OpaqueAttribute(e.type.c_str()));
        Imf::StdISStream is;
        is.str(e.value);
        a->readValueFrom(is, static_cast<int>(e.value.size()), Imf::EXR_VERSION);
        // Insert stores a copy, so the attribute can be freed each round. A same-named attribute
        // of the same type, such as the default displayWindow, is replaced; a different type
        // throws.
        header->insert(e.name, *a);
    }
    // The pixels keep their place in the file's pixel space: the data window starts at the
    // origin (moved by any expansion); the display window is the input's.
    header->dataWindow() = Imath::Box2i(Imath::V2i(m.originX, m.originY),
                                        Imath::V2i(m.originX + width - 1, m.originY + height - 1));
}

}  // namespace ocli::codec::exr

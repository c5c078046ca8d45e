// OpenEXR through its C++ API. Reads the data window's R, G, B and A channels (or Y for grey) as
// float whatever their stored type; writes float RGBA.
#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <ImfOutputFile.h>

#include <cstring>
#include <exception>

#include "cli/ImageCodecs.h"

namespace ocli::codec {

namespace {

// Filled by examine and used by both probeExr and readExr. The box keeps the file's own pixel
// coordinates, which may be negative and include both corners; width and height are counts.
struct Window {
    Imath::Box2i box;
    long long width = 0, height = 0;
    bool rgb = false;  // has R, G or B; otherwise grey from Y
};

bool examine(const Imf::Header& h, Window* w, std::string* error) {
    w->box = h.dataWindow();
    // Widened before subtracting, because corners near both ends of the int range would overflow
    // it. The + 1 is for the inclusive corner: min.x -5 and max.x 4 give 10 columns.
    w->width = static_cast<long long>(w->box.max.x) - w->box.min.x + 1;
    w->height = static_cast<long long>(w->box.max.y) - w->box.min.y + 1;
    // Must pass before the callers narrow width and height to int.
    if (!checkSize(w->width, w->height, error)) return false;
    const Imf::ChannelList& ch = h.channels();
    // One of the three is enough to count as colour, and Y is then ignored even if present.
    w->rgb = ch.findChannel("R") || ch.findChannel("G") || ch.findChannel("B");
    if (!w->rgb && !ch.findChannel("Y")) {
        *error = "OpenEXR without R, G, B or Y channels is not supported";
        return false;
    }
    return true;
}

}  // namespace

bool probeExr(const std::string& path, ImageInfo* info, std::string* error) {
    try {
        Imf::InputFile file(path.c_str());
        Window w;
        if (!examine(file.header(), &w, error)) return false;
        info->format = FileFormat::Exr;
        info->width = static_cast<int>(w.width);
        info->height = static_cast<int>(w.height);
        info->depth = 32;
        return true;
    } catch (const std::exception& e) {
        *error = std::string("OpenEXR: ") + e.what();
        return false;
    }
}

bool readExr(const std::string& path, FileImage* image, std::string* error) {
    try {
        Imf::InputFile file(path.c_str());
        Window w;
        if (!examine(file.header(), &w, error)) return false;
        // Decoded into a local image and moved out at the end, so a failed or throwing read leaves
        // *image as it was.
        FileImage img;
        if (!allocate(&img, static_cast<int>(w.width), static_cast<int>(w.height), 32, error)) return false;
        char* base = reinterpret_cast<char*>(img.data.data());
        const std::size_t xs = img.bytesPerPixel(), ys = img.rowBytes();
        Imf::FrameBuffer fb;
        // Missing colour channels read as 0, missing alpha as opaque.
        const char* names[3] = {"R", "G", "B"};
        // A grey file puts Y in the first slot; its G and B slots get the fill value 0 until the
        // loop below. Slice::Make shifts the base pointer so that the box's min corner lands on
        // the first pixel, whatever the window's origin.
        for (int c = 0; c < 3; ++c)
            fb.insert(w.rgb ? names[c] : c == 0 ? "Y" : names[c],
                      Imf::Slice::Make(Imf::FLOAT, base + c * sizeof(float), w.box, xs, ys, 1, 1, 0.0));
        fb.insert("A", Imf::Slice::Make(Imf::FLOAT, base + 3 * sizeof(float), w.box, xs, ys, 1, 1, 1.0));
        file.setFrameBuffer(fb);
        // Rows are named in data window coordinates, both ends included: -2 to 7 reads 10 rows.
        file.readPixels(w.box.min.y, w.box.max.y);
        if (!w.rgb)
            for (int y = 0; y < img.height; ++y) {
                float* p = reinterpret_cast<float*>(img.row(y));
                // Spreads grey over green and blue; p[3], the alpha, keeps what was read.
                for (int x = 0; x < img.width; ++x, p += 4) p[1] = p[2] = p[0];
            }
        *image = std::move(img);
        return true;
    } catch (const std::exception& e) {
        *error = std::string("OpenEXR: ") + e.what();
        return false;
    }
}

bool writeExr(const std::string& path, const FileImage& image, std::string* error) {
    try {
        // This constructor places the data window at (0, 0), so the plain slices below need no
        // origin shift.
        Imf::Header header(image.width, image.height);
        header.compression() = Imf::ZIP_COMPRESSION;
        header.zipCompressionLevel() = 1;  // speed over size, as for PNG
        const char* names[4] = {"R", "G", "B", "A"};
        // The names and type must match the slices inserted below, or setFrameBuffer throws.
        for (const char* n : names) header.channels().insert(n, Imf::Channel(Imf::FLOAT));
        Imf::OutputFile file(path.c_str(), header);
        Imf::FrameBuffer fb;
        // Slice takes a non-const pointer even for output; writing only reads through it.
        char* base = const_cast<char*>(reinterpret_cast<const char*>(image.data.data()));
        for (int c = 0; c < 4; ++c)
            fb.insert(names[c], Imf::Slice(Imf::FLOAT, base + c * sizeof(float), image.bytesPerPixel(),
                                           image.rowBytes()));
        file.setFrameBuffer(fb);
        file.writePixels(image.height);
        return true;
    } catch (const std::exception& e) {
        *error = std::string("cannot write: ") + e.what();
        return false;
    }
}

}  // namespace ocli::codec

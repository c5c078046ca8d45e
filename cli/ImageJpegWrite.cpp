// JPEG written through libjpeg(-turbo), 8-bit grey or YCbCr at the given quality: 4:4:4 from
// quality 90 up, 4:2:0 below. JPEG holds no alpha, so an image with alpha is flattened over
// black, as vips does. The ICC profile is written (in APP2 chunks), and Exif segments from a JPEG
// input. The output's descriptor is written directly so that a failed write keeps
// the system's reason.
#include <vector>

#include "cli/ImageCodecs.h"
#include "cli/ImageJpeg.h"

namespace ocli::codec {

using jpeg::Errors;

namespace {

struct Destination {
    jpeg_destination_mgr pub{};
    Sink* sink = nullptr;
    std::vector<JOCTET> buffer = std::vector<JOCTET>(1 << 16);
};

Destination* destinationOf(j_compress_ptr c) { return reinterpret_cast<Destination*>(c->dest); }

void startBuffer(j_compress_ptr c) {
    Destination* d = destinationOf(c);
    d->pub.next_output_byte = d->buffer.data();
    d->pub.free_in_buffer = d->buffer.size();
}

boolean flushBuffer(j_compress_ptr c) {
    Destination* d = destinationOf(c);
    if (!d->sink->write(d->buffer.data(), d->buffer.size())) jpeg::stop(reinterpret_cast<j_common_ptr>(c), "");
    startBuffer(c);
    return TRUE;
}

void flushRest(j_compress_ptr c) {
    Destination* d = destinationOf(c);
    if (!d->sink->write(d->buffer.data(), d->buffer.size() - d->pub.free_in_buffer))
        jpeg::stop(reinterpret_cast<j_common_ptr>(c), "");
}

struct Destroy {
    jpeg_compress_struct* cinfo;
    ~Destroy() { jpeg_destroy_compress(cinfo); }
};

// One row in JPEG's samples: grey or RGB, colour times alpha where there is alpha.
void flatten(const FileImage& image, int y, JSAMPLE* out) {
    const uint8_t* p = image.row(y);
    const int c = image.channels, colours = image.hasAlpha() ? c - 1 : c;
    for (int x = 0; x < image.width; ++x, p += c)
        for (int k = 0; k < colours; ++k)
            *out++ = image.hasAlpha() ? static_cast<JSAMPLE>((p[k] * p[c - 1] + 127) / 255) : p[k];
}

}  // namespace

bool writeJpeg(int fd, const FileImage& image, const WriteOptions& options, std::string* error) {
    // Set up before the long-jump point: a jump skips no destructor.
    jpeg_compress_struct cinfo{};
    Errors errors;
    Sink sink{fd, 0};
    Destination dest;
    Destroy destroy{&cinfo};
    std::vector<JSAMPLE> row(static_cast<std::size_t>(image.width) * 3);
    jpeg::installErrors(reinterpret_cast<j_common_ptr>(&cinfo), &errors, false);
    if (setjmp(errors.jump)) {
        *error = sink.err != 0 ? writeFailure(sink.err) : "cannot write: " + errors.message;
        return false;
    }
    const int colours = image.hasAlpha() ? image.channels - 1 : image.channels;
    jpeg_create_compress(&cinfo);
    dest.sink = &sink;
    dest.pub.init_destination = startBuffer;
    dest.pub.empty_output_buffer = flushBuffer;
    dest.pub.term_destination = flushRest;
    cinfo.dest = &dest.pub;
    cinfo.image_width = static_cast<JDIMENSION>(image.width);
    cinfo.image_height = static_cast<JDIMENSION>(image.height);
    cinfo.input_components = colours;
    cinfo.in_color_space = colours == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, options.quality, TRUE);
    if (options.quality >= 90)  // full-resolution chroma
        for (int i = 0; i < cinfo.num_components; ++i) cinfo.comp_info[i].h_samp_factor = cinfo.comp_info[i].v_samp_factor = 1;
    jpeg_start_compress(&cinfo, TRUE);
    if (image.metadata.format == FileFormat::Jpeg)
        for (const Metadata::Entry& e : image.metadata.entries)
            if (e.name == "APP1")
                jpeg_write_marker(&cinfo, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(e.value.data()),
                                  static_cast<unsigned int>(e.value.size()));
    if (!image.metadata.icc.empty())
        jpeg_write_icc_profile(&cinfo, reinterpret_cast<const JOCTET*>(image.metadata.icc.data()),
                               static_cast<unsigned int>(image.metadata.icc.size()));
    for (int y = 0; y < image.height; ++y) {
        flatten(image, y, row.data());
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&cinfo, &p, 1);
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

}  // namespace ocli::codec

// TIFF written through libtiff in the image's layout and depth (grey or RGB, alpha as an
// unassociated extra sample), deflated, through the output's descriptor so that a failed write
// keeps the system's reason.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "cli/ImageCodecs.h"
#include "cli/ImageTiff.h"

namespace ocli::codec {

using tiff::Messages;
using tiff::Tiff;

namespace {

Sink* sinkOf(thandle_t h) { return static_cast<Sink*>(h); }

tmsize_t readFd(thandle_t h, void* buf, tmsize_t n) {
    const ssize_t r = ::read(sinkOf(h)->fd, buf, static_cast<std::size_t>(n));
    return static_cast<tmsize_t>(r);
}

tmsize_t writeFd(thandle_t h, void* buf, tmsize_t n) {
    return sinkOf(h)->write(buf, static_cast<std::size_t>(n)) ? n : -1;
}

toff_t seekFd(thandle_t h, toff_t off, int whence) {
    const off_t r = ::lseek(sinkOf(h)->fd, static_cast<off_t>(off), whence);
    return static_cast<toff_t>(r);
}

int closeFd(thandle_t) { return 0; }  // the descriptor belongs to the output file

toff_t sizeFd(thandle_t h) {
    struct stat st {};
    return ::fstat(sinkOf(h)->fd, &st) == 0 ? static_cast<toff_t>(st.st_size) : 0;
}

int noMap(thandle_t, void**, toff_t*) { return 0; }
void noUnmap(thandle_t, void*, toff_t) {}

}  // namespace

bool writeTiff(int fd, const FileImage& image, const WriteOptions& options, std::string* error) {
    Messages m;
    Sink sink{fd, 0};
    const auto failed = [&](const char* what) {
        if (sink.err != 0) *error = writeFailure(sink.err);
        else tiff::fail(error, what, m);
        return false;
    };
    // Classic TIFF addresses 4 GB; larger frames (possible at float depth) need BigTIFF.
    const bool big = image.data.size() > (std::size_t{1} << 32) - (std::size_t{1} << 29);
    Tiff t;
    {
        tiff::Options o(&m);
        t.reset(TIFFClientOpenExt("output", big ? "w8" : "w", &sink, readFd, writeFd, seekFd, closeFd, sizeFd, noMap,
                                  noUnmap, o.o));
    }
    if (!t) return failed("cannot write");
    TIFF* tf = t.get();
    const bool grey = image.channels <= 2;
    const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tf, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(image.width));
    TIFFSetField(tf, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(image.height));
    TIFFSetField(tf, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(image.depth));
    TIFFSetField(tf, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(image.channels));
    TIFFSetField(tf, TIFFTAG_SAMPLEFORMAT, image.depth == 32 ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT);
    TIFFSetField(tf, TIFFTAG_PHOTOMETRIC, grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tf, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    if (image.hasAlpha()) TIFFSetField(tf, TIFFTAG_EXTRASAMPLES, 1, extra);
    TIFFSetField(tf, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);  // unless the input said otherwise
    tiff::writeMetadata(tf, image.metadata);
    // Fast deflate; the horizontal predictor costs little and helps integer images a lot.
    TIFFSetField(tf, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tf, TIFFTAG_ZIPQUALITY, deflateLevel(options, kTiffExrDefaultLevel));
    if (image.depth != 32) TIFFSetField(tf, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(tf, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tf, 0));
    // The encoder may change the row in place (predictor), so it gets a copy.
    std::vector<uint8_t> row(image.rowBytes());
    for (int y = 0; y < image.height; ++y) {
        std::memcpy(row.data(), image.row(y), row.size());
        if (TIFFWriteScanline(tf, row.data(), static_cast<uint32_t>(y), 0) < 0) return failed("cannot write");
    }
    if (!TIFFFlush(tf) || !m.first.empty() || sink.err != 0) return failed("cannot write");
    t.reset();
    return (m.first.empty() && sink.err == 0) || failed("cannot write");
}

}  // namespace ocli::codec

// OpenEXR written through its C++ API: float channels in the image's layout (Y, Y A, R G B or
// R G B A), zip-compressed, through the output's descriptor so that a failed write keeps the
// system's reason.
#include <unistd.h>

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfOutputFile.h>

#include <Iex.h>

#include <cerrno>
#include <cstring>
#include <exception>

#include "cli/ImageExr.h"

namespace ocli::codec {

namespace {

class FdOStream : public Imf::OStream {
public:
    explicit FdOStream(int fd) : Imf::OStream("output"), fd_(fd) {}
    void write(const char c[], int n) override {
        for (int done = 0; done < n;) {
            const ssize_t r = ::pwrite(fd_, c + done, static_cast<std::size_t>(n - done), static_cast<off_t>(pos_));
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) {
                err = errno;
                throw Iex::IoExc(std::strerror(errno));
            }
            done += static_cast<int>(r);
            pos_ += static_cast<uint64_t>(r);
        }
    }
    uint64_t tellp() override { return pos_; }
    void seekp(uint64_t pos) override { pos_ = pos; }
    int err = 0;  // errno of the failed write

private:
    int fd_;
    uint64_t pos_ = 0;
};

}  // namespace

bool writeExr(int fd, const FileImage& image, const WriteOptions& options, std::string* error) {
    FdOStream stream(fd);
    try {
        Imf::Header header(image.width, image.height);
        header.compression() = Imf::ZIP_COMPRESSION;
        header.zipCompressionLevel() = deflateLevel(options, kTiffExrDefaultLevel);
        static const char* const grey[2] = {"Y", "A"};
        static const char* const colour[4] = {"R", "G", "B", "A"};
        const char* const* names = image.channels <= 2 ? grey : colour;
        for (int c = 0; c < image.channels; ++c) header.channels().insert(names[c], Imf::Channel(Imf::FLOAT));
        exr::writeMetadata(image.metadata, image.width, image.height, &header);
        // The offset table is written when the file object goes, and a failure there is not
        // thrown: the stream's error says it.
        Imf::OutputFile file(stream, header);
        Imf::FrameBuffer fb;
        char* base = const_cast<char*>(reinterpret_cast<const char*>(image.data.data()));
        for (int c = 0; c < image.channels; ++c)
            fb.insert(names[c], Imf::Slice::Make(Imf::FLOAT, base + c * sizeof(float), header.dataWindow(),
                                                 image.bytesPerPixel(), image.rowBytes()));
        file.setFrameBuffer(fb);
        file.writePixels(image.height);
    } catch (const std::exception& e) {
        *error = stream.err != 0 ? writeFailure(stream.err) : std::string("cannot write: ") + e.what();
        return false;
    }
    if (stream.err != 0) {
        *error = writeFailure(stream.err);
        return false;
    }
    return true;
}

}  // namespace ocli::codec

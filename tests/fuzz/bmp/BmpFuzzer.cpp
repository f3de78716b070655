// libFuzzer entry for the BMP decoders. Any bytes must decode to a bounded image or to a
// reason, taken as a file image and as a bare bitmap by the one bitmap decoder; an image decoded
// by the pictures' codec must survive its own encode and decode; the data sources' reader gets
// the bytes as a file, as it reads them.

#include <stdlib.h>
#include <unistd.h>

#include <QImage>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <span>
#include <string>

#include "hfdesigner/BmpCodec.h"
#include "hfdesigner/HfTypes.h"
#include "imaging/DibDecoder.h"
#include "twain/BmpFile.h"

namespace {

const std::string& ScratchFile() {
    static const std::string path = [] {
        std::string pattern = "/dev/shm/bmp-fuzz-XXXXXX";
        if (::access("/dev/shm", W_OK) != 0) pattern = "/tmp/bmp-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        return pattern + "/input.bmp";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    std::string error;
    const QImage image = deskmate::hfdesigner::DecodeBmp(input, error);
    if (image.isNull() == error.empty()) std::abort();
    if (!image.isNull()) {
        if (std::int64_t{image.width()} * image.height() > deskmate::hfdesigner::kMaxPicturePixels)
            std::abort();
        std::string again;
        const QImage back =
            deskmate::hfdesigner::DecodeBmp(deskmate::hfdesigner::EncodeBmp(image), again);
        if (back != image.convertToFormat(QImage::Format_RGB32)) std::abort();
    }

    // Small bounds, so that the fuzzer reaches the pixel loops of every depth within its memory.
    const deskmate::imaging::DibBounds bounds{4096, 1 << 20};
    std::string dibError;
    const QImage bare = deskmate::imaging::DecodeDib(input, bounds, dibError);
    if (bare.isNull() == dibError.empty()) std::abort();
    if (!bare.isNull()) {
        if (std::int64_t{bare.width()} * bare.height() > bounds.maxPixels) std::abort();
        volatile QRgb sink = bare.pixel(bare.width() - 1, bare.height() - 1);
        (void)sink;
    }

    std::ofstream(ScratchFile(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::string reason;
    const deskmate::twain::DibImage dib = deskmate::twain::ReadBmpFile(ScratchFile(), reason);
    if (dib.Empty() == reason.empty()) std::abort();
    return 0;
}

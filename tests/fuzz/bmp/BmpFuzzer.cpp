// libFuzzer entry for both BMP decoders. Any bytes must decode to a bounded image or to a
// reason; an image decoded by the pictures' codec must survive its own encode and decode; the
// data sources' reader gets the bytes as a file, as it reads them.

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

    std::ofstream(ScratchFile(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::string reason;
    const deskmate::twain::DibImage dib = deskmate::twain::ReadBmpFile(ScratchFile(), reason);
    if (dib.Empty() == reason.empty()) std::abort();
    return 0;
}

// libFuzzer entry for the font `name` reader: any bytes, as a font or collection file, must give
// a bounded list of names or none, under either preferred language, without reading outside the
// bytes (AddressSanitizer watches every access). A name never comes out empty in a usable file.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "hfedit/FontNameReader.h"

using namespace deskmate::hfedit;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exact-size copy, so that a read one past the end is caught.
    auto* copy = static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size));
    for (std::size_t i = 0; i < size; ++i) copy[i] = data[i];
    const std::span<const std::uint8_t> bytes(copy, size);
    for (std::uint16_t language : {kLanguageUsEnglish, kLanguageJapanese}) {
        const FontFaces faces = ReadFontFaces(bytes, language);
        if (faces.usable == faces.names.empty()) std::abort();
        // Each name needs at least a 4-byte offset (collections) in the file.
        if (faces.names.size() > size / 4 + 1) std::abort();
        for (const auto& name : faces.names) {
            if (name.empty()) std::abort();
        }
        (void)ReadFaceName(bytes, size / 2, language);
    }
    std::free(copy);
    return 0;
}

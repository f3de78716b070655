#pragma once
// The header/footer block the board receives: the first 294912 bytes of a header/footer file,
// unchanged (its two strips). What follows them in the file (the designer's items) stays on
// the PC.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace deskmate::settings {

class HeaderFooterFile {
  public:
    // The block, or nothing when the file is missing, cannot be opened or holds fewer bytes
    // (a file of a document without items ends before the block does).
    static std::optional<std::vector<std::uint8_t>> ReadBlock(const std::filesystem::path& path);
};

}  // namespace deskmate::settings

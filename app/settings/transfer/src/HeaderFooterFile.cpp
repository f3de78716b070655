#include "settings/HeaderFooterFile.h"

#include <fstream>

#include "protocol/Codes.h"

namespace deskmate::settings {

std::optional<std::vector<std::uint8_t>> HeaderFooterFile::ReadBlock(
    const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> block(protocol::kHeaderFooterBlockSize);
    in.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(block.size()));
    if (in.gcount() != static_cast<std::streamsize>(block.size())) return std::nullopt;
    return block;
}

}  // namespace deskmate::settings

#include "settings/HeaderFooterFile.h"

#include "platform/UserFile.h"
#include "protocol/Codes.h"

namespace deskmate::settings {

std::optional<std::vector<std::uint8_t>> HeaderFooterFile::ReadBlock(
    const std::filesystem::path& path) {
    // Only the strips go to the board: the items after them are never read.
    platform::UserFileBytes file =
        platform::ReadUserFileStart(path, protocol::kHeaderFooterBlockSize);
    if (!file.Ok()) return std::nullopt;
    return std::move(file.bytes);
}

}  // namespace deskmate::settings

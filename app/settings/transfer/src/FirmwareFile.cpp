#include "settings/FirmwareFile.h"

#include "platform/UserFile.h"

namespace deskmate::settings {

FirmwareFile::FirmwareFile(Status status, std::string name, std::vector<std::uint8_t> bytes)
    : m_status(status), m_name(std::move(name)), m_bytes(std::move(bytes)) {}

FirmwareFile FirmwareFile::Read(const std::filesystem::path& path) {
    const std::string name = NameFor(path.string());
    // Counted while reading: the size announced to the board is that of the bytes in hand.
    platform::UserFileBytes file = platform::ReadUserFile(path, kMaxSize);
    switch (file.status) {
        case platform::UserFileBytes::Status::Read:
            return {Status::Read, name, std::move(file.bytes)};
        case platform::UserFileBytes::Status::Missing:
            return {Status::Missing, name, {}};
        case platform::UserFileBytes::Status::NotRegular:
        case platform::UserFileBytes::Status::TooLarge:
        case platform::UserFileBytes::Status::Failed:
            break;
    }
    return {Status::Unreadable, name, {}};
}

std::string FirmwareFile::NameFor(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.size() <= protocol::kFirmwareNameMax) return name;
    std::size_t cut = protocol::kFirmwareNameMax;
    // Back off to the first byte of a UTF-8 character (continuation bytes are 10xxxxxx).
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
    return name;
}

protocol::FirmwareStart FirmwareFile::Start() const {
    return {m_name, static_cast<std::uint32_t>(m_bytes.size())};
}

}  // namespace deskmate::settings

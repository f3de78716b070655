#include "settings/FirmwareFile.h"

#include <fstream>
#include <system_error>

namespace deskmate::settings {

FirmwareFile::FirmwareFile(Status status, std::string name, std::vector<std::uint8_t> bytes)
    : m_status(status), m_name(std::move(name)), m_bytes(std::move(bytes)) {}

FirmwareFile FirmwareFile::Read(const std::filesystem::path& path) {
    const std::string name = NameFor(path.string());
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return {Status::Missing, name, {}};
    if (!std::filesystem::is_regular_file(path, error)) return {Status::Unreadable, name, {}};
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {Status::Unreadable, name, {}};
    // The size is taken from the end position, as the board is told it.
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<std::uintmax_t>(size) > kMaxSize) {
        return {Status::Unreadable, name, {}};
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    if (in.gcount() != size) return {Status::ShortRead, name, {}};
    return {Status::Read, name, std::move(bytes)};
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

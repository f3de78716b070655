#pragma once
// A firmware file as the board receives it: read whole, once, before anything is sent, so that
// the size announced in the request (code 24) is the size of the bytes that follow (code 26).
// The application does not interpret the file.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "protocol/FirmwareStart.h"

namespace deskmate::settings {

class FirmwareFile {
  public:
    enum class Status {
        Read,        // every byte is in Bytes()
        Missing,     // no such file (any more)
        ShortRead,   // fewer bytes could be read than the file's size: it changed under us
        Unreadable,  // cannot be opened, not a regular file, or too large to hold
    };

    // The largest file held in memory (twice, with the packet). Board programs are a few
    // megabytes; the request carries the size in 32 bits.
    static constexpr std::uintmax_t kMaxSize = 64u << 20;

    static FirmwareFile Read(const std::filesystem::path& path);

    // The name the board is told: the part of `path` after its last slash or backslash, cut to
    // 31 bytes (never inside a UTF-8 character).
    static std::string NameFor(const std::string& path);

    Status GetStatus() const { return m_status; }
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }
    // The update request for this file.
    protocol::FirmwareStart Start() const;

  private:
    FirmwareFile(Status status, std::string name, std::vector<std::uint8_t> bytes);

    Status m_status;
    std::string m_name;
    std::vector<std::uint8_t> m_bytes;
};

}  // namespace deskmate::settings

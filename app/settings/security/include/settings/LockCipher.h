#pragma once
// The lock record's encryption as the boards decrypt it: Blowfish (16 rounds, the standard
// tables) over five 8-byte blocks. Block k holds record bytes 2k and 2k + 1, each widened to a
// 32-bit word with its sign extended (0xFF becomes 0xFFFFFFFF); the two encrypted words are
// stored little-endian, left word first. The boards' firmware was written that way: a plain
// byte-wise Blowfish of the record would not be understood.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "settings/LockRecord.h"

namespace deskmate::settings {

inline constexpr std::size_t kLockBlockSize = 40;
using LockBlock = std::array<std::uint8_t, kLockBlockSize>;

// The key the boards are built with. It is the default of the user's store setting
// (PasswordStore::CipherKey), never used directly.
inline constexpr std::string_view kDefaultLockKey = "xOrchidFallsBridge";

class LockCipher {
  public:
    // Blowfish keys run from 8 to 56 bytes here; another length gives nothing.
    static std::unique_ptr<LockCipher> WithKey(std::string_view key);
    ~LockCipher();
    LockCipher(const LockCipher&) = delete;
    LockCipher& operator=(const LockCipher&) = delete;

    LockBlock Encrypt(const LockRecord& record) const;

  private:
    LockCipher();
    struct Context;
    std::unique_ptr<Context> m_context;
};

}  // namespace deskmate::settings

#pragma once
// The board's lock record: ten bytes naming the password and which functions stay open. The
// board takes it encrypted (LockCipher), over USB or as a password file on a memory stick.

#include <array>
#include <cstdint>
#include <string_view>

namespace deskmate::settings {

inline constexpr std::size_t kPasswordLength = 6;
inline constexpr std::size_t kLockRecordSize = 10;
using LockRecord = std::array<std::uint8_t, kLockRecordSize>;

enum class PasswordCheck { Ok, WrongLength, BadCharacter };

// True when every character is an ASCII digit or letter (the board's keypad has no others).
bool CheckPasswordChars(std::string_view password);
// The length in characters first (`password` is UTF-8), then the characters.
PasswordCheck CheckPassword(std::string_view password);

// What the lock leaves enabled. The V-8 has no additional printing: its bit is never set there.
struct LockPermissions {
    bool usbMemory = true;
    bool pcConnection = true;
    bool reprint = true;
};

// Where the record goes: the board reads the last byte to tell a USB set from a file.
enum class LockDestination : std::uint8_t { Board = 0x00, File = 0xFF };

// 0x50 '1', the six password characters, the permission bits, the destination. `password` must
// have passed CheckPassword. `reprintRow` is false on the V-8 layout.
LockRecord BuildLockRecord(std::string_view password, const LockPermissions& permissions,
                           bool reprintRow, LockDestination destination);

}  // namespace deskmate::settings

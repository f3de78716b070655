/*
 * Checks a typed password and packs it with the permission bits into the ten-byte lock record that
 * LockCipher encrypts. CheckPassword tests the length in UTF-8 characters before it tests the
 * bytes. BuildLockRecord relies on that check having passed.
 */
#include "settings/LockRecord.h"

#include <algorithm>

namespace deskmate::settings {

namespace {

bool IsAsciiAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr std::uint8_t kUsbBit = 0x01;
constexpr std::uint8_t kPcBit = 0x02;
constexpr std::uint8_t kReprintBit = 0x04;

}  // namespace

bool CheckPasswordChars(std::string_view password) {
    for (char c : password) {
        if (!IsAsciiAlnum(c)) return false;
    }
    return true;
}

PasswordCheck CheckPassword(std::string_view password) {
    // The user typed characters, which arrive as UTF-8: count the characters, not their bytes,
    // so that a six-character password with an accented letter is refused for the letter.
    const auto characters = std::count_if(password.begin(), password.end(), [](char c) {
        // A byte counts unless it is a UTF-8 continuation byte (10xxxxxx). "ab1é23" is 7 bytes but
        // 6 characters, so it passes the length test and is refused as BadCharacter.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    });
    if (static_cast<std::size_t>(characters) != kPasswordLength) return PasswordCheck::WrongLength;
    return CheckPasswordChars(password) ? PasswordCheck::Ok : PasswordCheck::BadCharacter;
}

LockRecord BuildLockRecord(std::string_view password, const LockPermissions& permissions,
                           bool reprintRow, LockDestination destination) {
    LockRecord record{};
    record[0] = 0x50;
    record[1] = 0x31;
    // The size bound keeps a short password from being read past its end; unfilled positions stay
    // 0.
    for (std::size_t i = 0; i < kPasswordLength && i < password.size(); ++i) {
        record[2 + i] = static_cast<std::uint8_t>(password[i]);
    }
    std::uint8_t bits = 0;
    if (permissions.usbMemory) bits |= kUsbBit;
    if (permissions.pcConnection) bits |= kPcBit;
    // The reprint bit needs the row shown and the box ticked. With everything allowed, the byte is
    // 0x07 with the row and 0x03 without it.
    if (reprintRow && permissions.reprint) bits |= kReprintBit;
    record[8] = bits;
    record[9] = static_cast<std::uint8_t>(destination);
    return record;
}

}  // namespace deskmate::settings

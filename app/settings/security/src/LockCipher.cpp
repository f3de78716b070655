#include "settings/LockCipher.h"

#include <nettle/blowfish.h>

namespace deskmate::settings {

namespace {

// Nettle takes a block as two big-endian words; the boards store them little-endian.
void PutBigEndian(std::uint8_t* out, std::uint32_t word) {
    out[0] = static_cast<std::uint8_t>(word >> 24);
    out[1] = static_cast<std::uint8_t>(word >> 16);
    out[2] = static_cast<std::uint8_t>(word >> 8);
    out[3] = static_cast<std::uint8_t>(word);
}

std::uint32_t GetBigEndian(const std::uint8_t* in) {
    return (std::uint32_t{in[0]} << 24) | (std::uint32_t{in[1]} << 16) |
           (std::uint32_t{in[2]} << 8) | std::uint32_t{in[3]};
}

void PutLittleEndian(std::uint8_t* out, std::uint32_t word) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(word >> (8 * i));
}

std::uint32_t SignExtended(std::uint8_t byte) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(byte)));
}

}  // namespace

struct LockCipher::Context {
    blowfish_ctx ctx{};
};

LockCipher::LockCipher() : m_context(std::make_unique<Context>()) {}
LockCipher::~LockCipher() = default;

std::unique_ptr<LockCipher> LockCipher::WithKey(std::string_view key) {
    if (key.size() < BLOWFISH_MIN_KEY_SIZE || key.size() > BLOWFISH_MAX_KEY_SIZE) return nullptr;
    std::unique_ptr<LockCipher> cipher(new LockCipher);
    // Nettle reports a weak key (a repeated S-box entry) but schedules it all the same; the
    // boards use whatever key they were built with, so a weak one still has to work.
    blowfish_set_key(&cipher->m_context->ctx, key.size(),
                     reinterpret_cast<const std::uint8_t*>(key.data()));
    return cipher;
}

LockBlock LockCipher::Encrypt(const LockRecord& record) const {
    LockBlock block{};
    for (std::size_t k = 0; k < kLockRecordSize / 2; ++k) {
        std::uint8_t plain[BLOWFISH_BLOCK_SIZE];
        PutBigEndian(plain, SignExtended(record[2 * k]));
        PutBigEndian(plain + 4, SignExtended(record[2 * k + 1]));
        std::uint8_t encrypted[BLOWFISH_BLOCK_SIZE];
        blowfish_encrypt(&m_context->ctx, BLOWFISH_BLOCK_SIZE, encrypted, plain);
        PutLittleEndian(&block[8 * k], GetBigEndian(encrypted));
        PutLittleEndian(&block[8 * k + 4], GetBigEndian(encrypted + 4));
    }
    return block;
}

}  // namespace deskmate::settings

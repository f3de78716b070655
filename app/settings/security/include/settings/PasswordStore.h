#pragma once
// The user's own store of the security page: per layout, whether the user chose to keep the
// password ("string": "true" or "false") and the encrypted block ("pwd", in hexadecimal), under
// the keys the boards' tools have always used ("Software\Qsfpw2" for the V-8, 3 for the R-30
// series, 4 for the T-30). Also the cipher key, a setting whose default is the boards' key.
//
// The file holds a password's encrypted block: it is created readable by its owner only, and an
// existing file is made so before it is written.

#include <filesystem>
#include <optional>
#include <string>

#include "settings/LockCipher.h"

namespace deskmate::settings {

enum class LockLayout { V8, R30, T30 };

class PasswordStore {
  public:
    explicit PasswordStore(std::filesystem::path path) : m_path(std::move(path)) {}

    static std::string SectionFor(LockLayout layout);

    // Writes both values; empty on success, otherwise what went wrong.
    std::string StorePasswordRecord(LockLayout layout, bool keep, const LockBlock& block) const;
    // What is stored for `layout` (nothing when either value is missing or malformed).
    struct Stored {
        bool keep = false;
        LockBlock block{};
    };
    std::optional<Stored> Read(LockLayout layout) const;

    // The Blowfish key: [Security] LockKey, kDefaultLockKey when the store has none.
    std::string CipherKey() const;

    const std::filesystem::path& Path() const { return m_path; }

  private:
    std::string PrepareOwnerOnly() const;

    std::filesystem::path m_path;
};

}  // namespace deskmate::settings

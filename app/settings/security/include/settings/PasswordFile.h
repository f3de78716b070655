#pragma once
// The password file a board reads from a memory stick: "board.paw" at the root of the volume,
// the 40-byte encrypted lock block and nothing else.

#include <filesystem>
#include <string>

#include "settings/LockCipher.h"

namespace deskmate::settings {

inline constexpr char kPasswordFileName[] = "board.paw";

std::filesystem::path PasswordFilePath(const std::filesystem::path& volumeRoot);

enum class PasswordFileWrite { Written, CreateFailed };

// Removes an existing file, read-only or not (the user has agreed to overwrite it); false when
// it stays.
bool RemovePasswordFile(const std::filesystem::path& path);
// Writes the block as the file's whole contents (in one step: a failure leaves no partial file).
PasswordFileWrite WritePasswordFile(const std::filesystem::path& path, const LockBlock& block);

}  // namespace deskmate::settings

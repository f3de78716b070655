#pragma once
// Whole files as bytes, for fixtures a test writes and results it reads back.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace deskmate::testing {

void WriteBytes(const std::filesystem::path& path, std::string_view bytes);
void WriteBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
// The file's bytes; empty when it cannot be read.
std::string ReadBytes(const std::filesystem::path& path);
std::vector<std::uint8_t> ReadByteVector(const std::filesystem::path& path);

}  // namespace deskmate::testing

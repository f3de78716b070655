/*
 * Writes and reads whole files in binary mode, so no newline translation touches the bytes; both
 * write overloads end in the string_view one, and both reads copy the stream to its end.
 */
#include "FileBytes.h"

#include <fstream>
#include <iterator>

namespace deskmate::testing {

void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
    // With trunc, a shorter write leaves none of an earlier file's tail behind.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void WriteBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    WriteBytes(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> ReadByteVector(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace deskmate::testing

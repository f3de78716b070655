/*
 * Tells whether a board is present without opening it. When the simulator variable is set and
 * non-empty, only whether that path is a socket counts; otherwise each sysfs USB device entry is
 * checked for a matching vendor and product identifier.
 */
#include "BoardPresence.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "protocol/Codes.h"

namespace deskmate::sane {
namespace {

// The four hex digits sysfs writes for an identifier, or -1.
int ReadHexId(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string text;
    // An empty, missing or unreadable file, or more than four characters, gives -1.
    if (!(in >> text) || text.size() > 4) return -1;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 16);
    // Any character left over after the hex digits makes the whole value invalid, so "04zz" gives
    // -1.
    return *end == '\0' ? static_cast<int>(value) : -1;
}

}  // namespace

bool BoardPresent() {
    if (const char* socket = std::getenv("TOVEL_SIMULATOR"); socket && *socket) {
        struct stat info {};
        return ::stat(socket, &info) == 0 && S_ISSOCK(info.st_mode);
    }
    std::error_code error;
    // A directory that cannot be opened sets error and yields an empty range, so the result is
    // false rather than an exception.
    for (const auto& entry : std::filesystem::directory_iterator("/sys/bus/usb/devices", error)) {
        if (ReadHexId(entry.path() / "idVendor") == protocol::kVendorId &&
            ReadHexId(entry.path() / "idProduct") == protocol::kProductId)
            return true;
    }
    return false;
}

}  // namespace deskmate::sane

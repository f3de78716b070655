#include "BareLinkReader.h"

#include <sys/socket.h>

namespace floors {

bool ReadImageBare(int socket, std::uint8_t* buffer, std::size_t capacity) {
    std::uint8_t header[4096];
    if (recv(socket, header, sizeof header, 0) != 11 || header[5] != 12) return false;
    const std::size_t image = (std::size_t{header[0]} | std::size_t{header[1]} << 8 |
                               std::size_t{header[2]} << 16 | std::size_t{header[3]} << 24) -
                              6;
    if (image > capacity) return false;
    std::uint8_t sum = 0;
    for (int i = 0; i < 11; ++i) {
        if (i != 4) sum = static_cast<std::uint8_t>(sum + header[i]);
    }
    std::size_t at = 0;
    while (at < image) {
        const std::size_t want = image - at < 4096 ? image - at : 4096;
        const ssize_t n = recv(socket, buffer + at, want, 0);
        if (n <= 0) return false;
        for (ssize_t i = 0; i < n; ++i) sum = static_cast<std::uint8_t>(sum + buffer[at + i]);
        at += static_cast<std::size_t>(n);
    }
    return sum == header[4];
}

}  // namespace floors

#pragma once
// One write loop for the files this component writes: a descriptor may take fewer bytes than
// asked, and a signal may interrupt it.

#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace deskmate::platform {

// Writes everything or reports the errno of the first failure (0 when all went out).
inline int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

}  // namespace deskmate::platform

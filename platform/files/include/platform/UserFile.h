#pragma once
// Reading a file a user pointed us at (a header/footer file, an image, a firmware file, an ini
// file) without trusting it: only a regular file is read, and its size is bounded while reading.
//
// A size asked for up front says nothing: /dev/zero, a FIFO or a file growing under us report 0
// or a size that stops being true, and an endless source read to its end takes all memory. So
// the bytes are counted as they arrive and the read stops one byte past the limit. Opening
// never waits (a FIFO without a writer would block an open for reading).
//
// Nothing here throws; Qt-free. Safe to call from any thread.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace deskmate::platform {

struct UserFileBytes {
    enum class Status {
        Read,        // the whole file is in `bytes`
        Missing,     // no such file
        NotRegular,  // a folder, a device, a FIFO, a socket: not read at all
        TooLarge,    // more than the limit; nothing is kept
        Failed,      // cannot be opened or read (`systemError` says why)
    };
    Status status = Status::Failed;
    std::vector<std::uint8_t> bytes;
    int systemError = 0;  // errno for Missing and Failed
    // One line saying what went wrong, without the path ("Not a regular file", the system's
    // own text for an errno); empty when read.
    std::string error;

    bool Ok() const { return status == Status::Read; }
};

// The whole of `path` when it is a regular file of at most `limit` bytes.
UserFileBytes ReadUserFile(const std::filesystem::path& path, std::size_t limit);

// The first `count` bytes of a regular file at least that long (a longer file is fine: only
// its start is read); a shorter one is Failed with no systemError.
UserFileBytes ReadUserFileStart(const std::filesystem::path& path, std::size_t count);

}  // namespace deskmate::platform

#pragma once
// The anchor of the OUT path's CPU: the same chunks written to the simulator with no transport
// library, each a bare send followed by a sleep until the simulator acknowledges it on the
// eventfd its hello carries. Built apart at -O3; it knows the link and nothing of our code.
#include <cstddef>
#include <cstdint>

namespace floors {
// Connects to the simulator at `path` and takes the acknowledgement eventfd from its hello.
// Returns the socket (or -1); `ackFd` gets the eventfd.
int ConnectBare(const char* path, int* ackFd);
// Sends `size` bytes in chunks of 64, waiting for each chunk's acknowledgement.
bool WriteChunksBare(int socket, int ackFd, const std::uint8_t* bytes, std::size_t size);
// The same chunks with up to `window` of them on the link before the oldest is acknowledged:
// still one send per chunk, but one wakeup takes every acknowledgement that has come. What a
// transport keeping several transfers in flight could cost at best (the measure of whether
// that is worth building), not an anchor of the synchronous write.
bool WriteChunksWindowed(int socket, int ackFd, const std::uint8_t* bytes, std::size_t size,
                         std::size_t window);
}  // namespace floors

#pragma once
// The anchor of the IN path: the simulator's image read straight off its socket, with no
// transport library between: queued transfers taken several per system call into one buffer and
// a plain byte sum. Built apart at -O3; it knows the image packet's frame and nothing of our code.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace floors {
// Reads the 11-byte header transfer and every image transfer after it from `socket`. True when
// the bytes arrived whole and their sum matches the header's.
bool ReadImageBare(int socket, std::uint8_t* buffer, std::size_t capacity);

// Receives as many queued transfers as are waiting (at least one, blocking for it) into `into`,
// one after the other with no gaps, at most `room` bytes. The bytes received, or -1.
ssize_t ReceiveTransfers(int socket, std::uint8_t* into, std::size_t room);
}  // namespace floors

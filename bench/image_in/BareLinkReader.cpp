/*
 * Reads one image packet off a sequenced-packet socket: ReadImageBare takes the header transfer,
 * sizes the image from it and calls ReceiveTransfers until that many bytes are in, summing each
 * byte as it lands; ReceiveTransfers fills up to kBatch slots per recvmmsg call and closes up the
 * gaps short transfers leave.
 */
#include "BareLinkReader.h"

#include <sys/socket.h>

#include <cstring>

namespace floors {

namespace {
// A transfer of the link is at most this long; a batch asks for this many at once.
constexpr std::size_t kTransfer = 4096;
constexpr unsigned kBatch = 16;
}  // namespace

ssize_t ReceiveTransfers(int socket, std::uint8_t* into, std::size_t room) {
    mmsghdr messages[kBatch];
    iovec slots[kBatch];
    unsigned count = 0;
    // Slots are cut from the room in kTransfer steps, the last one shorter: room 10000 gives slots
    // of 4096, 4096 and 1808 bytes.
    for (std::size_t offset = 0; count < kBatch && offset < room; ++count, offset += kTransfer) {
        slots[count].iov_base = into + offset;
        slots[count].iov_len = room - offset < kTransfer ? room - offset : kTransfer;
        std::memset(&messages[count], 0, sizeof messages[count]);
        messages[count].msg_hdr.msg_iov = &slots[count];
        messages[count].msg_hdr.msg_iovlen = 1;
    }
    // MSG_WAITFORONE blocks only for the first transfer, then takes those already queued, up to
    // count.
    const int got = recvmmsg(socket, messages, count, MSG_WAITFORONE, nullptr);
    if (got <= 0) return -1;
    // A transfer shorter than its slot leaves a gap: the ones after it move down.
    std::size_t filled = 0;
    for (int k = 0; k < got; ++k) {
        auto* from = static_cast<std::uint8_t*>(slots[k].iov_base);
        // memmove, since a transfer moved down can overlap the place it arrived in.
        if (from != into + filled) std::memmove(into + filled, from, messages[k].msg_len);
        filled += messages[k].msg_len;
    }
    return static_cast<ssize_t>(filled);
}

bool ReadImageBare(int socket, std::uint8_t* buffer, std::size_t capacity) {
    std::uint8_t header[4096];
    if (recv(socket, header, sizeof header, 0) != 11 || header[5] != 12) return false;
    // The length is taken from bytes 0 to 3, least significant first, less 6.
    const std::size_t image = (std::size_t{header[0]} | std::size_t{header[1]} << 8 |
                               std::size_t{header[2]} << 16 | std::size_t{header[3]} << 24) -
                              6;
    if (image > capacity) return false;
    std::uint8_t sum = 0;
    // Byte 4 holds the expected sum, so it is left out; the sum wraps modulo 256.
    for (int i = 0; i < 11; ++i) {
        if (i != 4) sum = static_cast<std::uint8_t>(sum + header[i]);
    }
    std::size_t at = 0;
    while (at < image) {
        const ssize_t n = ReceiveTransfers(socket, buffer + at, image - at);
        if (n <= 0) return false;
        for (ssize_t i = 0; i < n; ++i) sum = static_cast<std::uint8_t>(sum + buffer[at + i]);
        at += static_cast<std::size_t>(n);
    }
    return sum == header[4];
}

}  // namespace floors

/*
 * Provides the benchmark floors: a chunked memcpy, a palette loop, and RawBoard, which talks to
 * the simulator over a Unix socket with bare send and recv. The RawBoard constructor connects and
 * consumes the greeting. Scan then polls status until the board reports 16, asks for the image,
 * reads the header datagram for the length and pulls the image bytes through ReceiveTransfers. Any
 * failed call makes Scan return 0.
 */
#include "PlainCopy.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "BareLinkReader.h"

namespace bench_floor {

void CopyInChunks(std::uint8_t* to, const std::uint8_t* from, std::size_t size, std::size_t chunk) {
    for (std::size_t at = 0; at < size; at += chunk) {
        // The last chunk is the remainder: size 10 with chunk 4 copies 4, 4, then 2 bytes.
        const std::size_t n = size - at < chunk ? size - at : chunk;
        std::memcpy(to + at, from + at, n);
    }
}

void ExpandThroughPalette(std::uint8_t* to, const std::uint8_t* from, std::size_t pixels,
                          const std::uint8_t (&palette)[256][3]) {
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t* rgb = palette[from[i]];
        to[3 * i] = rgb[0];
        to[3 * i + 1] = rgb[1];
        to[3 * i + 2] = rgb[2];
    }
}

RawBoard::RawBoard(const std::string& socketPath) {
    // Sequenced packets keep datagram boundaries, so each recv below returns one whole packet.
    m_socket = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    if (::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(m_socket);
        m_socket = -1;
        return;
    }
    std::uint8_t hello[64];
    // The greeting's content is discarded; if none arrives, the socket is closed and Connected()
    // reports false.
    if (::recv(m_socket, hello, sizeof hello, 0) <= 0) {
        ::close(m_socket);
        m_socket = -1;
    }
}

RawBoard::~RawBoard() {
    if (m_socket >= 0) ::close(m_socket);
}

bool RawBoard::Write(std::uint8_t code) {
    // N = 1, checksum 1 + code, the code: one 64-byte OUT chunk.
    const std::uint8_t packet[6] = {1, 0, 0, 0, static_cast<std::uint8_t>(1 + code), code};
    return ::send(m_socket, packet, sizeof packet, 0) == sizeof packet;
}

std::uint8_t RawBoard::AwaitStatus() {
    std::uint8_t reply[4096];
    for (;;) {
        const ssize_t n = ::recv(m_socket, reply, sizeof reply, 0);
        if (n <= 0) return 0xFF;
        // Only a reply longer than 6 bytes with code 10 at byte 5 counts as the status; its byte 6
        // is returned and other datagrams are skipped.
        if (n > 6 && reply[5] == 10) return reply[6];
    }
}

std::size_t RawBoard::Scan(std::uint8_t* into, std::size_t capacity) {
    if (m_socket < 0) return 0;
    for (int polls = 0; polls < 10000; ++polls) {
        if (!Write(10)) return 0;
        const std::uint8_t state = AwaitStatus();
        if (state == 1) Write(11);
        if (state == 16) break;
    }
    if (!Write(12)) return 0;
    std::uint8_t header[4096];
    ssize_t n = 0;
    do {
        n = ::recv(m_socket, header, sizeof header, 0);
        if (n <= 0) return 0;
    } while (!(n == 11 && header[5] == 12));
    // Bytes 0 to 3 are a little-endian length, and subtracting 6 gives the image bytes: a length
    // of 6000006 leaves 6000000.
    const std::size_t total = (std::size_t{header[0]} | std::size_t{header[1]} << 8 |
                               std::size_t{header[2]} << 16 | std::size_t{header[3]} << 24) -
                              6;
    if (total > capacity) return 0;
    std::size_t received = 0;
    while (received < total) {
        n = floors::ReceiveTransfers(m_socket, into + received, total - received);
        if (n <= 0) return 0;
        received += static_cast<std::size_t>(n);
    }
    return received;
}

}  // namespace bench_floor

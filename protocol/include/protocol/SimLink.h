#pragma once
// The link between the transport's simulator backend and the board simulator.
//
// An AF_UNIX SOCK_SEQPACKET stream socket: one datagram is one USB transfer, so transfer
// boundaries survive exactly as on USB. The simulator listens; the host connects. On connect the
// simulator first sends one hello datagram naming its vendor and product identifiers: that is the
// arrival. The hello carries one descriptor (SCM_RIGHTS): an eventfd the simulator adds 1 to for
// every OUT chunk it takes off the link, so the host can sleep until its chunk is taken, as a bulk
// OUT transfer completes with the board's acknowledgement. Host-to-board datagrams are the OUT
// chunks (at most 64 bytes, an empty one allowed); board-to-host datagrams are IN transfers of 1 to
// 4096 bytes. A closed connection is the removal. While the board is "unplugged" the simulator has
// no listening socket, so a connect fails and the host keeps trying.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace deskmate::protocol {

// Environment variable naming the simulator's socket; when set the transport uses the simulator.
inline constexpr const char* kSimulatorEnvVar = "TOVEL_SIMULATOR";

inline constexpr std::size_t kOutChunkSize = 64;
inline constexpr std::size_t kHelloSize = 8;

struct SimHello {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
};

// "VDSB" followed by the vendor and product identifiers, little-endian.
void BuildHello(SimHello hello, std::uint8_t out[kHelloSize]);
std::optional<SimHello> ParseHello(std::span<const std::uint8_t> datagram);

}  // namespace deskmate::protocol

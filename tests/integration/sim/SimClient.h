#pragma once
// A raw host for the simulator's socket: what a USB host does, without the transport library.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "protocol/ImageReceiver.h"

namespace deskmate::sim::test {

using Bytes = std::vector<std::uint8_t>;

class SimClient {
  public:
    SimClient() = default;
    ~SimClient();
    SimClient(const SimClient&) = delete;
    SimClient& operator=(const SimClient&) = delete;

    // Connects and reads the hello datagram; false when either fails.
    bool Connect(const std::string& path);
    void Close();
    // Writes `packet` in 64-byte OUT chunks, as the transport does.
    bool Send(std::span<const std::uint8_t> packet);
    // One IN transfer, or nothing within `timeout`. `closed` is set when the board hung up.
    std::optional<Bytes> Receive(std::chrono::milliseconds timeout = std::chrono::seconds(5),
                                 bool* closed = nullptr);
    // Sends a command and returns the next transfer, which must be its reply.
    std::optional<Bytes> Ask(std::span<const std::uint8_t> packet);

    // Reads the image packet that answers code 12 (header transfer, then image transfers) into
    // `receiver`; `sizes` gets the length of every image transfer.
    protocol::ImageReceiver::Status ReceiveImage(protocol::ImageReceiver& receiver,
                                                 std::vector<std::size_t>* sizes = nullptr);

    Bytes hello;

  private:
    int m_fd = -1;
};

}  // namespace deskmate::sim::test

#pragma once
// A board behind the simulator link: one connected SOCK_SEQPACKET socket, one datagram per USB
// transfer. An OUT transfer completes when the board has taken the datagram off the link, as a
// bulk OUT transfer completes when the board acknowledges it; a board that stops reading makes
// the chunk time out.

#include <atomic>
#include <cstdint>

#include "Device.h"

namespace deskmate::transport {

class SimDevice final : public Device {
  public:
    // Takes ownership of the connected socket.
    explicit SimDevice(int socket);
    ~SimDevice() override;
    SimDevice(const SimDevice&) = delete;
    SimDevice& operator=(const SimDevice&) = delete;

    bool HasEndpoint(std::uint8_t endpoint) const override;
    TransferResult Transfer(std::uint8_t endpoint, std::uint8_t* data, std::uint32_t length,
                            std::uint32_t* transferred, std::uint32_t timeoutMs,
                            const std::atomic<bool>* cancel) override;
    void Halt(std::uint8_t endpoint) override;
    bool ResetPipe(std::uint8_t endpoint) override;
    bool Reset() override;
    void Abandon() override;

    // The socket, for the notification thread's watch on removal.
    int Socket() const { return m_socket; }

  private:
    TransferResult Send(const std::uint8_t* data, std::uint32_t length, std::uint32_t* transferred,
                        std::uint32_t timeoutMs);
    TransferResult Receive(std::uint8_t* data, std::uint32_t length, std::uint32_t* transferred,
                           std::uint32_t timeoutMs, const std::atomic<bool>* cancel);

    int m_socket = -1;
    int m_haltEvent = -1;  // eventfd that wakes pending reads
    std::atomic<bool> m_gone = false;
};

}  // namespace deskmate::transport

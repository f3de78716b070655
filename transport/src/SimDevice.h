#pragma once
// A board behind the simulator link: one connected SOCK_SEQPACKET socket, one datagram per USB
// transfer. An OUT transfer completes when the board has taken the datagram off the link, as a
// bulk OUT transfer completes when the board acknowledges it; a board that stops reading makes
// the chunk time out. The board counts the chunks it takes on an eventfd it hands over with its
// hello, so the sender sleeps until then; a peer without one is watched by polling the link.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

#include "Device.h"

namespace deskmate::transport {

class SimDevice final : public Device {
  public:
    // Takes ownership of the connected socket and the acknowledgement eventfd (-1: none).
    SimDevice(int socket, int ackFd);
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
    TransferResult AwaitAcknowledgement(bool unlimited,
                                        std::chrono::steady_clock::time_point deadline);
    TransferResult AwaitEmptyQueue(bool unlimited, std::chrono::steady_clock::time_point deadline);
    // The next IN datagram: taken from those read ahead, else everything queued on the link is
    // read in one call and the first handed out. The datagram's full size (it may exceed
    // `length`), 0 for an empty one or the end of the link, -1 with errno when none is queued.
    std::int64_t TakeQueued(std::uint8_t* data, std::uint32_t length);

    // IN datagrams read ahead: while the board streams an image many are queued, and one system
    // call for all of them costs what one costs for each.
    static constexpr std::size_t kReadAhead = 8;
    std::mutex m_readAheadMutex;
    std::array<std::array<std::uint8_t, kInTransferSize>, kReadAhead> m_readAhead{};
    std::array<std::uint32_t, kReadAhead> m_readAheadSize{};
    std::size_t m_readAheadNext = 0;
    std::size_t m_readAheadCount = 0;

    int m_socket = -1;
    int m_ackFd = -1;  // eventfd the board counts the OUT chunks it has taken on
    std::mutex m_sendMutex;
    std::uint64_t m_unacknowledged = 0;  // chunks sent and not yet counted there
    int m_haltEvent = -1;                // eventfd that wakes pending reads
    std::atomic<bool> m_gone = false;
};

}  // namespace deskmate::transport

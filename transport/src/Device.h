#pragma once
// One attached board as a backend sees it. Shared between the notification thread, the client's
// thread and the listening thread: whoever transfers holds a reference, so a handle is released
// only after the last transfer on it has returned.

#include <atomic>
#include <cstdint>

namespace deskmate::transport {

inline constexpr std::uint8_t kPipeOut = 0x01;
inline constexpr std::uint8_t kPipeIn = 0x82;
inline constexpr std::uint32_t kInTransferSize = 4096;
inline constexpr std::uint32_t kOutChunkSize = 64;

enum class TransferResult {
    Ok,
    TimedOut,
    Overflow,   // the board sent more than the buffer holds
    Cancelled,  // halted on request
    Failed,
};

class Device {
  public:
    virtual ~Device() = default;

    // Whether the active alternate setting has this endpoint.
    virtual bool HasEndpoint(std::uint8_t endpoint) const = 0;
    // One synchronous bulk transfer; timeoutMs 0 waits as long as it takes. When `cancel` is
    // given and set (checked before the transfer starts, and on Halt) it ends as Cancelled.
    virtual TransferResult Transfer(std::uint8_t endpoint, std::uint8_t* data, std::uint32_t length,
                                    std::uint32_t* transferred, std::uint32_t timeoutMs,
                                    const std::atomic<bool>* cancel) = 0;
    // Wakes every pending transfer on the endpoint (any thread).
    virtual void Halt(std::uint8_t endpoint) = 0;
    virtual bool ResetPipe(std::uint8_t endpoint) = 0;
    virtual bool Reset() = 0;
    // The board went away or the backend is closing: pending and later transfers fail.
    virtual void Abandon() = 0;
};

}  // namespace deskmate::transport

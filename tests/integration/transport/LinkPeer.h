#pragma once
// The board's end of the simulator link, reduced to what transport tests need to steer exactly:
// plug and unplug, hello, IN datagrams of any size, recording OUT datagrams, and a board that
// stops taking them.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace deskmate::transport::test {

class LinkPeer {
  public:
    using Bytes = std::vector<std::uint8_t>;

    LinkPeer(std::string socketPath, std::uint16_t vendorId, std::uint16_t productId);
    ~LinkPeer();

    void Plug();
    // Closes the connection and the listening socket: the host sees a removal and cannot connect.
    void Unplug();
    // Shuts the board's sending side of the connection only, which stays open, and stops taking
    // new connections (a simulator stopping mid-way): the host reads an end, nothing more.
    void HalfClose();
    bool WaitConnected(std::chrono::milliseconds limit);
    // One IN transfer. False when no host is connected.
    bool Send(const Bytes& datagram);
    // Stops (or resumes) taking OUT datagrams off the link.
    void SetStalled(bool stalled) { m_stalled = stalled; }
    // Until an OUT datagram waits on the link, untaken.
    bool WaitUnread(std::chrono::milliseconds limit);
    bool WaitReceived(std::size_t count, std::chrono::milliseconds limit);
    std::vector<Bytes> Received();

  private:
    void Run();

    std::string m_path;
    std::uint16_t m_vendorId;
    std::uint16_t m_productId;
    std::atomic<bool> m_stalled = false;
    std::atomic<bool> m_stop = false;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_listening = -1;
    int m_connection = -1;
    std::vector<Bytes> m_received;
    std::thread m_thread;
};

}  // namespace deskmate::transport::test

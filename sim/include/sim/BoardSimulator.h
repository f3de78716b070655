#pragma once
// A simulated copy board on an AF_UNIX SOCK_SEQPACKET socket (the link of protocol/SimLink.h).
//
// The simulator listens on the socket while "plugged in"; a host (the transport's simulator
// backend, or a test's raw client) connects, receives the hello datagram, then writes 64-byte OUT
// chunks and reads one IN transfer per datagram. The board answers every command of the packet
// protocol, runs its operations over time (print, feed, scan to PC, R-35 page moves, firmware
// update) and can be told to misbehave.
//
// Threads: the simulator runs one thread of its own for the socket and the board's timers. Every
// public member may be called from any thread; the board's state is guarded by one lock. The log
// sink is called on the simulator's thread (never with the lock held).
//
// Typical test use:
//     sim::BoardSimulator board(*sim::BoardModel::ForName("R-30T"));
//     board.SetTimings(sim::BoardTimings::Uniform(std::chrono::milliseconds(20)));
//     ASSERT_TRUE(board.Start(socketPath));
//     ... connect, send commands ...
//     auto reply = board.WaitForPacket(sim::Direction::BoardToHost, 14, 2s, from);

#include <QImage>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "protocol/Codes.h"
#include "sim/BoardModel.h"
#include "sim/Fault.h"
#include "sim/PacketLog.h"

namespace deskmate::sim {

class Board;

// Full-speed USB signals 12 Mbit/s; what bulk transfers of a board's image get through it after
// the protocol's own costs is about a megabyte a second.
inline constexpr std::uint64_t kFullSpeedUsbPace = 1'000'000;

class BoardSimulator {
  public:
    explicit BoardSimulator(BoardModel model);
    ~BoardSimulator();  // stops and removes the socket
    BoardSimulator(const BoardSimulator&) = delete;
    BoardSimulator& operator=(const BoardSimulator&) = delete;

    // Creates the listening socket at `socketPath` (a stale socket file there is replaced; one
    // that another board still listens on is not) and starts the simulator's thread. When this
    // returns true a host can connect. False with `error` set when the socket cannot be made
    // (path too long, directory missing, in use).
    bool Start(const std::string& socketPath, std::string* error = nullptr);
    // Closes the host's connection and the socket, removes the socket file, joins the thread.
    void Stop();

    // Pulls the cable: the host's connection is closed (also in the middle of an image) and
    // the socket removed, so connects fail until Replug. Both return once done.
    void Unplug();
    void Replug();
    bool Plugged() const;
    // Until the board is unplugged (by Unplug or by a fault that pulls the cable).
    bool WaitForUnplugged(std::chrono::milliseconds timeout) const;
    // Pulls the cable once `bytes` bytes of the host's next packet (of `code`, when given) have
    // come off the link; 0 pulls it as the packet begins. The board never takes that packet.
    // Once; Replug plugs the board in again.
    void UnplugDuringPacket(std::optional<std::uint8_t> code, std::size_t bytes);
    // A host is connected and has been sent the hello.
    bool HostConnected() const;
    bool WaitForHost(std::chrono::milliseconds timeout) const;
    // Until the host has closed its side of the link (the simulator notices a moment after the
    // host's close returns).
    bool WaitForHostGone(std::chrono::milliseconds timeout) const;

    // Packets in both directions, in order. Host packets are recorded once complete (their
    // 64-byte chunks joined).
    std::vector<PacketRecord> Records() const;
    std::size_t RecordCount() const;
    void ClearRecords();
    // The first packet of that direction and code recorded at index >= `from`, waiting up to
    // `timeout` for it. Take `from` from RecordCount() before sending to skip older ones.
    std::optional<PacketRecord> WaitForPacket(Direction direction, std::uint8_t code,
                                              std::chrono::milliseconds timeout,
                                              std::size_t from = 0) const;
    std::optional<PacketRecord> WaitForPacket(Direction direction, protocol::Code code,
                                              std::chrono::milliseconds timeout,
                                              std::size_t from = 0) const;

    // One line per packet in each direction (code name and parameters, or every byte); empty to
    // stop.
    void SetLogSink(std::function<void(const std::string&)> sink,
                    PacketDetail detail = PacketDetail::Parameters);

    BoardModel Model() const;
    void SetTimings(const BoardTimings& timings);

    // How many bytes a second the link carries, both directions together; 0 (the default) is as
    // fast as the socket goes. kFullSpeedUsbPace is what a board on a full-speed port manages.
    void SetLinkPace(std::uint64_t bytesPerSecond);
    std::uint64_t LinkPace() const;

    // Board state (P0 of the status reply). Setting it ends any running operation; the state
    // then stays until a key, a command or the next Set changes it.
    std::uint8_t State() const;
    void SetState(std::uint8_t state, std::uint8_t progress = 0);
    void SetError(std::uint8_t error);  // P5; the stop key clears it
    // Settings by their command code (14 colour mode ... 44 factory flag).
    std::uint8_t Setting(protocol::Code code) const;
    void SetSetting(protocol::Code code, std::uint8_t value);
    void SetShippingValue(std::uint16_t value);  // reply to code 34; 0xFFFF = set
    // the page the sheet shows (1 to 5).
    int Page() const;
    void SetPage(int page);
    // Firmware-update mode: state 252, device information and keys refused (0xFC), firmware
    // start accepted.
    void SetUpdateMode(bool on);
    bool UpdateMode() const;

    // The next `count` replies (to `code` only, when given) go wrong as `fault` says.
    // Fault::StopReading instead holds the link (also across Unplug/Replug) until ClearFault;
    // with a code, from just after the board has taken the next packet of that code (the host's
    // following write is the first to time out).
    void InjectFault(Fault fault, int count = 1, std::optional<std::uint8_t> code = std::nullopt);
    // Forgets the pending faults of that kind; after StopReading the board takes the chunks
    // that waited on the link, and everything after them, again.
    void ClearFault(Fault fault);

    // Sends `perSecond` status replies a second that the host never asked for, each whole or
    // spoiled as `spoil` (BadChecksum, WrongLength or AlterLastByte) spoils a reply, until
    // StopFlood; the board still answers what it is asked in between. When the host does not
    // read them the board waits on the link, as a board's full IN pipe does.
    void Flood(int perSecond, std::optional<Fault> spoil = std::nullopt);
    void StopFlood();

    // The sheet of `page` (0: the current page), at the model's standard geometry, RGB32.
    QImage Sheet(int page = 0) const;
    // Replaces a sheet; it is scaled to the model's geometry.
    void SetSheet(const QImage& sheet, int page = 0);
    // The image bytes and header fields code 12 would send now (for comparing with what a host
    // received).
    struct ImageInfo {
        std::uint16_t height = 0;  // P0-P1 (V-8: groups)
        std::uint16_t width = 0;   // P2-P3 (V-8: bytes per group)
        std::uint8_t colorFlag = 0;
        std::vector<std::uint8_t> bytes;
    };
    ImageInfo ExpectedImage() const;

    // Blocks the host has written: the last security block (40 bytes), header/footer block
    // (empty after a factory reset) and firmware image.
    std::vector<std::uint8_t> SecurityBlock() const;
    std::vector<std::uint8_t> HeaderFooterBlock() const;
    std::vector<std::uint8_t> Firmware() const;

  private:
    struct Link;
    void Run();
    void Wake();
    void Request(int command);  // asks the thread to unplug/replug and waits
    // Waits until the thread begins a new round: what was changed under the lock before holds
    // for everything the link carries after.
    void AwaitRound();

    mutable std::mutex m_mutex;  // guards the board, the requests and the plugged state
    mutable std::condition_variable m_changed;
    std::unique_ptr<Board> m_board;
    std::unique_ptr<Link> m_link;
    PacketLog m_log;
    std::function<void(const std::string&)> m_sink;
    PacketDetail m_sinkDetail = PacketDetail::Parameters;
    std::thread m_thread;
    std::atomic<bool> m_hostConnected{false};
    bool m_plugged = false;
    bool m_stopReading = false;                      // Fault::StopReading
    std::optional<std::uint8_t> m_stopReadingAfter;  // Fault::StopReading with a code
    std::uint64_t m_rounds = 0;                      // rounds of the thread's loop begun
    std::uint64_t m_linkPace = 0;                    // bytes per second, 0 unlimited
    struct UnplugPoint {
        std::optional<std::uint8_t> code;
        std::size_t bytes = 0;
    };
    std::optional<UnplugPoint> m_unplugDuring;  // UnplugDuringPacket, until it has pulled
    int m_floodPerSecond = 0;                   // Flood; 0: none
    std::optional<Fault> m_floodSpoil;
    int m_request = 0;
    std::uint64_t m_requestsDone = 0;
    std::uint64_t m_requestsMade = 0;
};

}  // namespace deskmate::sim

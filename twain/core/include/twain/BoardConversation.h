#pragma once
// The data source's conversation with the board: the link through the board client, the send
// queue, the three window timers, the replies to device information, versions and status, the
// image request and the image's reception.
//
// Threads: created, driven and destroyed on the acquisition window's thread. The client's
// attach and detach notifications and its replies arrive on Tovel's threads: the image is
// received and built on the listening thread, and everything else they cause is posted to the
// window's thread, in the order it happened, within the client's backlog bound. One
// conversation at a time per process (Tovel has one client).

#include <QObject>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "client/Backlog.h"
#include "client/BoardClient.h"
#include "client/TovelTransport.h"
#include "platform/BoardLoan.h"
#include "twain/AcquisitionHost.h"
#include "twain/ConversationView.h"
#include "twain/ImageAssembler.h"
#include "twain/LanguageTexts.h"
#include "twain/SendQueue.h"
#include "twain/StatusPacer.h"

namespace deskmate::twain {

class BoardConversation : private client::ClientEvents {
  public:
    // Timer periods.
    // Timer 1: status poll, end after an error. Twice a second, the pace the main panel
    // polls the board at; a status the source has just changed is asked about sooner (StatusPacer).
    static constexpr int kPollMs = 500;
    static constexpr int kConnectMs = 5000;  // timer 3: no board
    static constexpr int kRetryMs = 1500;    // timer 4: after a failed write
    static constexpr std::uint32_t kWriteTimeoutMs = 1000;
    // Once the image is asked for the status poll stops and Close is disabled, so a board that
    // never sends it (or stops half-way) would leave the acquisition waiting for ever. A board
    // sends its transfers back to back; this long without one after the request, or between
    // two of them, means it has gone as surely as a pulled cable. The environment variable
    // DESKMATE_TWAIN_IMAGE_WAIT_MS (milliseconds, read when the conversation is made) shortens
    // it for tests.
    static constexpr int kImageWaitMs = 30000;

    // `transport` is Tovel's table unless a test scripts the board.
    BoardConversation(AcquisitionHost& host, ConversationView& view, const LanguageTexts& texts,
                      client::TransportApi transport = client::TovelTransport());
    // Stops the poll, lets a last transfer settle, then closes the listener and the link.
    ~BoardConversation();
    BoardConversation(const BoardConversation&) = delete;
    BoardConversation& operator=(const BoardConversation&) = delete;

    // Starts the connection time-out and opens the link; the board arrives later. A running
    // application of this user (another process) is asked to lend the board first; the
    // destructor gives it back.
    void Start();
    // The Close button (and Escape): cancels the scan. A board still scanning is sent the stop
    // key; an image already asked for is taken to its end and dropped, so the link is left clean.
    // Nothing is delivered, and once the board is idle the manager is asked to close the source.
    void CloseClicked();
    bool Cancelled() const { return m_cancelled; }

    const std::string& StatusText() const { return m_statusText; }
    const std::string& Version() const { return m_version; }
    const std::string& ModelName() const { return m_modelName; }

  private:
    // Notification thread.
    void OnAttach() override;
    void OnDetach() override;
    // Listening thread.
    bool TakeTransfer(std::span<const std::uint8_t> transfer) override;
    void OnReply(const protocol::PacketView& packet,
                 std::span<const std::uint8_t> transfer) override;
    void OnBadPacket() override;
    // Inside a write, between chunks: Tovel runs no events of ours, so the window's are served
    // here (only on the host's GUI thread) and the acquisition window stays alive.
    void OnProgress(int percent) override;
    void Report(ImageAssembler::Step step);
    // Runs `effect` on the window's thread after everything posted before it.
    template <typename F>
    void Post(F effect);
    // Posts `effect` while the backlog of replies not yet handled has room for `payload`.
    template <typename F>
    void PostWithinBacklog(std::size_t payload, F effect);

    // Window thread.
    void HandleAttach();
    void HandleDetach();
    void HandleReply(std::uint8_t code, const std::vector<std::uint8_t>& params);
    void HandleDeviceInfo(const std::vector<std::uint8_t>& params);
    void HandleVersions(const std::vector<std::uint8_t>& params);
    void HandleStatus(const std::vector<std::uint8_t>& params);
    void HandleImageStarted();
    void HandleImageProgress(int percent);
    void HandleImageEnd(std::shared_ptr<DibImage> image, bool bad);
    void ReportBadPacket();
    void ClearQueue();
    void QueueCommand(std::uint8_t code, std::initializer_list<std::uint8_t> params = {});
    void Send();
    void EndAfterSendFailure();
    void PollTick();
    // Asks for the status now if the board's budget of queries allows, else as soon as it does.
    void PollSoon();
    // The periodic poll: the next query a poll period from now.
    void RestartPoll();
    // While the board scans: the next query a period on, or when its progress says the scan
    // ends if that is sooner.
    void PollAtScanEnd(int percent);
    void ConnectTimeout();
    void RetryTick();
    void ImageWaitTick();
    void ShowProgress(int percent);
    // The scanning text naming the board's own model once it has told it.
    std::string ScanningText() const;
    // After a cancel: ends once the board is idle and no image is still coming.
    void HandleStatusWhileCancelled(std::uint8_t state);
    void RequestClose();

    AcquisitionHost& m_host;
    ConversationView& m_view;
    const LanguageTexts& m_texts;
    const SourceModel& m_model;

    QObject m_context;  // posted effects run in its thread and die with it
    QTimer m_poll;      // single shot, re-armed by each query and each status reply
    StatusPacer m_pacer;
    StatusPacer::Clock::time_point m_scanCommandAt;  // when the scan command went out
    QTimer m_connect;
    QTimer m_retry;
    QTimer m_imageWait;  // single shot: no image transfer within m_imageWaitMs
    int m_imageWaitMs = kImageWaitMs;
    client::BoardClient m_client;
    platform::BoardLoan m_loan;
    client::Backlog m_backlog;  // replies and bad packets posted and not yet handled
    SendQueue m_queue;
    std::uint64_t m_queueClears = 0;

    bool m_connected = false;
    bool m_linkOpened = false;
    bool m_finished = false;
    bool m_errorReported = false;
    bool m_imageRequested = false;
    bool m_progressOn = false;
    bool m_writing = false;
    bool m_closeRequested = false;
    bool m_cancelled = false;
    int m_lastState = -1;
    int m_lastError = -1;
    std::string m_statusText;
    std::string m_version;
    std::string m_modelName;
    std::uint8_t m_modelCode = 0;
    bool m_modelGroup = false;
    bool m_rotatedLayout = false;
    std::vector<std::uint8_t> m_deviceValues;  // P1 to P13, kept as the board sent them

    // The image request and every image transfer since (listening thread).
    std::atomic<std::chrono::steady_clock::time_point> m_lastImageActivity{};

    // Listening thread only.
    ImageAssembler m_assembler;
    int m_lastProgressPosted = -1;
};

}  // namespace deskmate::twain

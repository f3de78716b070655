#pragma once
// The device session: opens the transport, reacts to the board's arrival and removal, listens
// for packets, identifies the model, mirrors the board's settings, sends every command through
// one routine and polls the board while the panel is shown.
//
// It speaks to the windows through signal groups, one per concern (link, panel, settings,
// firmware, transfers, security, staff pages, notices for the user): a window connects to the
// group it serves, so a new settings or firmware feature touches the session and that window
// only. The groups are wired once, where the windows are created. The session shows nothing
// itself; what the user must be told goes out as a notice.
//
// Each reply is decoded once (BoardReply) on the listening thread: the record is written from
// that value there, and what touches the windows travels with it to the GUI thread. The windows
// read the record through View() and change the board, and what the session remembers of it,
// through the session's calls.
//
// Threads: the object lives on the GUI thread. The board client calls it back on the
// transport's notification and listening threads, where it only writes atomics of the record
// and posts events to the main window (the `target` object), whose event() hands them back to
// Dispatch() on the GUI thread, in order. What the packet handler posts is bounded by the
// client's backlog. Every signal is emitted on the GUI thread. One session per process (the
// transport calls back through plain function pointers).

#include <QObject>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "client/Backlog.h"
#include "client/BoardClient.h"
#include "client/TransportApi.h"
#include "device/BoardReply.h"
#include "device/FirmwareSignals.h"
#include "device/LinkSignals.h"
#include "device/NoticeSignals.h"
#include "device/PanelSignals.h"
#include "device/SecuritySignals.h"
#include "device/SessionRecord.h"
#include "device/SessionTexts.h"
#include "device/SettingsSignals.h"
#include "device/StaffSignals.h"
#include "device/TransferSignals.h"
#include "platform/EventLoopWaiter.h"
#include "protocol/FirmwareStart.h"

class QEvent;

namespace deskmate::device {

using RetryKind = client::RetryKind;

inline constexpr std::uint32_t kWriteTimeoutMs = 500;  // per 64-byte chunk

// The periods of the session's five timers. They run on the event loop; tests shorten them so
// that a retry or a poll comes without waiting in real time.
struct SessionIntervals {
    int clockMs = 1000;                // the settings window's clock
    int settingsRetryMs = 300;         // one shot: the settings page's Set again
    int identificationRetryMs = 1000;  // one shot: the first queries again
    int screenKeeperMs = 1000;         // T-30 panel keeper
    int panelPollMs = 500;             // colour, density, prohibition while the panel is shown
    // One shot: after lending the board, how long the borrower has to open it before the
    // session opens its link again (and takes the board the moment it is free).
    int lendGraceMs = 2000;
};

class DeviceSession : public QObject, private client::ClientEvents {
    Q_OBJECT
  public:
    // `target` receives the application events (the main window); every wait runs on `waiter`
    // (a fake clock in tests). Both must outlive the session.
    DeviceSession(client::TransportApi transport, SessionTexts texts, QObject* target,
                  platform::Waiter& waiter = platform::EventLoopWaiter(),
                  QObject* parent = nullptr);
    // Closes the link if the session opened it: the transport's threads call into the session
    // until then.
    ~DeviceSession() override;

    // --- what the session reports, by concern
    LinkSignals& Link() { return m_link; }
    PanelSignals& Panel() { return m_panel; }
    SettingsSignals& SettingsReports() { return m_settings; }
    FirmwareSignals& Firmware() { return m_firmware; }
    TransferSignals& Transfers() { return m_transfers; }
    SecuritySignals& Security() { return m_security; }
    StaffSignals& Staff() { return m_staff; }
    NoticeSignals& Notices() { return m_notices; }

    // --- what the windows tell the session
    // Shows the tray icon; false while the desktop offers no tray (yet). Without one the start
    // goes on without a tray.
    void SetTrayIconShow(std::function<bool()> show) { m_showTray = std::move(show); }
    // A confirmation run of the service pages is under way: its answers (code 77) are checked
    // instead of being kept as the inspection value.
    void SetConfirmationRunActive(bool active) { m_confirmationRun = active; }

    // The record as the windows read it. Only the session writes it (and its tests, through
    // SessionTestAccess).
    const SessionRecord& View() const { return m_record; }
    bool Connected() const { return m_record.connected.load() != 0; }
    // The identified board's name as the panels show it ("Lumaslate R-30T"); empty before.
    QString DeviceLabel() const { return m_deviceLabel; }
    platform::Waiter& Waiter() { return m_waiter; }

    // tovelInit with the attach and detach handlers, then tovelOpen for the board's identity.
    // 0 on success, otherwise the first non-zero result.
    int OpenLink();
    // Clears connected, stops a running listener, closes and un-initialises the transport.
    void CloseLink();
    // True while the board is lent to another program and not yet back.
    bool Lent() const { return m_lent; }

    // The only way the application writes to the board. True when the packet was written, and
    // also (without writing) when not connected. A failure arms the retry of `kind` once per
    // attach; any other failure ends the connection (with MsgWriteErr while the board is still
    // there). GUI thread.
    bool Send(std::span<const std::uint8_t> packet, RetryKind kind);
    // A query (N = 1) for `code`.
    bool Query(std::uint8_t code, RetryKind kind);

    // --- the settings window's block operations (GUI thread; each waits at most 50 polls)
    enum class FirmwareStartResult { NotWritten, Refused, NoResponse, Accepted };
    // Announces a firmware file to the board (code 24) and waits for its answer.
    FirmwareStartResult StartFirmwareUpdate(const protocol::FirmwareStart& start);
    // Sends the firmware file unchanged in one packet (code 26) with firmware transfer running
    // set, so that the transport's progress goes to the firmware bar. The flag stays set while
    // the board works: its last progress report or its removal ends it. False (flag cleared)
    // when the packet was not written.
    bool SendFirmware(std::span<const std::uint8_t> file);

    enum class BlockAnswer { NotWritten, Written, Refused, NoAnswer };
    // Sends the header/footer block (code 40) with the panel poll stopped and header/footer
    // transfer running set, then waits for the board's answer. The poll stays stopped: the
    // caller restarts it once the answer has been shown.
    BlockAnswer SendHeaderFooterBlock(std::span<const std::uint8_t> block);
    // The last data-block answer since a block was sent: 0 none yet, 1 written, 2 refused.
    int BlockResult() const { return m_blockResult; }
    // Sends a data block (code 40) other than the header/footer strips (the factory reset's
    // clearing block) and waits for the board's answer; the panel poll is left alone.
    BlockAnswer SendDataBlock(std::span<const std::uint8_t> block);

    enum class SecurityResult { None = 0, Verified = 1, Failed = 2 };
    // Sends the encrypted lock block (code 29) and waits at most 50 polls for the board's echo:
    // Verified when the 40 bytes came back unchanged, Failed at the first difference (or an
    // answer too short to hold them), None when nothing came.
    SecurityResult SendSecurityBlock(std::span<const std::uint8_t> block);

    // Handles an application message or a private session event; false for any other event.
    bool Dispatch(QEvent* event);

    // Runs identification from the model name in the record.
    bool IdentifyModel();
    // The model selection: identification as if the board had named itself `modelName`.
    bool IdentifyAs(const QByteArray& modelName);

    // --- what the windows change in the record, besides the board's own reports
    // A setting the settings page has just written: its mirror holds it before the board's
    // answer (which may never come) replaces it.
    void StoreMirror(std::uint8_t code, int value);
    // The save type the image window's save dialog chose; the board's file-type setting writes
    // it too.
    void SetSaveType(std::int16_t saveType);
    // Forgets the last status error before the status is asked again, so that a board that does
    // not answer in time is not taken for one reporting the old error.
    void ForgetStatusError();
    // Forgets the colour prohibition, so that the board's next answer counts as a change (and
    // is followed as one) whatever its value.
    void ForgetColourProhibition();
    // The QC page's test scan reads the bare sheet: while it runs the board is not taken for a
    // T-30, so no projector capture joins the scan.
    void SetTestScanRunning(bool running);
    // Before the settings window opens: the queries it shows (nothing for the V-8).
    void SettingsRefresh();
    // The certification query of the service page.
    void QueryCertification();
    // the page display is about to show; the current page status follows as PageStatus.
    void AskPageStatus();
    // The panel appears: the colour controls follow the prohibition the board reported, as
    // UM_COLOUR_PROHIBITION. The mirror is read when the event is handled, not when it is
    // posted, so a reply that lands in between is not undone by the older value. Before the
    // board has answered since its arrival nothing happens (the start value 1 would prohibit
    // colour and clear the colour mirror of a board in colour); its answer does it.
    void FollowColourProhibition();

    // The system is about to sleep / has woken.
    void Suspend();
    void Resume();
    // The application ends (tray exit, end of the desktop session): timers off, link closed,
    // closing flag set.
    void EndForGood();

    // How often the start tries to show the tray icon, 50 ms apart, before it goes on without
    // one (101 by default; a desktop's tray may come up after the application). The attempts
    // after the first run on a timer: the link is opened meanwhile.
    void SetTrayAttempts(int attempts);
    void SetIntervals(const SessionIntervals& intervals);

    // The five timers. Poll: not for the V-8; screen keeper: T-30 only.
    void StartPanelPoll();
    void StopPanelPoll();
    void StartScreenKeeper();
    void StopScreenKeeper();
    void StartClock() { m_clock.start(); }
    void StopClock() { m_clock.stop(); }
    bool PanelPollActive() const { return m_panelPoll.isActive(); }
    bool ScreenKeeperActive() const { return m_screenKeeper.isActive(); }
    bool IdentificationRetryActive() const { return m_identificationRetry.isActive(); }
    bool LendGraceActive() const { return m_lendGrace.isActive(); }
    bool SettingsRetryActive() const { return m_settingsRetry.isActive(); }
    // a standby report came in and the look at its page is still to come.
    bool PageSettling() const { return m_pageSettle.isActive(); }
    void StopSettingsRetry() { m_settingsRetry.stop(); }

    // Transport callbacks through the client. Notification / listening thread.
    void OnAttach() override;
    void OnDetach() override;
    // One completed IN transfer, checked by the client as the main application checks packets.
    void OnPacket(std::span<const std::uint8_t> transfer) { m_client.Receive(transfer); }

  private:
    BlockAnswer AwaitBlockAnswer();
    void HandleStart();
    // One attempt at the tray icon; the next is 50 ms later until the attempts are spent.
    void TryTray();
    void HandleAttach(std::uint64_t link);
    void HandleLend();
    void TakeBack();
    void FirstQueries();
    void SettingsQueries();
    void HandleBoardGone();
    void HandleShowPanel();
    void HandlePageStatus();
    void PageSettled();
    void HandleColourProhibition(int value);
    void HandleBadPacket();
    void PanelPollTick();
    void OnReply(const protocol::PacketView& packet,
                 std::span<const std::uint8_t> transfer) override;
    void OnBadPacket() override;
    void OnProgress(int percent) override;
    void Notify(SessionNotice notice);
    void Post(int type, std::int64_t wParam = 0);
    // Posts from the packet handler: each holds a place in the backlog until dispatched.
    void PostFromBoard(int type, std::int64_t wParam = 0, BoardReply reply = {},
                       std::size_t backlogCost = 0);
    // The reply's part that touches the windows, handled on the GUI thread.
    void PostForWindows(BoardReply reply, std::size_t backlogCost);

    // Listening thread: the record's part of each reply, and what it posts.
    void Take(const BoardReply& reply, std::size_t backlogCost);
    void TakeSetting(const SettingReply& setting);
    void TakeStatus(const protocol::Status& status, std::size_t backlogCost);

    // GUI thread: one handler per signal group the replies go to.
    void ReplyToWindows(const BoardReply& reply);
    void ReportToPanel(const KeyRefusedReply& refused);
    void ReportToTransfers(const protocol::Status& status);
    void ReportToSettings(const protocol::BoardDateTime& time);
    void ReportToSettings(const ServiceAnswerReply& answer);
    void ReportToFirmware(const protocol::FirmwareProgress& progress);
    void ReportToSecurity(const CertificationReply& certification);
    void ReportToSecurity(const BlockReply& block);
    void ReportToSecurity(const SecurityEchoReply& echo);
    void ReportToStaff(const ShippingReply& shipping);
    void ReportToStaff(const FactoryFlagReply& flag);
    void ReportToStaff(const InspectionReply& inspection);

    friend class SessionTestAccess;

    client::BoardClient m_client;
    client::Backlog m_backlog;
    SessionTexts m_texts;
    QObject* m_target = nullptr;
    platform::Waiter& m_waiter;
    SessionRecord m_record;
    QString m_deviceLabel;
    int m_trayAttempts = 101;
    int m_trayAttemptsLeft = 0;
    std::function<bool()> m_showTray = [] { return true; };
    bool m_confirmationRun = false;
    int m_blockResult = 0;
    std::vector<std::uint8_t> m_expectedSecurityBlock;
    SecurityResult m_securityResult = SecurityResult::None;
    bool m_t30BeforeTestScan = false;
    // Which opening of the link an attach belongs to: one that comes after the link was closed
    // (lent, scanning) is stale and must not start a conversation on the closed link.
    std::atomic<std::uint64_t> m_linkGeneration = 0;
    bool m_linkOpen = false;     // the last OpenLink succeeded and no CloseLink came since
    bool m_linkStarted = false;  // OpenLink ran since the last CloseLink, successful or not
    bool m_lent = false;
    // A bad packet stopped the listener: whatever else it had posted before it stopped belongs
    // to the same fault. Until the next arrival.
    bool m_badLinkStopped = false;
    std::atomic<bool> m_pageStatusPending{false};  // a status reply's page event waits

    LinkSignals m_link;
    PanelSignals m_panel;
    SettingsSignals m_settings;
    FirmwareSignals m_firmware;
    TransferSignals m_transfers;
    SecuritySignals m_security;
    StaffSignals m_staff;
    NoticeSignals m_notices;

    QTimer m_clock;  // Timer1
    QTimer m_settingsRetry;
    QTimer m_identificationRetry;
    QTimer m_screenKeeper;
    QTimer m_panelPoll;
    // the look at the page once it has settled. A timer rather than a wait in the handler:
    // the handler may run inside another wait's event processing (the panel's show, a pause of
    // Set), which would be held for the whole settling time.
    QTimer m_pageSettle;
    // Lent: the borrower's time to open the board before the link is opened again.
    QTimer m_lendGrace;
};

}  // namespace deskmate::device

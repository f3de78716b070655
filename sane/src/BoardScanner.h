#pragma once
// One board conversation of the SANE backend, the one the data sources hold: identify the
// board (device information, versions), poll its state, start the scan to the PC on standby,
// ask for the image when the board is ready to send it, receive the image packet, and press
// stop when the frontend cancels.
//
// Threads: every public member runs on the frontend's thread. Tovel's threads only record what
// arrives (replies, image transfers, the board's removal) under the lock and wake the frontend's
// thread (the condition and the select pipe); the frontend's thread sends.

#include <sane/sane.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ScanLines.h"
#include "client/BoardClient.h"
#include "client/PageTour.h"
#include "platform/BoardLoan.h"
#include "protocol/ImageReceiver.h"
#include "protocol/Keys.h"
#include "protocol/Replies.h"

namespace deskmate::sane {

using Millis = std::chrono::milliseconds;

struct BoardIdentity {
    protocol::DeviceInfo info;
    protocol::Versions versions;
    protocol::ModelFamily family = protocol::ModelFamily::R30;
    bool colourAllowed = true;     // colour-mode prohibition 0 (the V-8 scans colour always)
    bool monochromeModel = false;  // prohibition 2: the monochrome board, named as its base
    // What a frontend shows as the model: the board's name, and that it is the monochrome one.
    std::string ModelText() const {
        return monochromeModel ? info.modelName + " monochrome" : info.modelName;
    }
    bool highResolution = false;  // the board's resolution setting (36): high
    bool colourMode = false;      // the board's colour-mode setting (14): colour
};

struct ScannerTimings {
    Millis attach{2500};     // for the board to arrive after opening
    Millis reply{2000};      // for a reply to a request
    Millis poll{100};        // between two status requests while the board works
    Millis scan{120000};     // from the start command to the image header
    Millis transfer{5000};   // without an image transfer before the image is given up
    Millis pageWalk{30000};  // for the sheet to reach the next page of an all-pages scan
};

class BoardScanner : private client::ClientEvents {
  public:
    explicit BoardScanner(ScannerTimings timings = {});
    ~BoardScanner() override;
    BoardScanner(const BoardScanner&) = delete;
    BoardScanner& operator=(const BoardScanner&) = delete;

    // Opens the transport, waits for the board and identifies it. DEVICE_BUSY when the board is
    // there but held by another program or in firmware-update mode, INVAL when there is none.
    // The running application of this user is asked to lend the board first, and told when
    // Disconnect gives it back.
    SANE_Status Connect();
    void Disconnect();
    const BoardIdentity& Identity() const { return m_identity; }

    // Sets a board setting (colour mode 14, resolution 36) and reads back what the board took.
    SANE_Status SetSetting(protocol::Code code, std::uint8_t value, std::uint8_t* taken);

    // R-35, all pages: walks the sheet as `tour` says until it stands on the next page to scan
    // (GOOD, the page in *page) or is back home (NO_DOCS). A board error, a sheet that never
    // arrives, or the board's removal end the walk with the status a scan would give. A cancel
    // during the walk turns the tour home.
    SANE_Status WalkTour(client::PageTour& tour, int* page);

    // Runs the conversation until the board scans for us (or has its image ready). The board's
    // own scan, which takes seconds, is waited for in Read: a frontend that only learns of its
    // client between two calls (saned) then notices a client gone and cancels in time.
    SANE_Status Start();
    // The image's geometry, once the image header has arrived (HeaderKnown).
    const ScanGeometry& Geometry() const { return m_geometry; }
    bool HeaderKnown() const { return m_headerKnown; }
    // Hands out the next output bytes: EOF after the last line, GOOD with *length 0 when
    // non-blocking and nothing is there yet. Until the image header has arrived it carries the
    // conversation on (status polls, the image request); non-blocking, one poll at a time.
    SANE_Status Read(SANE_Byte* data, SANE_Int maxLength, SANE_Int* length, bool blocking);
    // Stops the board (stop key) and ends the scan; the image bytes still on the way are taken
    // and dropped by the listener.
    void Cancel();
    bool Scanning() const { return m_scanning; }
    // Readable while Read has something (or an end) to tell.
    int SelectFd() const { return m_wakeRead; }

  private:
    struct Reply {
        std::uint8_t code = 0;
        std::vector<std::uint8_t> params;
    };

    // Tovel's threads.
    void OnAttach() override;
    void OnDetach() override;
    bool TakeTransfer(std::span<const std::uint8_t> transfer) override;
    void OnReply(const protocol::PacketView& packet, std::span<const std::uint8_t>) override;
    void OnBadPacket() override;
    void Wake();  // with the lock held
    void SignalFd();

    bool Send(protocol::Code code, std::initializer_list<std::uint8_t> params = {});
    std::optional<Reply> Request(protocol::Code code,
                                 std::initializer_list<std::uint8_t> params = {});
    SANE_Status RunStart();
    // The status polls of a scan: until the board scans for us (`untilHeader` false) or until
    // the image header has arrived. GOOD when there, nothing when non-blocking and not there
    // yet, else the failure that ended the scan.
    std::optional<SANE_Status> Converse(bool untilHeader, bool blocking);
    SANE_Status RunRead(SANE_Byte* data, SANE_Int maxLength, SANE_Int* length, bool blocking);
    std::optional<SANE_Status> WaitForHeader(bool blocking);
    SANE_Status FinishCancel();
    SANE_Status SendFailed();
    // Waits up to `limit` for `done`, in short slices (a cancel cannot notify).
    template <typename Done>
    void WaitSliced(std::unique_lock<std::mutex>& lock, Millis limit, Done done) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done() && !m_cancelled && std::chrono::steady_clock::now() < deadline)
            m_changed.wait_for(lock, Millis(20));
    }
    SANE_Status LinkFault() const;  // with the lock held: lost, bad packet, or GOOD
    void DrainWake();

    ScannerTimings m_timings;
    client::BoardClient m_client;
    platform::BoardLoan m_loan;
    BoardIdentity m_identity;
    bool m_open = false;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_attached = false;
    bool m_lost = false;
    bool m_badPacket = false;
    std::deque<Reply> m_replies;
    // Image reception (written on the listening thread).
    bool m_imageExpected = false;
    // Kept from scan to scan while the board is open: a fresh buffer would have every page of a
    // sheet faulted in again.
    std::unique_ptr<std::uint8_t[]> m_image;
    std::size_t m_imageCapacity = 0;
    std::optional<protocol::ImageReceiver> m_receiver;
    protocol::ImageReceiver::Status m_imageStatus = protocol::ImageReceiver::Status::Idle;
    std::size_t m_received = 0;
    // The image bytes the frontend's waiting read needs: transfers short of it do not wake the
    // frontend (a transfer is about a line; a read wants many).
    std::size_t m_wakeAtReceived = 0;
    ScanGeometry m_headerGeometry;  // from the image header, once it is there
    std::chrono::steady_clock::time_point m_lastTransfer;

    // The frontend's side of a scan.
    std::atomic<bool> m_scanning{false};
    std::atomic<bool> m_imageRequested{false};
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_inCall{false};  // Start or Read under way on the frontend's thread
    bool m_startSent = false;
    bool m_sawScanning = false;
    std::chrono::steady_clock::time_point m_scanDeadline;
    bool m_headerKnown = false;
    ScanGeometry m_geometry;  // the frontend thread's copy of m_headerGeometry
    std::size_t m_delivered = 0;

    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    // Set while the pipe holds a byte (or is about to): a read that finds lines, and a transfer
    // that completes one, then leave the pipe alone instead of writing it again.
    std::atomic<bool> m_wakePending{false};
};

}  // namespace deskmate::sane

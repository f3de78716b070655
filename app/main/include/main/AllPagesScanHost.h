#pragma once
// "Scan all pages" of an R-35 done by the application's pieces: the session walks the sheet with
// the page keys and reads the page status from its replies; each page is scanned as the scan
// button scans one (the link let go, the board's own data source, the link back) and joins the
// image window's pages, which show the run's progress and take its Stop.
//
// Threads: GUI thread only; the waits serve events, so Stop and the board's replies arrive.

#include <QObject>
#include <chrono>

#include "main/SheetSource.h"
#include "scan/AllPagesScan.h"

namespace deskmate::platform {
class Dialogs;
}
namespace deskmate::imagewin {
class TfrmImg;
}

namespace deskmate::main {

class TFormMain;

class AllPagesScanHost final : public scan::AllPagesHost {
  public:
    // How long one status request may wait for its reply, and the pause between two requests.
    struct Timing {
        std::chrono::milliseconds replyWait{2000};
        std::chrono::milliseconds pollInterval{100};
        // Status requests one walk may take: a page takes the board about two seconds, four
        // pages from the far end stay well inside.
        int pollLimit = 300;
    };

    AllPagesScanHost(TFormMain& main, imagewin::TfrmImg& image, platform::Dialogs& dialogs,
                     SheetSource& source);
    ~AllPagesScanHost() override;

    void SetTiming(const Timing& timing) { m_timing = timing; }
    // The whole run: asks before an unsaved image goes, scans pages 1 to 4, brings the sheet
    // home and says what failed. Nothing for a board without pages; a second call while one
    // runs is ignored.
    void Run();
    bool Running() const { return m_running; }

    std::optional<protocol::Status> AskStatus() override;
    bool SendKey(std::uint8_t number) override;
    void WaitPoll() override;
    void PageProgress(int page, int index, int count) override;
    scan::PageScan ScanPage(int page) override;
    bool CancelRequested() override;
    bool Connected() override;

  private:
    void Report(const scan::AllPagesOutcome& outcome);

    TFormMain& m_main;
    imagewin::TfrmImg& m_image;
    platform::Dialogs& m_dialogs;
    SheetSource& m_source;
    Timing m_timing;
    QMetaObject::Connection m_statusWatch;
    int m_statusReplies = 0;
    bool m_running = false;
    bool m_windowSized = false;
};

}  // namespace deskmate::main

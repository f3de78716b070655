#pragma once
// The application's side of TWAIN: it loads our source manager (libtwaindsm.so), finds the board's
// data source by name, asks it for one native-transfer image and hands that image on. Everything
// runs on the calling thread, which must own the Qt application: the data source's window and
// timers live there, and the acquisition pumps Qt's events and the manager's notifications.

#include <QImage>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace deskmate::image {

// Results of Initialise() and Acquire(); the numbers are the ones the scan sequence tests.
enum ScanResult : int {
    kScanDone = 0,
    kScanCannotInitialise = 3,
    kScanNoSource = 4,
    kScanCannotOpenSource = 5,
    kScanFailed = 6,
};

// The texts the data sources' names are searched for (case-sensitive).
inline constexpr const char* kR30SourceText = "VANTOR R-30 Series";
inline constexpr const char* kV8SourceText = "VANTOR V-8 Series";

class TwainClient {
  public:
    // Called inside Acquire() with each delivered image, in the depth the source chose (the
    // caller converts). The client frees the transfer's memory itself.
    using AfterScan = std::function<void(const QImage&)>;
    // Called with true just before the acquisition runs and false right after it (the hourglass
    // cursor, the menus and buttons the caller disables meanwhile).
    using BusyChanged = std::function<void(bool busy)>;

    // `managerPath` empty: libtwaindsm.so as the program's library path finds it (lib/ beside
    // bin/ in the build tree and the installation).
    explicit TwainClient(std::string managerPath = {});
    ~TwainClient();
    TwainClient(const TwainClient&) = delete;
    TwainClient& operator=(const TwainClient&) = delete;

    // Loads the manager and opens it with our application identity. 0, or 3 when the manager
    // cannot be loaded or opened. Does nothing and returns 0 once it has succeeded.
    int Initialise();
    bool Initialised() const { return m_initialised; }

    // The data sources' product names in the manager's order (empty before Initialise()).
    std::vector<std::string> SourceNames();

    // One acquisition from the first source whose name contains `searchedText`: 0 finished (an
    // image may or may not have arrived), 4 no such source (or not initialised), 5 the source
    // cannot be opened, 6 the acquisition failed. On 5 and 6 ScanErrorCode() holds the TWAIN
    // condition code. The source is closed again before this returns.
    int Acquire(const std::string& searchedText);

    std::uint16_t ScanErrorCode() const { return m_scanErrorCode; }
    // The product name of the source the last Acquire() chose (empty when none).
    const std::string& SourceName() const { return m_sourceName; }

    void SetAfterScan(AfterScan handler) { m_afterScan = std::move(handler); }
    void SetBusyChanged(BusyChanged handler) { m_busyChanged = std::move(handler); }
    // Bound on one acquisition; a source that neither delivers nor asks to be closed within it
    // fails the acquisition (6). Default 10 minutes: a board waits for its user's sheet.
    void SetTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }

    // The process-wide source manager (loaded and opened once).
    struct Manager;

  private:
    int RunAcquisition();
    int TransferImages();

    std::string m_managerPath;
    Manager* m_manager = nullptr;
    bool m_initialised = false;
    std::uint16_t m_scanErrorCode = 0;
    std::string m_sourceName;
    AfterScan m_afterScan;
    BusyChanged m_busyChanged;
    std::chrono::milliseconds m_timeLimit{std::chrono::minutes(10)};
};

}  // namespace deskmate::image

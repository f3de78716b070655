#include "image/TwainClient.h"

#include <dlfcn.h>
#include <malloc.h>
#include <poll.h>

#include <QCoreApplication>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "image/DibReader.h"
#include "twaindsm/TwainStrings.h"
#include "twaindsm/twain.h"

namespace deskmate::image {
namespace {

using platform::SetTwainString;
using platform::TwainString;

// Standard image capabilities our request sets that the shared header does not name: the data
// sources answer the ones they do not support with a failure, which the request ignores.
constexpr TW_UINT16 kCapBrightness = 0x1101;
constexpr TW_UINT16 kCapContrast = 0x1103;
constexpr TW_UINT16 kCapGamma = 0x1108;
constexpr TW_UINT16 kCapHighlight = 0x110a;
constexpr TW_UINT16 kCapOrientation = 0x1110;
constexpr TW_UINT16 kCapShadow = 0x1113;
constexpr TW_UINT16 kCapThreshold = 0x1123;
constexpr TW_UINT16 kCapXScaling = 0x1124;
constexpr TW_UINT16 kCapYScaling = 0x1125;
constexpr TW_UINT16 kOrientationRot0 = 0;

constexpr const char* kManagerLibrary = "libtwaindsm.so";

TW_UINT32 Fix32(double value) {
    const auto scaled = std::lround(value * 65536.0);
    TW_FIX32 fix{static_cast<TW_INT16>(scaled >> 16), static_cast<TW_UINT16>(scaled & 0xFFFF)};
    TW_UINT32 item = 0;
    std::memcpy(&item, &fix, sizeof fix);
    return item;
}

// The notifications the manager delivers through our entry while an acquisition runs. The
// manager calls back only from inside MSG_PROCESSEVENT on our own thread, so no lock is needed.
struct Notifications {
    bool transferReady = false;
    bool closeRequested = false;
};
Notifications* g_notifications = nullptr;

TW_UINT16 OnNotification(pTW_IDENTITY, pTW_IDENTITY, TW_UINT32, TW_UINT16, TW_UINT16 msg,
                         TW_MEMREF) {
    if (g_notifications == nullptr) return TWRC_SUCCESS;
    if (msg == MSG_XFERREADY) g_notifications->transferReady = true;
    if (msg == MSG_CLOSEDSREQ || msg == MSG_CLOSEDSOK) g_notifications->closeRequested = true;
    return TWRC_SUCCESS;
}

}  // namespace

// The source manager, loaded and opened once for the whole process: the manager keeps one
// application identity per process, and the data sources it loads stay in memory with it.
struct TwainClient::Manager {
    void* library = nullptr;
    DSMENTRYPROC entry = nullptr;
    TW_IDENTITY application{};
    TW_IDENTITY source{};

    TW_UINT16 Dsm(TW_UINT16 dat, TW_UINT16 msg, void* data) {
        return entry(&application, nullptr, DG_CONTROL, dat, msg, data);
    }
    TW_UINT16 Ds(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
        return entry(&application, &source, dg, dat, msg, data);
    }
    TW_UINT16 Condition(bool ofSource) {
        TW_STATUS status{};
        const TW_UINT16 rc = ofSource ? Ds(DG_CONTROL, DAT_STATUS, MSG_GET, &status)
                                      : Dsm(DAT_STATUS, MSG_GET, &status);
        return rc == TWRC_SUCCESS ? status.ConditionCode : TW_UINT16(TWCC_BUMMER);
    }
    void Set(TW_UINT16 cap, TW_UINT16 itemType, TW_UINT32 item) {
        TW_ONEVALUE one{itemType, item};
        TW_CAPABILITY capability{cap, TWON_ONEVALUE, &one};
        Ds(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability);
    }
};

namespace {
TwainClient::Manager* g_manager = nullptr;
}  // namespace

TwainClient::TwainClient(std::string managerPath) : m_managerPath(std::move(managerPath)) {}

TwainClient::~TwainClient() = default;

int TwainClient::Initialise() {
    if (m_initialised) return kScanDone;
    if (g_manager == nullptr) {
        const std::string path = m_managerPath.empty() ? kManagerLibrary : m_managerPath;
        void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            std::fprintf(stderr, "TWAIN: %s\n", dlerror());
            return kScanCannotInitialise;
        }
        auto entry = reinterpret_cast<DSMENTRYPROC>(dlsym(library, "DSM_Entry"));
        if (entry == nullptr) {
            dlclose(library);
            return kScanCannotInitialise;
        }
        auto manager = std::make_unique<Manager>();
        manager->library = library;
        manager->entry = entry;
        TW_IDENTITY& app = manager->application;
        app.Version.MajorNum = 1;
        app.Version.MinorNum = 0;
        app.Version.Language = TWLG_USA;
        app.Version.Country = TWCY_USA;
        SetTwainString(app.Version.Info, "VANTOR Lumaslate R-30 Sereis");
        app.ProtocolMajor = TWON_PROTOCOLMAJOR;
        app.ProtocolMinor = TWON_PROTOCOLMINOR;
        app.SupportedGroups = DG_CONTROL | DG_IMAGE;
        SetTwainString(app.Manufacturer, "VANTOR Corporation");
        SetTwainString(app.ProductFamily, "VANTOR DESKMATE");
        SetTwainString(app.ProductName, "Lumaslate");
        if (manager->Dsm(DAT_PARENT, MSG_OPENDSM, nullptr) != TWRC_SUCCESS) {
            // The library stays loaded: a manager that failed half-way may have started threads.
            return kScanCannotInitialise;
        }
        // Lives until the process ends: closing the manager would unload the sources' code
        // while Qt may still hold objects of theirs.
        g_manager = manager.release();
    }
    m_manager = g_manager;
    m_initialised = true;
    return kScanDone;
}

std::vector<std::string> TwainClient::SourceNames() {
    std::vector<std::string> names;
    if (!m_initialised) return names;
    TW_IDENTITY identity{};
    for (TW_UINT16 rc = m_manager->Dsm(DAT_IDENTITY, MSG_GETFIRST, &identity); rc == TWRC_SUCCESS;
         rc = m_manager->Dsm(DAT_IDENTITY, MSG_GETNEXT, &identity)) {
        names.emplace_back(TwainString(identity.ProductName));
    }
    return names;
}

int TwainClient::Acquire(const std::string& searchedText) {
    m_sourceName.clear();
    if (!m_initialised) return kScanNoSource;
    Manager& m = *m_manager;

    // The first source in the manager's order whose name holds the text.
    TW_IDENTITY identity{};
    bool found = false;
    for (TW_UINT16 rc = m.Dsm(DAT_IDENTITY, MSG_GETFIRST, &identity); rc == TWRC_SUCCESS;
         rc = m.Dsm(DAT_IDENTITY, MSG_GETNEXT, &identity)) {
        if (TwainString(identity.ProductName).find(searchedText) != std::string_view::npos) {
            found = true;
            break;
        }
    }
    if (!found) return kScanNoSource;
    m_sourceName = std::string(TwainString(identity.ProductName));

    m.source = identity;
    if (m.Dsm(DAT_IDENTITY, MSG_OPENDS, &m.source) != TWRC_SUCCESS) {
        m_scanErrorCode = m.Condition(false);
        return kScanCannotOpenSource;
    }
    TW_CALLBACK callback{reinterpret_cast<TW_MEMREF>(&OnNotification), 0, 0};
    m.Ds(DG_CONTROL, DAT_CALLBACK, MSG_REGISTER_CALLBACK, &callback);

    // The acquisition request: what the data source cannot honour it answers with a failure and
    // decides itself; the delivered image is converted whatever it is.
    m.Set(ICAP_XFERMECH, TWTY_UINT16, TWSX_NATIVE);
    m.Set(ICAP_COMPRESSION, TWTY_UINT16, TWCP_NONE);
    m.Set(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_PALETTE);
    m.Set(ICAP_BITDEPTH, TWTY_UINT16, 8);
    m.Set(ICAP_XRESOLUTION, TWTY_FIX32, Fix32(72));
    m.Set(ICAP_YRESOLUTION, TWTY_FIX32, Fix32(72));
    TW_IMAGELAYOUT layout{};
    if (m.Ds(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &layout) == TWRC_SUCCESS) {
        layout.Frame.Left = TW_FIX32{0, 0};
        layout.Frame.Top = TW_FIX32{0, 0};
        m.Ds(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout);
    }
    m.Set(CAP_INDICATORS, TWTY_BOOL, TRUE_TW);
    m.Set(kCapOrientation, TWTY_UINT16, kOrientationRot0);
    m.Set(kCapBrightness, TWTY_FIX32, Fix32(0));
    m.Set(kCapContrast, TWTY_FIX32, Fix32(0));
    m.Set(kCapGamma, TWTY_FIX32, Fix32(2.2));
    m.Set(kCapHighlight, TWTY_FIX32, Fix32(255));
    m.Set(kCapThreshold, TWTY_FIX32, Fix32(128));
    m.Set(kCapShadow, TWTY_FIX32, Fix32(0));
    m.Set(kCapXScaling, TWTY_FIX32, Fix32(1.0));
    m.Set(kCapYScaling, TWTY_FIX32, Fix32(1.0));

    if (m_busyChanged) m_busyChanged(true);
    const int result = RunAcquisition();
    m.Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, nullptr);
    m.Dsm(DAT_IDENTITY, MSG_CLOSEDS, &m.source);
    if (m_busyChanged) m_busyChanged(false);
    return result;
}

int TwainClient::RunAcquisition() {
    Manager& m = *m_manager;
    // Asked before enabling: from then on the manager keeps the notifications for this thread
    // instead of calling at once from the source's thread.
    TW_INT32 descriptor = -1;
    m.Dsm(DAT_DSMNOTIFY, MSG_GET, &descriptor);
    TW_USERINTERFACE ui{FALSE_TW, FALSE_TW, nullptr};
    if (m.Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui) != TWRC_SUCCESS) {
        m_scanErrorCode = m.Condition(true);
        return kScanFailed;
    }

    Notifications notifications;
    g_notifications = &notifications;
    struct Reset {
        ~Reset() { g_notifications = nullptr; }
    } reset;

    const auto deadline = std::chrono::steady_clock::now() + m_timeLimit;
    while (!notifications.closeRequested) {
        if (std::chrono::steady_clock::now() >= deadline) {
            m_scanErrorCode = TWCC_OPERATIONERROR;
            return kScanFailed;
        }
        // The source's window and timers run in Qt's loop on this thread; its notifications
        // come through the manager's descriptor.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (descriptor >= 0) {
            pollfd p{descriptor, POLLIN, 0};
            if (poll(&p, 1, 10) == 1) m.Dsm(DAT_DSMNOTIFY, MSG_PROCESSEVENT, nullptr);
        }
        if (!notifications.transferReady) continue;
        notifications.transferReady = false;
        if (const int transfer = TransferImages(); transfer != kScanDone) return transfer;
        return kScanDone;
    }
    return kScanDone;
}

int TwainClient::TransferImages() {
    Manager& m = *m_manager;
    for (;;) {
        TW_HANDLE handle = nullptr;
        const TW_UINT16 rc = m.Ds(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle);
        if (rc == TWRC_XFERDONE && handle != nullptr) {
            // The source allocated the block with malloc: its usable size bounds what the bitmap
            // header may claim.
            const std::size_t size = malloc_usable_size(handle);
            QString error;
            const QImage image = ReadDib(static_cast<const std::uint8_t*>(handle), size, &error);
            std::free(handle);
            if (image.isNull()) {
                std::fprintf(stderr, "TWAIN: %s\n", qPrintable(error));
            } else if (m_afterScan) {
                m_afterScan(image);
            }
        } else if (rc != TWRC_CANCEL) {
            m_scanErrorCode = m.Condition(true);
            TW_PENDINGXFERS pending{};
            m.Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
            return kScanFailed;
        }
        // Once a block of megabytes has been freed, glibc serves the next ones from its heap and
        // keeps them when they are freed: without this the bitmap and its decoded copy would
        // stay resident beside the sheet for as long as the program runs.
        malloc_trim(0);
        TW_PENDINGXFERS pending{};
        m.Ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
        if (pending.Count == 0) return kScanDone;
    }
}

}  // namespace deskmate::image

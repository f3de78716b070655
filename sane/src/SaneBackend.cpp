// The SANE 1.0 entry points of the copy board (libsane-deskmate.so.1). libsane's dll backend
// loads this library by name and calls sane_deskmate_<function>; it prefixes our device names
// with "deskmate:".
//
// Tovel holds one board per process, so there is one handle at a time; a second open in the
// same process is busy, a second process finds the board held and is busy as well.

#include <sane/sane.h>
#include <sane/saneopts.h>
#include <stdlib.h>

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BoardScanner.h"
#include "DebugLog.h"
#include "ScanOptions.h"
#include "tovel.h"

#define DESKMATE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace deskmate::sane;

constexpr SANE_Int kBuild = 1;
constexpr const char* kVendor = "VANTOR";
constexpr const char* kType = "whiteboard scanner";
// The name of a board that another program holds (its model is not known then).
constexpr const char* kAnyBoard = "board";

struct Handle {
    BoardScanner scanner;
    ScanOptions options;
    bool nonBlocking = false;
    // The board's own colour and resolution settings before we changed them for a scan; put
    // back when the frontend closes, so the board's copies come out as before.
    bool restoreColour = false;
    bool restoreResolution = false;
    // Source "All pages": the R-35's tour, from the first sane_start of a batch until the sheet
    // is home again. `pageRead` is set once the page handed out was read to its end; a page
    // not read to its end (cancelled) ends the batch.
    std::optional<deskmate::client::PageTour> tour;
    bool pageRead = false;
};

// Ends a batch the frontend leaves before its end: the sheet goes back to its page.
void EndTour(Handle& h) {
    if (!h.tour) return;
    if (!h.tour->Done()) {
        h.tour->Cancel();
        int page = 0;
        h.scanner.WalkTour(*h.tour, &page);
    }
    h.tour.reset();
}

// All pages: walks to the batch's next page, or home after the last (NO_DOCS).
SANE_Status NextPage(Handle& h) {
    if (!h.tour) {
        h.tour.emplace();
    } else if (h.pageRead) {
        h.tour->PageScanned();
    } else {
        h.tour->Cancel();
    }
    h.pageRead = false;
    int page = 0;
    const SANE_Status status = h.scanner.WalkTour(*h.tour, &page);
    if (status == SANE_STATUS_GOOD) {
        DebugLog(3, "page %d of %d", page, deskmate::client::PageTour::kPageCount);
        return status;
    }
    h.tour.reset();
    return status == SANE_STATUS_CANCELLED ? SANE_STATUS_NO_DOCS : status;
}

std::mutex g_mutex;  // guards the globals below (frontends may call from several threads)
std::unique_ptr<Handle> g_handle;

// sane_cancel may come from a signal handler or another thread while sane_close frees the
// handle, so it cannot take g_mutex: it finds the handle through this pointer, and close clears
// the pointer and waits for the cancels already inside before it frees anything. Sequentially
// consistent on both sides: either the cancel sees the pointer cleared, or close sees the cancel
// counted.
std::atomic<Handle*> g_cancellable{nullptr};
std::atomic<int> g_cancelsInside{0};

void WithdrawFromCancel() {
    g_cancellable.store(nullptr);
    // A cancel in a signal handler on this very thread has run to its end before we get here.
    while (g_cancelsInside.load() > 0) std::this_thread::yield();
}

// The board's model name as it goes into a device's name and model: only printable ASCII, so
// that a board answering garbage cannot put bytes into frontends' lists and command lines that
// they cannot show or type. A name with nothing left names any board.
std::string Printable(const std::string& text) {
    std::string kept;
    for (const char c : text)
        if (c >= ' ' && c < 0x7F) kept += c;
    return kept;
}
std::string DeviceName(const std::string& modelName) {
    const std::string name = Printable(modelName);
    return name.empty() ? std::string(kAnyBoard) : name;
}

struct DeviceList {
    std::vector<std::unique_ptr<SANE_Device>> devices;
    std::vector<std::string> texts;  // backing store of the devices' strings
    std::vector<const SANE_Device*> pointers;
};
DeviceList g_devices;

void AddDevice(const std::string& name, const std::string& model) {
    // Reserve, so the strings' storage does not move under the earlier devices.
    g_devices.texts.reserve(16);
    if (g_devices.texts.size() + 2 > g_devices.texts.capacity()) return;
    g_devices.texts.push_back(name);
    const char* nameText = g_devices.texts.back().c_str();
    g_devices.texts.push_back(model);
    auto device = std::make_unique<SANE_Device>();
    device->name = nameText;
    device->vendor = kVendor;
    device->model = g_devices.texts.back().c_str();
    device->type = kType;
    g_devices.devices.push_back(std::move(device));
}

}  // namespace

DESKMATE_EXPORT SANE_Status sane_deskmate_init(SANE_Int* version, SANE_Auth_Callback) {
    if (version) *version = SANE_VERSION_CODE(SANE_CURRENT_MAJOR, 0, kBuild);
    // A frontend such as scanimage writes the image on standard output: the transport's
    // announcement of its listener must not land in it. Set here, the frontend's first call,
    // before any transport is opened.
    ::setenv(TOVEL_QUIET_ENV, "1", 1);
    DebugLog(3, "init (build %d)", kBuild);
    return SANE_STATUS_GOOD;
}

DESKMATE_EXPORT void sane_deskmate_exit() {
    std::lock_guard lock(g_mutex);
    WithdrawFromCancel();
    g_handle.reset();
    g_devices = {};
}

DESKMATE_EXPORT SANE_Status sane_deskmate_get_devices(const SANE_Device*** list, SANE_Bool) {
    if (!list) return SANE_STATUS_INVAL;
    std::lock_guard lock(g_mutex);
    g_devices = {};
    if (g_handle) {
        // Open here already: the transport has one board per process, ask the open handle.
        const auto& id = g_handle->scanner.Identity();
        AddDevice(DeviceName(id.info.modelName), Printable(id.ModelText()));
    } else {
        BoardScanner probe;
        switch (probe.Connect()) {
            case SANE_STATUS_GOOD:
                AddDevice(DeviceName(probe.Identity().info.modelName),
                          Printable(probe.Identity().ModelText()));
                break;
            case SANE_STATUS_DEVICE_BUSY:
                // There, but another program holds it: listed, its model unknown until free.
                AddDevice(kAnyBoard, "copy board (in use)");
                break;
            default:
                break;
        }
    }
    for (const auto& device : g_devices.devices) g_devices.pointers.push_back(device.get());
    g_devices.pointers.push_back(nullptr);
    *list = g_devices.pointers.data();
    return SANE_STATUS_GOOD;
}

DESKMATE_EXPORT SANE_Status sane_deskmate_open(SANE_String_Const name, SANE_Handle* handle) {
    if (!handle) return SANE_STATUS_INVAL;
    std::lock_guard lock(g_mutex);
    if (g_handle) return SANE_STATUS_DEVICE_BUSY;
    auto opened = std::make_unique<Handle>();
    if (const SANE_Status status = opened->scanner.Connect(); status != SANE_STATUS_GOOD)
        return status;
    const std::string wanted = name ? std::string(name, strnlen(name, 64)) : std::string();
    const auto& id = opened->scanner.Identity();
    if (!wanted.empty() && wanted != kAnyBoard && wanted != DeviceName(id.info.modelName)) {
        DebugLog(1, "no board named %s here (the board is %s)", wanted.c_str(),
                 id.info.modelName.c_str());
        return SANE_STATUS_INVAL;
    }
    opened->options.Describe(id);
    g_handle = std::move(opened);
    g_cancellable.store(g_handle.get());
    *handle = g_handle.get();
    return SANE_STATUS_GOOD;
}

DESKMATE_EXPORT void sane_deskmate_close(SANE_Handle handle) {
    std::lock_guard lock(g_mutex);
    if (!g_handle || handle != g_handle.get()) return;
    WithdrawFromCancel();
    BoardScanner& scanner = g_handle->scanner;
    if (scanner.Scanning()) scanner.Cancel();
    EndTour(*g_handle);
    std::uint8_t taken = 0;
    if (g_handle->restoreColour)
        scanner.SetSetting(deskmate::protocol::Code::ColorMode,
                           scanner.Identity().colourMode ? 1 : 0, &taken);
    if (g_handle->restoreResolution)
        scanner.SetSetting(deskmate::protocol::Code::Resolution,
                           scanner.Identity().highResolution ? 1 : 0, &taken);
    g_handle.reset();
}

DESKMATE_EXPORT const SANE_Option_Descriptor* sane_deskmate_get_option_descriptor(
    SANE_Handle handle, SANE_Int option) {
    if (!g_handle || handle != g_handle.get()) return nullptr;
    return g_handle->options.Descriptor(option);
}

DESKMATE_EXPORT SANE_Status sane_deskmate_control_option(SANE_Handle handle, SANE_Int option,
                                                         SANE_Action action, void* value,
                                                         SANE_Int* info) {
    if (!g_handle || handle != g_handle.get()) return SANE_STATUS_INVAL;
    if (action != SANE_ACTION_GET_VALUE && g_handle->scanner.Scanning())
        return SANE_STATUS_DEVICE_BUSY;
    const bool allPages = g_handle->options.AllPages();
    const SANE_Status status = g_handle->options.Control(option, action, value, info);
    // A new source starts a new batch; the one under way takes its sheet home.
    if (allPages != g_handle->options.AllPages()) EndTour(*g_handle);
    return status;
}

DESKMATE_EXPORT SANE_Status sane_deskmate_get_parameters(SANE_Handle handle,
                                                         SANE_Parameters* params) {
    if (!g_handle || handle != g_handle.get() || !params) return SANE_STATUS_INVAL;
    const BoardScanner& scanner = g_handle->scanner;
    // During a scan the image header's sizes; before it the board's sheet. While the board
    // still scans, the lines are not known yet (a T-30 adds its printed strips): -1, which
    // frontends take as "until the end".
    ScanGeometry g = g_handle->options.ExpectedGeometry(scanner.Identity());
    const bool headerKnown = scanner.Scanning() && scanner.HeaderKnown();
    if (headerKnown) g = scanner.Geometry();
    params->format = g.colour ? SANE_FRAME_RGB : SANE_FRAME_GRAY;
    params->last_frame = SANE_TRUE;
    params->depth = 8;
    params->pixels_per_line = static_cast<SANE_Int>(g.width);
    params->lines = headerKnown || !scanner.Scanning() ? static_cast<SANE_Int>(g.height) : -1;
    params->bytes_per_line = static_cast<SANE_Int>(g.BytesPerLine());
    return SANE_STATUS_GOOD;
}

DESKMATE_EXPORT SANE_Status sane_deskmate_start(SANE_Handle handle) {
    if (!g_handle || handle != g_handle.get()) return SANE_STATUS_INVAL;
    Handle& h = *g_handle;
    if (h.scanner.Scanning()) return SANE_STATUS_DEVICE_BUSY;
    h.nonBlocking = false;
    // The board scans in its own colour mode and resolution: set them to what was chosen.
    const auto& id = h.scanner.Identity();
    std::uint8_t taken = 0;
    const bool colour = h.options.Colour();
    if (colour != id.colourMode || h.restoreColour) {
        const SANE_Status status =
            h.scanner.SetSetting(deskmate::protocol::Code::ColorMode, colour ? 1 : 0, &taken);
        if (status != SANE_STATUS_GOOD) return status;
        h.restoreColour = true;
    }
    if (h.options.HasResolutionChoice()) {
        const bool high = h.options.High();
        if (high != id.highResolution || h.restoreResolution) {
            const SANE_Status status =
                h.scanner.SetSetting(deskmate::protocol::Code::Resolution, high ? 1 : 0, &taken);
            if (status != SANE_STATUS_GOOD) return status;
            h.restoreResolution = true;
        }
    }
    if (h.options.AllPages()) {
        if (const SANE_Status status = NextPage(h); status != SANE_STATUS_GOOD) return status;
    }
    const SANE_Status status = h.scanner.Start();
    if (status != SANE_STATUS_GOOD && h.tour) {
        // The page that failed ends the batch; the sheet still goes home.
        h.tour->PageFailed();
        DebugLog(1, "page %d failed", h.tour->FailedPage());
        EndTour(h);
    }
    return status;
}

DESKMATE_EXPORT SANE_Status sane_deskmate_read(SANE_Handle handle, SANE_Byte* data,
                                               SANE_Int maxLength, SANE_Int* length) {
    if (length) *length = 0;
    if (!g_handle || handle != g_handle.get() || !data || !length || maxLength < 0)
        return SANE_STATUS_INVAL;
    Handle& h = *g_handle;
    const SANE_Status status = h.scanner.Read(data, maxLength, length, !h.nonBlocking);
    if (status == SANE_STATUS_EOF) h.pageRead = true;
    // The board's scan is waited for here, not in start: a page that fails now ends the batch
    // as one that failed to start does, and the sheet still goes home.
    if (status != SANE_STATUS_GOOD && status != SANE_STATUS_EOF &&
        status != SANE_STATUS_CANCELLED && h.tour) {
        h.tour->PageFailed();
        DebugLog(1, "page %d failed", h.tour->FailedPage());
        EndTour(h);
    }
    return status;
}

DESKMATE_EXPORT void sane_deskmate_cancel(SANE_Handle handle) {
    // No lock: frontends cancel from signal handlers. A handle already closed is ignored.
    g_cancelsInside.fetch_add(1);
    Handle* h = g_cancellable.load();
    if (h && handle == h) h->scanner.Cancel();
    g_cancelsInside.fetch_sub(1);
}

DESKMATE_EXPORT SANE_Status sane_deskmate_set_io_mode(SANE_Handle handle, SANE_Bool nonBlocking) {
    if (!g_handle || handle != g_handle.get()) return SANE_STATUS_INVAL;
    if (!g_handle->scanner.Scanning()) return SANE_STATUS_INVAL;
    g_handle->nonBlocking = nonBlocking == SANE_TRUE;
    return SANE_STATUS_GOOD;
}

DESKMATE_EXPORT SANE_Status sane_deskmate_get_select_fd(SANE_Handle handle, SANE_Int* fd) {
    if (!g_handle || handle != g_handle.get() || !fd) return SANE_STATUS_INVAL;
    if (!g_handle->scanner.Scanning()) return SANE_STATUS_INVAL;
    *fd = g_handle->scanner.SelectFd();
    return SANE_STATUS_GOOD;
}

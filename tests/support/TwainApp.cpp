/*
 * Loads the manager library straight from the build tree and drives it through its single entry
 * point, as a TWAIN application would. Dsm addresses the manager, Ds the currently chosen source,
 * both with the one application identity filled in by the constructor. The expected order is
 * OpenManager, then OpenSource, then WaitForNotifications or DeliverNow. Notifications reach a
 * file-scope callback that appends to a shared list, which each delivery hands back and empties.
 * The destructor closes the source and then the manager, but only those that were opened.
 */
#include "TwainApp.h"

#include <dlfcn.h>
#include <poll.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "twaindsm/TwainStrings.h"

namespace deskmate::testing {
namespace {

// The callback is registered as a plain function with a zero reference constant, so what it
// records lives at file scope and every TwainApp shares it; the constructor clears both.
std::vector<ReceivedNotification> g_received;
std::function<void(TW_UINT16)> g_onNotification;

// Records the message, the thread it arrived on and the sender's product name before running the
// hook, so a hook that calls the manager finds its own notification already listed.
TW_UINT16 OnNotification(pTW_IDENTITY origin, pTW_IDENTITY, TW_UINT32, TW_UINT16, TW_UINT16 msg,
                         TW_MEMREF) {
    g_received.push_back(
        {msg, std::this_thread::get_id(), std::string(platform::TwainString(origin->ProductName))});
    if (g_onNotification) g_onNotification(msg);
    return TWRC_SUCCESS;
}

}  // namespace

TwainApp::TwainApp() {
    const std::string path = std::string(DESKMATE_BINARY_DIR) + "/lib/libtwaindsm.so";
    // RTLD_NOW resolves every symbol at load, so a broken library fails here rather than mid-test;
    // RTLD_LOCAL keeps its symbols out of the global namespace.
    m_library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_library == nullptr) throw std::runtime_error(dlerror());
    m_entry = reinterpret_cast<DSMENTRYPROC>(dlsym(m_library, "DSM_Entry"));
    if (m_entry == nullptr) throw std::runtime_error("no DSM_Entry");
    m_app.Version.MajorNum = 1;
    m_app.ProtocolMajor = TWON_PROTOCOLMAJOR;
    m_app.ProtocolMinor = TWON_PROTOCOLMINOR;
    m_app.SupportedGroups = DG_CONTROL | DG_IMAGE;
    platform::SetTwainString(m_app.Manufacturer, "Test maker");
    platform::SetTwainString(m_app.ProductFamily, "Tests");
    platform::SetTwainString(m_app.ProductName, "twain tests");
    g_received.clear();
    g_onNotification = nullptr;
}

void TwainApp::SetOnNotification(std::function<void(TW_UINT16)> hook) {
    g_onNotification = std::move(hook);
}

TwainApp::~TwainApp() {
    if (m_sourceOpen) CloseSource();
    if (m_managerOpen) Dsm(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, nullptr);
    // The manager stays loaded: sources may hold it, and the process ends soon anyway.
}

TW_UINT16 TwainApp::Dsm(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
    return m_entry(&m_app, nullptr, dg, dat, msg, data);
}

TW_UINT16 TwainApp::Ds(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
    return m_entry(&m_app, &m_source, dg, dat, msg, data);
}

TW_UINT16 TwainApp::DsmCondition() {
    TW_STATUS status{};
    Dsm(DG_CONTROL, DAT_STATUS, MSG_GET, &status);
    return status.ConditionCode;
}

TW_UINT16 TwainApp::DsCondition() {
    TW_STATUS status{};
    Ds(DG_CONTROL, DAT_STATUS, MSG_GET, &status);
    return status.ConditionCode;
}

bool TwainApp::OpenManager() {
    m_managerOpen = Dsm(DG_CONTROL, DAT_PARENT, MSG_OPENDSM, nullptr) == TWRC_SUCCESS;
    return m_managerOpen;
}

std::vector<TW_IDENTITY> TwainApp::Sources() {
    std::vector<TW_IDENTITY> sources;
    TW_IDENTITY identity{};
    // GETFIRST starts the walk and GETNEXT continues it into the same buffer until any result
    // other than success ends the loop; each identity is copied into the vector.
    for (TW_UINT16 rc = Dsm(DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &identity); rc == TWRC_SUCCESS;
         rc = Dsm(DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &identity)) {
        sources.push_back(identity);
    }
    return sources;
}

bool TwainApp::OpenSource(const std::string& name, Delivery delivery, TW_UINT16 callbackDat) {
    for (const TW_IDENTITY& identity : Sources()) {
        // Substring match, so the first source in catalog order whose name contains `name` wins;
        // when nothing matches or the open fails the result is false.
        if (platform::TwainString(identity.ProductName).find(name) != std::string_view::npos) {
            m_source = identity;
            if (Dsm(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &m_source) != TWRC_SUCCESS) {
                return false;
            }
            // Set before the callback is registered, so a failed registration still leaves the
            // destructor to close the source.
            m_sourceOpen = true;
            if (delivery == Delivery::Queued) {
                TW_INT32 descriptor = -1;
                Dsm(DG_CONTROL, DAT_DSMNOTIFY, MSG_GET, &descriptor);
            }
            // The return value reports only whether the callback registration succeeded.
            TW_CALLBACK callback{reinterpret_cast<TW_MEMREF>(&OnNotification), 0, 0};
            return Ds(DG_CONTROL, callbackDat, MSG_REGISTER_CALLBACK, &callback) == TWRC_SUCCESS;
        }
    }
    return false;
}

void TwainApp::CloseSource() {
    // The result of disabling is ignored, and the source is closed through the manager whatever it
    // returns.
    Ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, nullptr);
    Dsm(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &m_source);
    m_sourceOpen = false;
}

std::vector<ReceivedNotification> TwainApp::WaitForNotifications(int timeoutMs) {
    TW_INT32 fd = -1;
    if (Dsm(DG_CONTROL, DAT_DSMNOTIFY, MSG_GET, &fd) != TWRC_SUCCESS) return {};
    pollfd p{fd, POLLIN, 0};
    // Anything but exactly one ready descriptor, whether a timeout (0) or an error (-1), returns
    // an empty list without processing events.
    if (poll(&p, 1, timeoutMs) != 1) return {};
    return DeliverNow();
}

std::vector<ReceivedNotification> TwainApp::DeliverNow() {
    Dsm(DG_CONTROL, DAT_DSMNOTIFY, MSG_PROCESSEVENT, nullptr);
    // Hands back what the callback gathered and leaves the list empty for the next delivery.
    return std::exchange(g_received, {});
}

OneValue GetCapability(TwainApp& app, TW_UINT16 msg, TW_UINT16 cap) {
    TW_CAPABILITY capability{cap, TWON_DONTCARE16, nullptr};
    OneValue result;
    result.returnCode = app.Ds(DG_CONTROL, DAT_CAPABILITY, msg, &capability);
    result.conType = capability.ConType;
    // Item fields are filled only for a successful one-value answer; any other container leaves
    // itemType and item at 0, with conType still recorded.
    if (result.returnCode == TWRC_SUCCESS && capability.ConType == TWON_ONEVALUE) {
        const auto* one = static_cast<const TW_ONEVALUE*>(capability.hContainer);
        result.itemType = one->ItemType;
        result.item = one->Item;
    }
    // The container is freed only after a successful answer.
    if (result.returnCode == TWRC_SUCCESS) std::free(capability.hContainer);
    return result;
}

TW_UINT16 SetCapability(TwainApp& app, TW_UINT16 cap, TW_UINT16 itemType, TW_UINT32 item) {
    TW_ONEVALUE one{itemType, item};
    TW_CAPABILITY capability{cap, TWON_ONEVALUE, &one};
    return app.Ds(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability);
}

TW_UINT32 Fix32(TW_INT16 whole) {
    TW_FIX32 fix{whole, 0};
    TW_UINT32 item = 0;
    // Copies the bytes rather than casting, so a TW_ONEVALUE Item carries a fixed-point value with
    // whole part `whole` and zero fraction, e.g. 300 for 300.0.
    std::memcpy(&item, &fix, sizeof fix);
    return item;
}

}  // namespace deskmate::testing

#pragma once
// A TWAIN application as tests need one: loads the real libtwaindsm.so from the build tree,
// opens the manager, finds and opens a source and receives its notifications on this thread.

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "twaindsm/twain.h"

namespace deskmate::testing {

struct ReceivedNotification {
    TW_UINT16 message = MSG_NULL;
    std::thread::id thread;
    std::string sourceName;
};

class TwainApp {
  public:
    TwainApp();
    ~TwainApp();

    TW_UINT16 Dsm(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data);
    TW_UINT16 Ds(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data);
    TW_UINT16 DsmCondition();
    TW_UINT16 DsCondition();

    // MSG_OPENDSM; true on success.
    bool OpenManager();
    // The catalog in the manager's order.
    std::vector<TW_IDENTITY> Sources();
    // How the callback receives notifications: when DeliverNow asks (the manager's descriptor
    // taken), or at once on the source's thread, as TWAIN 2 applications get them.
    enum class Delivery { Queued, Immediate };
    // Opens the first source whose product name contains `name` and registers the callback
    // with `callbackDat` (DAT_CALLBACK or DAT_CALLBACK2).
    bool OpenSource(const std::string& name, Delivery delivery = Delivery::Queued,
                    TW_UINT16 callbackDat = DAT_CALLBACK);
    void CloseSource();

    // Waits (bounded) until the manager's descriptor is readable, then delivers. Returns what
    // the callback received during the delivery.
    std::vector<ReceivedNotification> WaitForNotifications(int timeoutMs = 10000);
    // Delivers whatever waits, without waiting.
    std::vector<ReceivedNotification> DeliverNow();

    // Runs inside the callback, after the notification is recorded; may call the manager.
    void SetOnNotification(std::function<void(TW_UINT16)> hook);

    TW_IDENTITY& Application() { return m_app; }
    TW_IDENTITY& Source() { return m_source; }
    DSMENTRYPROC Entry() const { return m_entry; }

  private:
    void* m_library = nullptr;
    DSMENTRYPROC m_entry = nullptr;
    TW_IDENTITY m_app{};
    TW_IDENTITY m_source{};
    bool m_managerOpen = false;
    bool m_sourceOpen = false;
};

// Capability helpers: the container answered is freed here.
struct OneValue {
    TW_UINT16 returnCode = TWRC_FAILURE;
    TW_UINT16 conType = 0;
    TW_UINT16 itemType = 0;
    TW_UINT32 item = 0;
};
OneValue GetCapability(TwainApp& app, TW_UINT16 msg, TW_UINT16 cap);
TW_UINT16 SetCapability(TwainApp& app, TW_UINT16 cap, TW_UINT16 itemType, TW_UINT32 item);
TW_UINT32 Fix32(TW_INT16 whole);

}  // namespace deskmate::testing

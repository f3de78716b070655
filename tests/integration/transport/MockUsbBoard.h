#pragma once
// A 0x1335:0x1006 board inside a umockdev testbed, answering Debian's own libusb through usbfs
// ioctls: bulk OUT 0x01 taken (or stalled), bulk IN 0x82 fed from a queue, URBs discarded on
// cancel. The process must run under umockdev-wrapper (its preload library).

#include <umockdev.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace deskmate::transport::test {

class MockUsbBoard {
  public:
    using Bytes = std::vector<std::uint8_t>;

    MockUsbBoard();
    ~MockUsbBoard();
    MockUsbBoard(const MockUsbBoard&) = delete;
    MockUsbBoard& operator=(const MockUsbBoard&) = delete;

    static bool InMockEnvironment();

    void Plug();
    // The remove uevent libusb's hotplug monitor notices.
    void Unplug();
    // One IN transfer, handed to the next read on 0x82.
    void Queue(Bytes transfer);
    // Stops (or resumes) completing OUT transfers.
    void SetStalled(bool stalled);
    // OUT transfers submitted and held by the stall.
    std::size_t HeldOut();
    std::vector<Bytes> OutTransfers();

  private:
    static gboolean OnIoctl(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, gpointer self);
    gboolean HandleIoctl(UMockdevIoctlClient* client);
    bool ReapOne(UMockdevIoctlClient* client, UMockdevIoctlData* argument);

    UMockdevTestbed* m_testbed = nullptr;
    UMockdevIoctlBase* m_handler = nullptr;
    gchar* m_devicePath = nullptr;

    std::mutex m_mutex;  // the handler runs on umockdev's own thread
    bool m_stalled = false;
    std::deque<Bytes> m_inQueue;
    std::vector<Bytes> m_outTransfers;
    std::deque<UMockdevIoctlData*> m_pendingIn;   // submitted IN URBs waiting for data
    std::deque<UMockdevIoctlData*> m_pendingOut;  // OUT URBs held while stalled
    std::deque<UMockdevIoctlData*> m_done;        // completed, waiting to be reaped
};

}  // namespace deskmate::transport::test

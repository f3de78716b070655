/*
 * Fakes a USB board for libusb through umockdev. Plug attaches an ioctl handler to a device node
 * and adds a device record whose descriptors come from kDescriptors; from then on umockdev calls
 * HandleIoctl for each usbfs request made on that node. Submitted URBs move between three queues
 * under m_mutex. IN URBs wait in m_pendingIn until ReapOne pairs one with data from Queue. OUT
 * URBs are copied into m_outTransfers and completed at once, or held in m_pendingOut while
 * stalled. Finished URBs wait in m_done to be handed back by a reap, and a discard completes a
 * pending URB with -ENOENT.
 */
#include "MockUsbBoard.h"

#include <linux/ioctl.h>
#include <linux/usbdevice_fs.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace deskmate::transport::test {

namespace {

// The handler is attached to this node, and the record's DEVNAME and bus and device numbers name
// the same node.
constexpr const char* kNode = "/dev/bus/usb/001/002";

// Device, configuration, one vendor-specific interface with bulk OUT 0x01 and bulk IN 0x82.
const std::uint8_t kDescriptors[] = {
    0x12, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x40, 0x35, 0x13, 0x06, 0x10, 0x00,
    0x01, 0x00, 0x00, 0x00, 0x01, 0x09, 0x02, 0x20, 0x00, 0x01, 0x01, 0x00, 0x80,
    0x32, 0x09, 0x04, 0x00, 0x00, 0x02, 0xFF, 0x00, 0x00, 0x00, 0x07, 0x05, 0x01,
    0x02, 0x40, 0x00, 0x00, 0x07, 0x05, 0x82, 0x02, 0x40, 0x00, 0x00,
};

// Lower-case hex, two digits per byte, high nibble first: {0x12, 0xA0} gives "12a0".
std::string Hex(const std::uint8_t* bytes, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0xF];
    }
    return text;
}

usbdevfs_urb* Urb(UMockdevIoctlData* data) {
    return reinterpret_cast<usbdevfs_urb*>(data->data);
}

}  // namespace

MockUsbBoard::MockUsbBoard()
    : m_testbed(umockdev_testbed_new()), m_handler(umockdev_ioctl_base_new()) {
    // this is passed as user data, so the static OnIoctl can forward each call to the board.
    g_signal_connect(m_handler, "handle-ioctl", G_CALLBACK(&MockUsbBoard::OnIoctl), this);
}

MockUsbBoard::~MockUsbBoard() {
    // Each URB still queued holds a reference that was never released by a reap.
    for (auto* list : {&m_pendingIn, &m_pendingOut, &m_done}) {
        for (UMockdevIoctlData* urb : *list) g_object_unref(urb);
    }
    g_free(m_devicePath);
    g_object_unref(m_handler);
    g_object_unref(m_testbed);
}

// Checks only that LD_PRELOAD names umockdev's preload library.
bool MockUsbBoard::InMockEnvironment() {
    const char* preload = std::getenv("LD_PRELOAD");
    return preload != nullptr && std::strstr(preload, "libumockdev-preload") != nullptr;
}

void MockUsbBoard::Plug() {
    // The handler is attached before the record is added, so the node answers ioctls as soon as
    // the device appears.
    umockdev_testbed_attach_ioctl(m_testbed, kNode, m_handler, nullptr);
    const std::string record = std::string(
                                   "P: /devices/usb1/1-1\n"
                                   "N: bus/usb/001/002\n"
                                   "E: SUBSYSTEM=usb\n"
                                   "E: DEVTYPE=usb_device\n"
                                   "E: DRIVER=usb\n"
                                   "E: BUSNUM=001\n"
                                   "E: DEVNUM=002\n"
                                   "E: DEVNAME=") +
                               kNode +
                               "\n"
                               "A: busnum=1\\n\n"
                               "A: devnum=2\\n\n"
                               "A: bConfigurationValue=1\\n\n"
                               "A: speed=12\\n\n"
                               "H: descriptors=" +
                               Hex(kDescriptors, sizeof kDescriptors) + "\n";
    umockdev_testbed_add_from_string(m_testbed, record.c_str(), nullptr);
    // Freed first, so a second Plug does not leak the previous path.
    g_free(m_devicePath);
    m_devicePath = g_strdup("/sys/devices/usb1/1-1");
}

void MockUsbBoard::Unplug() {
    // Before any Plug there is no device path, so Unplug does nothing. Only the remove event is
    // sent; the record stays in the testbed.
    if (m_devicePath != nullptr) umockdev_testbed_uevent(m_testbed, m_devicePath, "remove");
}

// Nothing completes here: the data is paired with an IN URB only when the library next reaps.
void MockUsbBoard::Queue(Bytes transfer) {
    std::lock_guard lock(m_mutex);
    m_inQueue.push_back(std::move(transfer));
}

void MockUsbBoard::SetStalled(bool stalled) {
    std::lock_guard lock(m_mutex);
    m_stalled = stalled;
}

std::size_t MockUsbBoard::HeldOut() {
    std::lock_guard lock(m_mutex);
    return m_pendingOut.size();
}

std::vector<MockUsbBoard::Bytes> MockUsbBoard::OutTransfers() {
    std::lock_guard lock(m_mutex);
    return m_outTransfers;
}

gboolean MockUsbBoard::OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
    return static_cast<MockUsbBoard*>(self)->HandleIoctl(client);
}

gboolean MockUsbBoard::HandleIoctl(UMockdevIoctlClient* client) {
    const gulong request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* argument = umockdev_ioctl_client_get_arg(client);
    // The test thread calls Queue and SetStalled while this runs on umockdev's thread, so each
    // whole ioctl is handled under the lock.
    std::lock_guard lock(m_mutex);
    switch (request) {
        case USBDEVFS_GET_CAPABILITIES: {
            UMockdevIoctlData* caps =
                umockdev_ioctl_data_resolve(argument, 0, sizeof(guint32), nullptr);
            *reinterpret_cast<guint32*>(caps->data) =
                USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
                USBDEVFS_CAP_REAP_AFTER_DISCONNECT | USBDEVFS_CAP_ZERO_PACKET;
            umockdev_ioctl_client_complete(client, 0, 0);
            g_object_unref(caps);
            return TRUE;
        }
        case USBDEVFS_GETDRIVER:
            // Answers as a node with no driver bound.
            umockdev_ioctl_client_complete(client, -1, ENODATA);
            return TRUE;
        case USBDEVFS_CLAIMINTERFACE:
        case USBDEVFS_RELEASEINTERFACE:
        case USBDEVFS_DISCONNECT_CLAIM:
        case USBDEVFS_IOCTL:
        case USBDEVFS_CLEAR_HALT:
        case USBDEVFS_RESET:
        case USBDEVFS_RESETEP:
            // Accepted and completed with success, with no further effect.
            umockdev_ioctl_client_complete(client, 0, 0);
            return TRUE;
        case USBDEVFS_SUBMITURB: {
            UMockdevIoctlData* data =
                umockdev_ioctl_data_resolve(argument, 0, sizeof(usbdevfs_urb), nullptr);
            usbdevfs_urb* urb = Urb(data);
            // Resolving the buffer pointer makes urb->buffer usable in this process. Only that
            // effect is needed, so the returned reference is dropped at once.
            g_object_unref(umockdev_ioctl_data_resolve(data, G_STRUCT_OFFSET(usbdevfs_urb, buffer),
                                                       urb->buffer_length, nullptr));
            // 0x82 is the IN endpoint; every other endpoint is treated as OUT.
            if (urb->endpoint == 0x82) {
                m_pendingIn.push_back(data);
            } else if (m_stalled) {
                // A held OUT URB leaves this queue only through a discard.
                m_pendingOut.push_back(data);
            } else {
                const auto* bytes = static_cast<const std::uint8_t*>(urb->buffer);
                m_outTransfers.emplace_back(bytes, bytes + urb->buffer_length);
                urb->actual_length = urb->buffer_length;
                urb->status = 0;
                m_done.push_back(data);
            }
            // Submission always succeeds; the outcome reaches the library later, through a reap.
            umockdev_ioctl_client_complete(client, 0, 0);
            return TRUE;
        }
        case USBDEVFS_DISCARDURB: {
            // The argument is the URB's address in the library's process, matched against
            // client_addr of each held URB.
            const gulong address =
                reinterpret_cast<gulong>(*reinterpret_cast<void**>(argument->data));
            for (auto* list : {&m_pendingIn, &m_pendingOut}) {
                auto found = std::find_if(list->begin(), list->end(), [&](UMockdevIoctlData* urb) {
                    return urb->client_addr == address;
                });
                if (found != list->end()) {
                    // A discarded URB completes with -ENOENT and no data and moves to m_done, so
                    // the library can reap it.
                    Urb(*found)->status = -ENOENT;
                    Urb(*found)->actual_length = 0;
                    m_done.push_back(*found);
                    list->erase(found);
                    umockdev_ioctl_client_complete(client, 0, 0);
                    return TRUE;
                }
            }
            // An address not pending, whether already completed or unknown, gets EINVAL.
            umockdev_ioctl_client_complete(client, -1, EINVAL);
            return TRUE;
        }
        case USBDEVFS_REAPURB:
        case USBDEVFS_REAPURBNDELAY:
            // Both reap requests answer EAGAIN when nothing is ready, so even the blocking REAPURB
            // never waits inside the handler.
            if (!ReapOne(client, argument)) umockdev_ioctl_client_complete(client, -1, EAGAIN);
            return TRUE;
        default:
            return FALSE;
    }
}

bool MockUsbBoard::ReapOne(UMockdevIoctlClient* client, UMockdevIoctlData* argument) {
    // New data is paired with an IN URB only when no completed URB is waiting, and one transfer at
    // most per reap, so earlier completions are handed back first.
    if (m_done.empty() && !m_pendingIn.empty() && !m_inQueue.empty()) {
        UMockdevIoctlData* data = m_pendingIn.front();
        m_pendingIn.pop_front();
        usbdevfs_urb* urb = Urb(data);
        const Bytes transfer = std::move(m_inQueue.front());
        m_inQueue.pop_front();
        // A 300-byte transfer into a 256-byte buffer copies 256 bytes, sets actual_length to 256
        // and status to -EOVERFLOW, and the remaining 44 bytes are dropped.
        const int size = std::min<int>(static_cast<int>(transfer.size()), urb->buffer_length);
        std::memcpy(urb->buffer, transfer.data(), static_cast<std::size_t>(size));
        urb->actual_length = size;
        urb->status = static_cast<int>(transfer.size()) > urb->buffer_length ? -EOVERFLOW : 0;
        m_done.push_back(data);
    }
    if (m_done.empty()) return false;
    UMockdevIoctlData* data = m_done.front();
    m_done.pop_front();
    UMockdevIoctlData* pointer =
        umockdev_ioctl_data_resolve(argument, 0, sizeof(gpointer), nullptr);
    // The reap's result is the finished URB's address, written back through the caller's pointer.
    umockdev_ioctl_data_set_ptr(pointer, 0, data);
    umockdev_ioctl_client_complete(client, 0, 0);
    g_object_unref(pointer);
    // Releases the reference the queue held.
    g_object_unref(data);
    return true;
}

}  // namespace deskmate::transport::test

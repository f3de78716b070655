#include "main/UsbAccessProbe.h"

#include <libusb.h>

#include <memory>

namespace deskmate::main {

UsbAccess ProbeUsbAccess(std::uint16_t vendorId, std::uint16_t productId) {
    // A context of our own: the transport's stays untouched, and opening the device a second
    // time is harmless (usbfs allows several openers; nothing is claimed here).
    libusb_context* context = nullptr;
    if (libusb_init(&context) != 0) return {UsbAccess::State::NoUsb, {}};
    const std::unique_ptr<libusb_context, void (*)(libusb_context*)> contextGuard(context,
                                                                                  &libusb_exit);
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(context, &list);
    if (count < 0) return {UsbAccess::State::NoUsb, libusb_error_name(static_cast<int>(count))};
    const std::unique_ptr<libusb_device*, void (*)(libusb_device**)> listGuard(
        list, [](libusb_device** devices) { libusb_free_device_list(devices, 1); });

    UsbAccess result;
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(list[i], &descriptor) != 0) continue;
        if (descriptor.idVendor != vendorId || descriptor.idProduct != productId) continue;
        libusb_device_handle* handle = nullptr;
        const int opened = libusb_open(list[i], &handle);
        if (opened == 0) {
            libusb_close(handle);
            // One board that opens is enough: the user has access.
            return {UsbAccess::State::Openable, {}};
        }
        result = {UsbAccess::State::CannotOpen, libusb_error_name(opened)};
    }
    return result;
}

}  // namespace deskmate::main

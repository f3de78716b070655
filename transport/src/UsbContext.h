#pragma once
// One libusb context, shared by the backend and every device opened in it: libusb_exit runs only
// after the last handle from it is closed.

#include <libusb.h>

namespace deskmate::transport {

struct UsbContext {
    libusb_context* context = nullptr;
    ~UsbContext() {
        if (context != nullptr) libusb_exit(context);
    }
};

}  // namespace deskmate::transport

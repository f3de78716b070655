#pragma once
// Asks libusb itself (not through the transport) whether a board is on the bus that this user
// cannot open: the usual reason a plugged-in board never arrives on Linux is a device node the
// logged-in user has no access to.

#include <cstdint>
#include <string>

namespace deskmate::main {

struct UsbAccess {
    enum class State {
        NotListed,   // no board of that id on any bus
        Openable,    // listed and opens (the transport should have it)
        CannotOpen,  // listed, but opening it fails (`error` says why)
        NoUsb,       // libusb could not start (no usbfs in a container, for example)
    };
    State state = State::NotListed;
    std::string error;  // libusb's name for the failure: LIBUSB_ERROR_ACCESS, ...
};

UsbAccess ProbeUsbAccess(std::uint16_t vendorId, std::uint16_t productId);

}  // namespace deskmate::main

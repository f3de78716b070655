/*
 * Chooses the transport backend: the simulator when the simulator variable holds a non-empty
 * socket path, and libusb otherwise, including when the variable is empty.
 */
#include <cstdlib>

#include "Backend.h"
#include "SimBackend.h"
#include "UsbBackend.h"
#include "protocol/SimLink.h"

namespace deskmate::transport {

std::unique_ptr<Backend> CreateBackend() {
    const char* socketPath = std::getenv(protocol::kSimulatorEnvVar);
    if (socketPath != nullptr && socketPath[0] != '\0')
        return std::make_unique<SimBackend>(socketPath);
    return std::make_unique<UsbBackend>();
}

}  // namespace deskmate::transport

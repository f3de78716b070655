/*
 * Hands the client's TovelTransport to main as a device::TransportApi.
 */
#include "main/TovelTransport.h"

#include "client/TovelTransport.h"

namespace deskmate::main {

device::TransportApi TovelTransport() {
    return client::TovelTransport();
}

}  // namespace deskmate::main

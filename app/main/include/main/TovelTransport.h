#pragma once
// The session's transport table bound to the exports of the transport library.

#include "device/TransportApi.h"

namespace deskmate::main {

device::TransportApi TovelTransport();

}  // namespace deskmate::main

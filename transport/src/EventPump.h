#pragma once

namespace deskmate::transport {

// Runs the calling thread's pending events: the Qt event loop's, when a QCoreApplication exists
// and the caller is its thread. Elsewhere there is no queue to serve.
void PumpCallerEvents();

}  // namespace deskmate::transport

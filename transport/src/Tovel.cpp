// The eleven exports: thin C entry points over the process-wide Transport.
#include "tovel.h"

#include "Transport.h"

using deskmate::transport::Transport;

extern "C" {

// Only stores the notifications and clears the connected flag and data callback; a backend that is
// already open keeps running.
TOVEL_API int32_t tovelInit(TovelNotify attach, TovelNotify detach) {
    return Transport::Instance().Init(attach, detach);
}

TOVEL_API int32_t tovelUnInit(void) {
    return TOVEL_SUCCESS;
}

TOVEL_API int32_t tovelOpen(uint16_t vendorId, uint16_t productId) {
    return Transport::Instance().Open(vendorId, productId);
}

// Inside an attach or detach notification this only asks the event thread to stop; in both cases
// the current device is dropped.
TOVEL_API int32_t tovelClose(void) {
    return Transport::Instance().Close();
}

TOVEL_API int32_t tovelListen(TovelDataCallback callback) {
    return Transport::Instance().Listen(callback);
}

TOVEL_API int32_t tovelCloseListen(void) {
    return Transport::Instance().CloseListen();
}

TOVEL_API int32_t tovelWrite(const void* data, uint32_t length, uint32_t timeoutMs,
                             TovelProgress progress) {
    return Transport::Instance().Write(data, length, timeoutMs, progress);
}

// The count is written only on success.
TOVEL_API int32_t tovelRead(void* buffer, uint32_t length, uint32_t* count, uint32_t timeoutMs) {
    return Transport::Instance().Read(buffer, length, count, timeoutMs);
}

TOVEL_API int32_t tovelIsConnected(void) {
    return Transport::Instance().IsConnected();
}

TOVEL_API int32_t tovelResetPipe(void) {
    return Transport::Instance().ResetPipe();
}

TOVEL_API int32_t tovelResetDevice(void) {
    return Transport::Instance().ResetDevice();
}

}  // extern "C"

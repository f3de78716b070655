#pragma once
// The transport functions a board client calls: the exports of tovel.h gathered in one table,
// so that a program binds the real library (TovelTransport.h) and a test a scripted one.
// A null entry is a function the transport does not offer; the client treats it as failing.

#include "tovel.h"

namespace deskmate::client {

struct TransportApi {
    int32_t (*init)(TovelNotify attach, TovelNotify detach) = nullptr;
    int32_t (*unInit)() = nullptr;
    int32_t (*open)(uint16_t vendorId, uint16_t productId) = nullptr;
    int32_t (*close)() = nullptr;
    int32_t (*listen)(TovelDataCallback callback) = nullptr;
    int32_t (*closeListen)() = nullptr;
    int32_t (*write)(const void* data, uint32_t length, uint32_t timeoutMs,
                     TovelProgress progress) = nullptr;
    int32_t (*read)(void* buffer, uint32_t length, uint32_t* count, uint32_t timeoutMs) = nullptr;
};

}  // namespace deskmate::client

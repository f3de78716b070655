#pragma once
// The transport functions the session calls: the exports of tovel.h, gathered in one table so
// the program binds the real library and a test can bind a scripted one.

#include "tovel.h"

namespace deskmate::device {

struct TransportApi {
    int32_t (*init)(TovelNotify attach, TovelNotify detach) = nullptr;
    int32_t (*unInit)() = nullptr;
    int32_t (*open)(uint16_t vendorId, uint16_t productId) = nullptr;
    int32_t (*close)() = nullptr;
    int32_t (*listen)(TovelDataCallback callback) = nullptr;
    int32_t (*closeListen)() = nullptr;
    int32_t (*write)(const void* data, uint32_t length, uint32_t timeoutMs,
                     TovelProgress progress) = nullptr;
};

}  // namespace deskmate::device

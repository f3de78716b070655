#pragma once
// The table bound to the real Tovel library. Header-only so that only the programs and data
// sources that include it link libTovel; the client library itself does not.

#include "client/TransportApi.h"

namespace deskmate::client {

inline TransportApi TovelTransport() {
    TransportApi api;
    api.init = &tovelInit;
    api.unInit = &tovelUnInit;
    api.open = &tovelOpen;
    api.close = &tovelClose;
    api.listen = &tovelListen;
    api.closeListen = &tovelCloseListen;
    api.write = &tovelWrite;
    api.read = &tovelRead;
    return api;
}

}  // namespace deskmate::client

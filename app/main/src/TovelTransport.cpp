#include "main/TovelTransport.h"

namespace deskmate::main {

device::TransportApi TovelTransport() {
    device::TransportApi api;
    api.init = &tovelInit;
    api.unInit = &tovelUnInit;
    api.open = &tovelOpen;
    api.close = &tovelClose;
    api.listen = &tovelListen;
    api.closeListen = &tovelCloseListen;
    api.write = &tovelWrite;
    return api;
}

}  // namespace deskmate::main

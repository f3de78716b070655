#pragma once
// The session's transport table is the board client's.

#include "client/TransportApi.h"

namespace deskmate::device {

using TransportApi = client::TransportApi;

}  // namespace deskmate::device

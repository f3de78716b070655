#pragma once
// The session's record, writable, for tests only: they put the record into the state a case
// starts from, where the application would need a board conversation to get there.

#include "device/DeviceSession.h"

namespace deskmate::device {

class SessionTestAccess {
  public:
    static SessionRecord& Record(DeviceSession& session) { return session.m_record; }
};

}  // namespace deskmate::device

#pragma once
// The source's way back to the source manager for its notifications. Found when the library is
// loaded: the manager already in the process, else the one installed beside the sources
// (lib/libtwaindsm.so for lib/twain/*.ds). Without one, notifications are simply not sent.

#include "twaindsm/twain.h"

namespace deskmate::twain {

class ManagerLink {
  public:
    ManagerLink();
    ~ManagerLink();
    ManagerLink(const ManagerLink&) = delete;
    ManagerLink& operator=(const ManagerLink&) = delete;

    bool Available() const { return m_entry != nullptr; }
    // DG_CONTROL / DAT_NULL / `msg` from `source` to `application`; any thread.
    void Send(TW_IDENTITY source, TW_IDENTITY application, TW_UINT16 msg) const;

  private:
    void* m_handle = nullptr;
    DSMENTRYPROC m_entry = nullptr;
};

}  // namespace deskmate::twain

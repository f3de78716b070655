#pragma once
// The source manager's state: one session per application that opened the manager, its catalog
// of sources and the sources it opened.
//
// Threads: applications call on their own thread; sources may announce notifications from any
// thread. The lock guards the tables only and is never held while a source's DS_Entry or an
// application's callback runs, so either may call back into the manager.

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "DataSourceLibrary.h"
#include "NotificationQueue.h"
#include "SourceCatalog.h"
#include "twaindsm/twain.h"

namespace deskmate::platform {

class SourceManager {
  public:
    static SourceManager& Instance();

    TW_UINT16 Entry(pTW_IDENTITY origin, pTW_IDENTITY dest, TW_UINT32 dg, TW_UINT16 dat,
                    TW_UINT16 msg, TW_MEMREF data);

  private:
    struct OpenSource {
        TW_IDENTITY identity{};
        std::unique_ptr<DataSourceLibrary> library;
        DSMENTRYPROC callback = nullptr;
    };
    struct Session {
        TW_IDENTITY application{};
        std::vector<CatalogEntry> catalog;
        std::size_t cursor = 0;
        std::map<TW_UINT32, std::shared_ptr<OpenSource>> sources;
        // Sources being loaded and opened, outside the lock: taken, as if open, for other opens.
        std::set<TW_UINT32> opening;
        NotificationQueue queue;
        // Asked for the descriptor: notifications wait for MSG_PROCESSEVENT instead of being
        // delivered on the announcing thread.
        bool queued = false;
    };

    TW_UINT16 Fail(TW_UINT16 condition);
    TW_UINT16 FailLocked(TW_UINT16 condition);  // callers hold m_mutex

    TW_UINT16 OpenDsm(pTW_IDENTITY application);
    TW_UINT16 CloseDsm(pTW_IDENTITY application);
    TW_UINT16 Identity(pTW_IDENTITY application, TW_UINT16 msg, pTW_IDENTITY identity);
    TW_UINT16 OpenDs(pTW_IDENTITY application, pTW_IDENTITY identity);
    TW_UINT16 CloseDs(pTW_IDENTITY application, pTW_IDENTITY identity);
    TW_UINT16 Status(pTW_STATUS status);
    TW_UINT16 RegisterCallback(pTW_IDENTITY application, pTW_IDENTITY source,
                               pTW_CALLBACK callback);
    TW_UINT16 Notify(pTW_IDENTITY source, pTW_IDENTITY application, TW_UINT16 msg);
    TW_UINT16 NotifyDescriptor(pTW_IDENTITY application, TW_INT32* descriptor);
    TW_UINT16 DeliverNotifications(pTW_IDENTITY application);
    TW_UINT16 PassThrough(pTW_IDENTITY application, pTW_IDENTITY source, TW_UINT32 dg,
                          TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);

    // Callers hold m_mutex.
    Session* FindSession(const TW_IDENTITY* application);
    std::shared_ptr<OpenSource> FindOpenSource(Session& session, const TW_IDENTITY* source);
    // As the two above, keeping TWCC_SEQERROR, or `missing`, as the condition when not found.
    Session* RequireSession(const TW_IDENTITY* application);
    std::shared_ptr<OpenSource> RequireOpenSource(Session& session, const TW_IDENTITY* source,
                                                  TW_UINT16 missing);

    std::mutex m_mutex;
    std::map<TW_UINT32, std::unique_ptr<Session>> m_sessions;
    TW_UINT32 m_nextId = 1;
    TW_UINT16 m_condition = TWCC_SUCCESS;
};

}  // namespace deskmate::platform

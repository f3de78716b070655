/*
 * Routes every TWAIN call through Entry to a handler and keeps one Session per application, keyed
 * by the Id that MSG_OPENDSM gives it. A session must exist before its catalog is listed or a
 * source opened, and CloseDsm is refused while any source stays open. Calls naming a destination
 * go to that source's library. A source's notifications come back as DAT_NULL and reach the
 * application either at once through its registered callback or, once it has asked for the
 * descriptor, through the queue that MSG_PROCESSEVENT drains. One condition code, shared by all
 * sessions, records the last failure for DAT_STATUS.
 */
#include "SourceManager.h"

#include <cstring>

#include "twaindsm/TwainStrings.h"

namespace deskmate::platform {

// The pointer is set once, on first use; C++ makes the initialisation of a function-local static
// thread-safe.
SourceManager& SourceManager::Instance() {
    // Never destroyed: sources may still announce from their threads while the process ends.
    static SourceManager* instance = new SourceManager;
    return *instance;
}

// Takes the lock first; code that already holds m_mutex uses FailLocked instead, as std::mutex is
// not recursive and would deadlock.
TW_UINT16 SourceManager::Fail(TW_UINT16 condition) {
    std::lock_guard lock(m_mutex);
    return FailLocked(condition);
}

TW_UINT16 SourceManager::FailLocked(TW_UINT16 condition) {
    m_condition = condition;
    return TWRC_FAILURE;
}

// Ids start at 1, so an identity still holding 0 has never opened the manager and names no
// session.
SourceManager::Session* SourceManager::FindSession(const TW_IDENTITY* application) {
    if (application == nullptr || application->Id == 0) {
        return nullptr;
    }
    auto it = m_sessions.find(application->Id);
    return it == m_sessions.end() ? nullptr : it->second.get();
}

// Sets the condition directly rather than through Fail, because its callers already hold the lock.
SourceManager::Session* SourceManager::RequireSession(const TW_IDENTITY* application) {
    Session* session = FindSession(application);
    if (session == nullptr) {
        m_condition = TWCC_SEQERROR;
    }
    return session;
}

std::shared_ptr<SourceManager::OpenSource> SourceManager::RequireOpenSource(
    Session& session, const TW_IDENTITY* source, TW_UINT16 missing) {
    auto open = FindOpenSource(session, source);
    if (!open) {
        m_condition = missing;
    }
    return open;
}

// Returns a shared_ptr so a caller can keep the source and its library alive after releasing the
// lock, even if another thread closes it meanwhile.
std::shared_ptr<SourceManager::OpenSource> SourceManager::FindOpenSource(
    Session& session, const TW_IDENTITY* source) {
    if (source == nullptr) {
        return nullptr;
    }
    auto it = session.sources.find(source->Id);
    return it == session.sources.end() ? nullptr : it->second;
}

TW_UINT16 SourceManager::Entry(pTW_IDENTITY origin, pTW_IDENTITY dest, TW_UINT32 dg, TW_UINT16 dat,
                               TW_UINT16 msg, TW_MEMREF data) {
    if (origin == nullptr) {
        return Fail(TWCC_BADPROTOCOL);
    }
    // Checked before the dest test: in a notification the origin is the source and dest the
    // application, so it must not be passed through to a source.
    if (dg == DG_CONTROL && dat == DAT_NULL) {
        return Notify(origin, dest, msg);
    }
    // This call also names a destination (the source), so it too is caught before the
    // pass-through.
    if (dg == DG_CONTROL && (dat == DAT_CALLBACK || dat == DAT_CALLBACK2) &&
        msg == MSG_REGISTER_CALLBACK) {
        return RegisterCallback(origin, dest, static_cast<pTW_CALLBACK>(data));
    }
    if (dest != nullptr) {
        return PassThrough(origin, dest, dg, dat, msg, data);
    }
    // Without a destination, only the manager's own control triplets are served.
    if (dg != DG_CONTROL) {
        return Fail(TWCC_BADPROTOCOL);
    }
    switch (dat) {
        case DAT_PARENT:
            if (msg == MSG_OPENDSM) return OpenDsm(origin);
            if (msg == MSG_CLOSEDSM) return CloseDsm(origin);
            break;
        case DAT_IDENTITY:
            if (msg == MSG_OPENDS) return OpenDs(origin, static_cast<pTW_IDENTITY>(data));
            if (msg == MSG_CLOSEDS) return CloseDs(origin, static_cast<pTW_IDENTITY>(data));
            if (msg == MSG_GETFIRST || msg == MSG_GETNEXT || msg == MSG_GETDEFAULT) {
                return Identity(origin, msg, static_cast<pTW_IDENTITY>(data));
            }
            break;
        case DAT_STATUS:
            if (msg == MSG_GET) return Status(static_cast<pTW_STATUS>(data));
            break;
        case DAT_DSMNOTIFY:
            if (msg == MSG_GET) return NotifyDescriptor(origin, static_cast<TW_INT32*>(data));
            if (msg == MSG_PROCESSEVENT) return DeliverNotifications(origin);
            break;
        default:
            break;
    }
    return Fail(TWCC_BADPROTOCOL);
}

// A second open with an Id already registered is refused. Ids come from one counter shared by all
// sessions: the first application gets 1 and its two sources 2 and 3, and the next application
// gets 4.
TW_UINT16 SourceManager::OpenDsm(pTW_IDENTITY application) {
    {
        std::lock_guard lock(m_mutex);
        if (FindSession(application) != nullptr) return FailLocked(TWCC_SEQERROR);
    }
    // Scanning loads every source; done unlocked so a source's load may reach the manager.
    TW_IDENTITY probe = *application;
    std::vector<CatalogEntry> catalog =
        SourceCatalog::Scan(SourceCatalog::SearchDirectories(), probe);

    auto session = std::make_unique<Session>();
    std::lock_guard lock(m_mutex);
    application->Id = m_nextId++;
    for (CatalogEntry& entry : catalog) {
        entry.identity.Id = m_nextId++;
    }
    session->application = *application;
    session->catalog = std::move(catalog);
    m_sessions[application->Id] = std::move(session);
    m_condition = TWCC_SUCCESS;
    return TWRC_SUCCESS;
}

// Refused while the application still has sources open; erasing the session drops its catalog and
// any queued notifications.
TW_UINT16 SourceManager::CloseDsm(pTW_IDENTITY application) {
    std::lock_guard lock(m_mutex);
    Session* session = FindSession(application);
    if (session == nullptr || !session->sources.empty()) return FailLocked(TWCC_SEQERROR);
    m_sessions.erase(application->Id);
    return TWRC_SUCCESS;
}

// MSG_GETFIRST rewinds the cursor and then reads like MSG_GETNEXT. With two sources, GETFIRST
// returns the first and GETNEXT the second; the next GETNEXT returns TWRC_ENDOFLIST without
// setting a condition.
TW_UINT16 SourceManager::Identity(pTW_IDENTITY application, TW_UINT16 msg, pTW_IDENTITY identity) {
    std::lock_guard lock(m_mutex);
    Session* session = RequireSession(application);
    if (session == nullptr) return TWRC_FAILURE;
    if (identity == nullptr) return FailLocked(TWCC_BADVALUE);
    if (msg == MSG_GETFIRST) {
        session->cursor = 0;
    }
    // An empty catalog fails only the default; GETFIRST on it returns TWRC_ENDOFLIST. The default
    // does not move the cursor.
    if (session->catalog.empty() && msg == MSG_GETDEFAULT) return FailLocked(TWCC_NODS);
    if (msg == MSG_GETDEFAULT) {
        // No user selection on this platform: the first source in search order.
        *identity = session->catalog.front().identity;
        return TWRC_SUCCESS;
    }
    if (session->cursor >= session->catalog.size()) {
        return TWRC_ENDOFLIST;
    }
    *identity = session->catalog[session->cursor++].identity;
    return TWRC_SUCCESS;
}

// Works in steps, with the slow parts outside the lock. It picks the entry and reserves its Id in
// `opening`, then loads the library unlocked. It then moves the reservation into `sources` and
// sends the source its MSG_OPENDS unlocked. The source is already listed while that call runs, so
// Notify and PassThrough find it.
TW_UINT16 SourceManager::OpenDs(pTW_IDENTITY application, pTW_IDENTITY identity) {
    CatalogEntry chosen;
    {
        std::lock_guard lock(m_mutex);
        Session* session = RequireSession(application);
        if (session == nullptr) return TWRC_FAILURE;
        if (identity == nullptr) return FailLocked(TWCC_BADVALUE);
        // By the Id the catalog gave, else by product name, else the default source.
        const CatalogEntry* found = nullptr;
        const std::string_view name = TwainString(identity->ProductName);
        for (const CatalogEntry& entry : session->catalog) {
            // A nonzero Id must match exactly, with no fallback to the name; Id 0 with an empty
            // ProductName takes the first catalog entry.
            if (identity->Id != 0
                    ? entry.identity.Id == identity->Id
                    : name.empty() || TwainString(entry.identity.ProductName) == name) {
                found = &entry;
                break;
            }
        }
        if (found == nullptr) return FailLocked(TWCC_NODS);
        // The slot is taken before the lock is let go for the load: a second open of the same
        // source from another thread must not pass this check while the first one loads it.
        if (session->sources.count(found->identity.Id) != 0 ||
            !session->opening.insert(found->identity.Id).second)
            return FailLocked(TWCC_MAXCONNECTIONS);
        chosen = *found;
    }
    const TW_UINT32 id = chosen.identity.Id;

    std::string reason;
    auto library = DataSourceLibrary::Load(chosen.path, reason);
    auto source = std::make_shared<OpenSource>();
    source->identity = chosen.identity;
    source->library = std::move(library);
    {
        // The slot becomes the source, or is given back when it could not be loaded.
        std::lock_guard lock(m_mutex);
        Session* session = FindSession(application);
        if (session != nullptr) {
            session->opening.erase(id);
            if (source->library) session->sources[id] = source;
        }
        // A failed load is reported as TWCC_NODS even if the session closed meanwhile; a loaded
        // library whose session is gone is dropped with `source` on return.
        if (!source->library) return FailLocked(TWCC_NODS);
        if (session == nullptr) return FailLocked(TWCC_SEQERROR);
    }
    // The source writes into a local copy, so the catalog's identity is not changed by it.
    TW_IDENTITY sourceIdentity = chosen.identity;
    const TW_UINT16 rc =
        source->library->Call(application, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &sourceIdentity);
    // The source's own condition is read before it is removed, with TWCC_OPERATIONERROR used when
    // it reports success. The local `source` still holds the library, so the library is released
    // only on return, after the lock declared later has been released.
    if (rc != TWRC_SUCCESS) {
        TW_STATUS status{};
        source->library->Call(application, DG_CONTROL, DAT_STATUS, MSG_GET, &status);
        std::lock_guard lock(m_mutex);
        if (Session* session = FindSession(application)) {
            session->sources.erase(id);
        }
        m_condition =
            status.ConditionCode != TWCC_SUCCESS ? status.ConditionCode : TWCC_OPERATIONERROR;
        return rc;
    }
    *identity = chosen.identity;
    return TWRC_SUCCESS;
}

TW_UINT16 SourceManager::CloseDs(pTW_IDENTITY application, pTW_IDENTITY identity) {
    std::shared_ptr<OpenSource> source;
    {
        std::lock_guard lock(m_mutex);
        Session* session = RequireSession(application);
        if (session == nullptr) return TWRC_FAILURE;
        // A null identity is reported as TWCC_BADVALUE, an unknown one as TWCC_NODS.
        source =
            RequireOpenSource(*session, identity, identity == nullptr ? TWCC_BADVALUE : TWCC_NODS);
        if (!source) return TWRC_FAILURE;
    }
    TW_IDENTITY sourceIdentity = source->identity;
    const TW_UINT16 rc =
        source->library->Call(application, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &sourceIdentity);
    {
        // The source is removed and its queued notifications are dropped whatever its MSG_CLOSEDS
        // returned; that result is still passed back.
        std::lock_guard lock(m_mutex);
        if (Session* session = FindSession(application)) {
            session->sources.erase(source->identity.Id);
            session->queue.DropSource(source->identity.Id);
        }
    }
    // The library is unloaded here, outside the lock: its unload may wait for its own threads,
    // which may be announcing through the manager.
    source.reset();
    return rc;
}

// Reports the last condition set by any application's call; reading it needs no session and does
// not reset it.
TW_UINT16 SourceManager::Status(pTW_STATUS status) {
    std::lock_guard lock(m_mutex);
    if (status == nullptr) return FailLocked(TWCC_BADVALUE);
    status->ConditionCode = m_condition;
    status->Reserved = 0;
    return TWRC_SUCCESS;
}

// Replaces any earlier callback of the source; Notify then calls it directly. An unknown source
// gives TWCC_BADDEST.
TW_UINT16 SourceManager::RegisterCallback(pTW_IDENTITY application, pTW_IDENTITY source,
                                          pTW_CALLBACK callback) {
    std::lock_guard lock(m_mutex);
    Session* session = RequireSession(application);
    if (session == nullptr) return TWRC_FAILURE;
    auto open = RequireOpenSource(*session, source, TWCC_BADDEST);
    if (!open) return TWRC_FAILURE;
    if (callback == nullptr) return FailLocked(TWCC_BADVALUE);
    open->callback = reinterpret_cast<DSMENTRYPROC>(callback->CallBackProc);
    return TWRC_SUCCESS;
}

// Entry passes the source as `source` and the application as `application`, the reverse of other
// calls. Only the four source-to-application messages are accepted.
TW_UINT16 SourceManager::Notify(pTW_IDENTITY source, pTW_IDENTITY application, TW_UINT16 msg) {
    if (msg != MSG_XFERREADY && msg != MSG_CLOSEDSREQ && msg != MSG_CLOSEDSOK &&
        msg != MSG_DEVICEEVENT) {
        return Fail(TWCC_BADPROTOCOL);
    }
    DSMENTRYPROC callback = nullptr;
    TW_IDENTITY sourceIdentity{};
    TW_IDENTITY applicationIdentity{};
    {
        std::lock_guard lock(m_mutex);
        Session* session = FindSession(application);
        auto open = session != nullptr ? FindOpenSource(*session, source) : nullptr;
        if (!open) return FailLocked(TWCC_BADDEST);
        // Queued once the application has asked for the descriptor, or while the source has no
        // callback. DeliverNotifications hands such a notification over only if a callback has
        // been registered by then.
        if (session->queued || open->callback == nullptr) {
            session->queue.Push({source->Id, msg});
            return TWRC_SUCCESS;
        }
        callback = open->callback;
        sourceIdentity = open->identity;
        applicationIdentity = session->application;
    }
    // Outside the lock: the application may call the manager back from its entry.
    callback(&sourceIdentity, &applicationIdentity, DG_CONTROL, DAT_NULL, msg, nullptr);
    return TWRC_SUCCESS;
}

// A negative descriptor from the queue is reported as TWCC_LOWMEMORY. Success switches the session
// to queued delivery, and nothing here clears the flag.
TW_UINT16 SourceManager::NotifyDescriptor(pTW_IDENTITY application, TW_INT32* descriptor) {
    std::lock_guard lock(m_mutex);
    Session* session = RequireSession(application);
    if (session == nullptr) return TWRC_FAILURE;
    if (descriptor == nullptr || session->queue.Descriptor() < 0)
        return FailLocked(descriptor == nullptr ? TWCC_BADVALUE : TWCC_LOWMEMORY);
    *descriptor = session->queue.Descriptor();
    session->queued = true;
    return TWRC_SUCCESS;
}

// Takes all waiting notifications at once; any announced during delivery wait for the next
// MSG_PROCESSEVENT. Returns success even when none was delivered.
TW_UINT16 SourceManager::DeliverNotifications(pTW_IDENTITY application) {
    std::vector<Notification> waiting;
    {
        std::lock_guard lock(m_mutex);
        Session* session = RequireSession(application);
        if (session == nullptr) return TWRC_FAILURE;
        waiting = session->queue.TakeAll();
    }
    for (const Notification& notification : waiting) {
        DSMENTRYPROC callback = nullptr;
        TW_IDENTITY sourceIdentity{};
        TW_IDENTITY applicationIdentity{};
        {
            // Looked up again for each one: an earlier callback may have closed the source.
            std::lock_guard lock(m_mutex);
            Session* session = FindSession(application);
            if (session == nullptr) {
                // With the session gone, the remaining notifications are dropped.
                break;
            }
            auto it = session->sources.find(notification.sourceId);
            if (it == session->sources.end() || it->second->callback == nullptr) {
                continue;
            }
            callback = it->second->callback;
            sourceIdentity = it->second->identity;
            applicationIdentity = session->application;
        }
        callback(&sourceIdentity, &applicationIdentity, DG_CONTROL, DAT_NULL, notification.message,
                 nullptr);
    }
    return TWRC_SUCCESS;
}

// The shared_ptr keeps the library loaded through the call even if CloseDs runs on another thread.
// The source's return code is passed back, and the manager's condition is left as it is.
TW_UINT16 SourceManager::PassThrough(pTW_IDENTITY application, pTW_IDENTITY source, TW_UINT32 dg,
                                     TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    std::shared_ptr<OpenSource> open;
    {
        std::lock_guard lock(m_mutex);
        Session* session = RequireSession(application);
        if (session == nullptr) return TWRC_FAILURE;
        open = RequireOpenSource(*session, source, TWCC_BADDEST);
        if (!open) return TWRC_FAILURE;
    }
    return open->library->Call(application, dg, dat, msg, data);
}

}  // namespace deskmate::platform

#pragma once
// Tells when the system is about to sleep and when it has woken, from logind's PrepareForSleep
// signal on the system bus. Where logind or the system bus is absent it never signals.
//
// Threads: signals are emitted on the thread that owns the object.

#include <QObject>

namespace deskmate::platform {

class SleepWatcher : public QObject {
    Q_OBJECT
  public:
    explicit SleepWatcher(QObject* parent = nullptr);

    // Whether the watcher is subscribed to logind.
    bool Active() const { return m_active; }

  signals:
    void AboutToSleep();
    void Resumed();

  private slots:
    void OnPrepareForSleep(bool sleeping);

  private:
    bool m_active = false;
};

}  // namespace deskmate::platform

#pragma once

#include <QObject>

class QSocketNotifier;

// Turns the requests to end that a desktop sends a process (SIGTERM when the session ends or the
// machine shuts down, SIGINT from a terminal, SIGHUP when its terminal goes) into an ordinary
// quit on the event loop, so that the library is on disk before the process ends. One at a time;
// the handlers are back to the default once it is gone.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

Q_SIGNALS:
    // A request to end arrived; emitted on the event loop, never inside the signal handler.
    void requested();

private:
    QSocketNotifier* m_notifier = nullptr;
};

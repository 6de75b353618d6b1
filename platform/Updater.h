#pragma once

#include "common/Result.h"

#include <QObject>

// The update framework's standard updater: start, the can-check and automatic-check flags, and
// a check request.
class Updater : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual Status<ErrorMessage> startUpdater() = 0;
    virtual bool canCheckForUpdates() const = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
    virtual void checkForUpdates() = 0;

Q_SIGNALS:
    void canCheckForUpdatesChanged(bool canCheck);
    void automaticallyChecksForUpdatesChanged(bool automatic);
};

// The updater of this system: it has no release feed, so it checks nothing and downloads
// nothing. It says that it cannot check (so "Check for Updates…" stays disabled), ignores a
// check request all the same, and keeps the automatic flag in memory.
class InertUpdater : public Updater {
    Q_OBJECT
public:
    using Updater::Updater;

    Status<ErrorMessage> startUpdater() override;
    bool canCheckForUpdates() const override { return false; }
    bool automaticallyChecksForUpdates() const override { return m_automatic; }
    void setAutomaticallyChecksForUpdates(bool on) override;
    void checkForUpdates() override {}

private:
    bool m_automatic = false;
};

#pragma once

#include "BundleInfo.h"
#include "Updater.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QAction;

// The application's wrapper around the update framework: whether updates are available in this
// copy at all, starting the updater, its two flags mirrored for the interface, and "Check for
// Updates…".
class AppUpdater : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    Q_PROPERTY(bool automaticallyChecksForUpdates READ automaticallyChecksForUpdates NOTIFY automaticallyChecksForUpdatesChanged)
public:
    using ControllerFactory = std::function<std::unique_ptr<Updater>()>;

    static QString disabledReason();     // "Updates are available in the installed release of Tuckery."
    static QString startFailureReason(); // "Updates couldn’t start. Reopen Tuckery to try again."

    // The update gate, shared with the move to Applications: the copy runs under the release
    // bundle identifier and its "TuckeryUpdatesEnabled" property is the Boolean true.
    static bool updatesEnabled(const BundleInfo& bundle);

    // Applies the gate; with it open, creates the framework's updater (not yet started).
    explicit AppUpdater(const BundleInfo& bundle = BundleInfo::main(), ControllerFactory makeController = {},
                        QObject* parent = nullptr);
    ~AppUpdater() override;

    bool canCheckForUpdates() const { return m_canCheck; }
    bool automaticallyChecksForUpdates() const { return m_automatic; }
    // Why updates cannot be used in this copy; nothing when they can.
    std::optional<QString> unavailableReason() const { return m_unavailableReason; }
    // The framework's updater, when updates are enabled: the settings' automatic-check toggle
    // writes its flag directly.
    Updater* controller() const { return m_controller.get(); }

    // Starts the framework's updater (once, after the library window is shown).
    void start();
    // "Check for Updates…": nothing unless a check is possible now.
    void checkForUpdates(QObject* sender = nullptr);
    // Whether "Check for Updates…" items are enabled.
    bool validateMenuItem(QAction* item = nullptr) const;

    // Seams: bringing the application to the front, and the system log.
    std::function<void()> activate;
    std::function<void(const QString&)> log;

Q_SIGNALS:
    void canCheckForUpdatesChanged(bool canCheck);
    void automaticallyChecksForUpdatesChanged(bool automatic);
    void unavailableReasonChanged();

private:
    void setCanCheck(bool value);
    void setAutomatic(bool value);

    bool m_canCheck = false;
    bool m_automatic = false;
    std::optional<QString> m_unavailableReason;
    std::unique_ptr<Updater> m_controller;
};

#pragma once

#include <QObject>
#include <QString>

// The process's default notification centre: a named notification posted by one part of the
// application reaches every observer, with no object and no user info. Main thread only.
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    // "Tuckery.focusSearch": the library search field takes the keyboard focus.
    static inline const QString focusSearch = QStringLiteral("Tuckery.focusSearch");

    static NotificationCenter& defaultCenter();

    void post(const QString& name);

Q_SIGNALS:
    void posted(const QString& name);
};

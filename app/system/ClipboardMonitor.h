#pragma once

#include "Pasteboard.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

// Notices web links the user copies in any application: polls the clipboard once a second,
// looks only at content that changed after start(), skips content marked as secret, transient
// or generated, and hands each newly copied link to onLink.
class ClipboardMonitor : public QObject {
    Q_OBJECT
public:
    // Decides whether clipboard text is one web address worth offering, and answers it.
    using LinkParser = std::function<std::optional<QString>(const QString&)>;

    static constexpr int pollIntervalMs = 1000;

    // The marker types whose content is never offered, and the password-manager hint of
    // Linux clipboard managers, whose value "secret" marks a password.
    static const QStringList& skippedTypes();
    static QString passwordManagerHintType();

    // The rule of the clipboard offers: one http or https address, trimmed, without white
    // space inside, at most 8192 UTF-8 bytes.
    static std::optional<QString> webLink(const QString& text);

    explicit ClipboardMonitor(Pasteboard* pasteboard = &Pasteboard::general(), QObject* parent = nullptr);
    ClipboardMonitor(LinkParser parser, Pasteboard* pasteboard, QObject* parent = nullptr);
    ~ClipboardMonitor() override;

    // Begins or restarts monitoring: what is on the clipboard now is never offered.
    void start();
    // Stops polling; start() begins afresh.
    void stop();
    bool isRunning() const { return m_timer != nullptr; }

    // Receives each newly copied web link, on the main thread.
    std::function<void(const QString& url)> onLink;

    qint64 changeCount() const { return m_changeCount; }

    // One look at the clipboard (what each tick does).
    void check();

private:
    bool isPrivate(const QStringList& types) const;

    LinkParser m_parser;
    QPointer<Pasteboard> m_pasteboard;
    QTimer* m_timer = nullptr;
    qint64 m_changeCount = 0;
};

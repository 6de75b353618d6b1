#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <optional>

// The general pasteboard: a change count that moves on with every new content, the types of
// the content, their data and its plain text. On X11 this is the CLIPBOARD selection, never
// the PRIMARY selection.
class Pasteboard : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The system clipboard of this process.
    static Pasteboard& general();

    virtual qint64 changeCount() const = 0;
    virtual QStringList types() const = 0;
    virtual QByteArray data(const QString& type) const = 0;
    // The plain text, or nothing when the content has none.
    virtual std::optional<QString> string() const = 0;
    // Replaces the content with plain text; answers the new change count.
    virtual qint64 clearContentsAndSetString(const QString& text) = 0;
};

// The clipboard of the window system, through QClipboard.
class SystemPasteboard : public Pasteboard {
    Q_OBJECT
public:
    explicit SystemPasteboard(QObject* parent = nullptr);

    qint64 changeCount() const override { return m_changeCount; }
    QStringList types() const override;
    QByteArray data(const QString& type) const override;
    std::optional<QString> string() const override;
    qint64 clearContentsAndSetString(const QString& text) override;

private:
    qint64 m_changeCount = 0;
};

// A pasteboard in memory, for tests and for processes without a window system.
class MemoryPasteboard : public Pasteboard {
    Q_OBJECT
public:
    using Pasteboard::Pasteboard;

    qint64 changeCount() const override { return m_changeCount; }
    QStringList types() const override { return m_types; }
    QByteArray data(const QString& type) const override { return m_data.value(type); }
    std::optional<QString> string() const override;
    qint64 clearContentsAndSetString(const QString& text) override;

    // Replaces the content with these types and data, in this order.
    qint64 setContents(const QList<std::pair<QString, QByteArray>>& items);

private:
    qint64 m_changeCount = 0;
    QStringList m_types;
    QHash<QString, QByteArray> m_data;
};

/*
 * Two clipboards behind one interface: SystemPasteboard reads and writes the window system's
 * CLIPBOARD mode through QClipboard and counts its dataChanged signals, while MemoryPasteboard
 * keeps the types in order and their bytes in a hash and counts its own replacements. general()
 * picks between them once, by whether a QGuiApplication runs, and parents the result to the
 * application object. Plain text in memory is stored as UTF-8 bytes under "text/plain".
 */
#include "Pasteboard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

namespace {
const QString kPlainText = QStringLiteral("text/plain");
}

Pasteboard& Pasteboard::general()
{
    // A QPointer goes null when the application object deletes its child, so a later call builds a
    // new instance instead of returning a dangling one; with no application at all, the cast fails
    // and the memory one is made without a parent.
    static QPointer<Pasteboard> instance;
    if (!instance) {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            instance = new SystemPasteboard(QCoreApplication::instance());
        else
            instance = new MemoryPasteboard(QCoreApplication::instance());
    }
    return *instance;
}

SystemPasteboard::SystemPasteboard(QObject* parent) : Pasteboard(parent)
{
    // dataChanged concerns the clipboard only; selection changes arrive on another signal.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { ++m_changeCount; });
}

QStringList SystemPasteboard::types() const
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    return mime ? mime->formats() : QStringList();
}

QByteArray SystemPasteboard::data(const QString& type) const
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    return mime ? mime->data(type) : QByteArray();
}

std::optional<QString> SystemPasteboard::string() const
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!mime || !mime->hasText())
        return std::nullopt;
    return mime->text();
}

qint64 SystemPasteboard::clearContentsAndSetString(const QString& text)
{
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
    return m_changeCount;
}

std::optional<QString> MemoryPasteboard::string() const
{
    if (!m_data.contains(kPlainText))
        return std::nullopt;
    return QString::fromUtf8(m_data.value(kPlainText));
}

qint64 MemoryPasteboard::clearContentsAndSetString(const QString& text)
{
    return setContents({{kPlainText, text.toUtf8()}});
}

// Content is replaced, never merged; a repeated type is listed twice in types() but keeps only the
// last bytes, so {("a",x),("a",y)} gives types [a, a] and data("a") == y.
qint64 MemoryPasteboard::setContents(const QList<std::pair<QString, QByteArray>>& items)
{
    m_types.clear();
    m_data.clear();
    for (const auto& [type, bytes] : items) {
        m_types.append(type);
        m_data.insert(type, bytes);
    }
    // Pre-increment: the first replacement on a fresh pasteboard answers 1.
    return ++m_changeCount;
}

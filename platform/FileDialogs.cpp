/*
 * Implements the panels twice. QtFileDialogs shows Qt's modal dialogs; ScriptedFileDialogs records
 * each request and answers from a queue in the order answers were added. Both report Cancel as
 * nothing.
 */
#include "FileDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

namespace {
// Qt returns an empty path on Cancel, so an empty path is reported as Cancel too.
std::optional<QString> chosen(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    return path;
}
} // namespace

std::optional<QString> QtFileDialogs::chooseSaveFile(const QString& suggestedName,
                                                     const QStringList& nameFilters)
{
    // ";;" separates filters for Qt, and the start path is suggestedName inside the home folder.
    return chosen(QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(),
                                               QDir::home().filePath(suggestedName),
                                               nameFilters.join(QStringLiteral(";;"))));
}

std::optional<QString> QtFileDialogs::chooseOpenFile(const QStringList& nameFilters)
{
    return chosen(QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(),
                                               QDir::homePath(),
                                               nameFilters.join(QStringLiteral(";;"))));
}

// A queued nothing and an empty queue both read as Cancel.
std::optional<QString> ScriptedFileDialogs::next()
{
    if (m_answers.isEmpty())
        return std::nullopt;
    return m_answers.takeFirst();
}

std::optional<QString> ScriptedFileDialogs::chooseSaveFile(const QString& suggestedName,
                                                           const QStringList& nameFilters)
{
    // The request is recorded before answering, so requests() lists every panel, including ones
    // the empty queue cancels.
    m_requests.append({Request::Kind::save, suggestedName, nameFilters});
    return next();
}

std::optional<QString> ScriptedFileDialogs::chooseOpenFile(const QStringList& nameFilters)
{
    m_requests.append({Request::Kind::open, QString(), nameFilters});
    return next();
}

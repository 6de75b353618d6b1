#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

// The open and save panels: the user picks a file, or cancels (nothing).
//
// `nameFilters` are Qt name filters ("JSON (*.json)"); a save panel proposes `suggestedName`
// in the user's home folder.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    virtual std::optional<QString> chooseSaveFile(const QString& suggestedName,
                                                  const QStringList& nameFilters) = 0;
    virtual std::optional<QString> chooseOpenFile(const QStringList& nameFilters) = 0;
};

// The Qt file dialogs, modal to the active window.
class QtFileDialogs : public FileDialogs {
public:
    std::optional<QString> chooseSaveFile(const QString& suggestedName,
                                          const QStringList& nameFilters) override;
    std::optional<QString> chooseOpenFile(const QStringList& nameFilters) override;
};

// Answers from a script instead of asking anyone (tests): each panel takes the next queued
// answer (nothing, the cancel, when the queue is empty) and is recorded.
class ScriptedFileDialogs : public FileDialogs {
public:
    struct Request {
        enum class Kind { save, open };
        Kind kind;
        QString suggestedName; // empty for an open panel
        QStringList nameFilters;
        bool operator==(const Request&) const = default;
    };

    // Queues the answer of the next panel: a path, or nothing for Cancel.
    void answerNext(const std::optional<QString>& path) { m_answers.append(path); }

    const QList<Request>& requests() const { return m_requests; }

    std::optional<QString> chooseSaveFile(const QString& suggestedName,
                                          const QStringList& nameFilters) override;
    std::optional<QString> chooseOpenFile(const QStringList& nameFilters) override;

private:
    std::optional<QString> next();

    QList<std::optional<QString>> m_answers;
    QList<Request> m_requests;
};

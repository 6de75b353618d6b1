#pragma once

#include <QString>
#include <QUuid>
#include <optional>

// A transient message for the user, shown as a toast: captures, clipboard offers, tab tools,
// confirmations. Every notice has its own id, so two notices with equal texts are still two
// notices.
struct CaptureNotice {
    QUuid id;
    QString title;
    QString message;
    bool isError = false;
    // The toast offers a button that opens the Automation settings.
    bool opensAutomationSettings = false;
    // A web address found on the clipboard that the toast offers to save.
    std::optional<QString> clipboardURL;

    // A new notice with a fresh id; every other field is given.
    CaptureNotice(QString title, QString message, bool isError, bool opensAutomationSettings,
                  std::optional<QString> clipboardURL);

    // How long the notice stays, in seconds: 12 when it offers a clipboard address, else 8 for
    // an error, else 3.
    double duration() const;

    bool operator==(const CaptureNotice&) const = default;
};

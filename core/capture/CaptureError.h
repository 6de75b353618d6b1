#pragma once

#include "capture/CaptureNotice.h"

#include <QString>

// The error of every browser path, each kind carrying a complete message for the user.
class CaptureError {
public:
    enum class Kind {
        unsupported, // a recognised browser that cannot be captured from; payload: its name
        permission,  // the Automation permission was refused; payload: the browser's name
        failed,      // a script failed or timed out; payload: a complete message
        noBrowser,   // no supported browser could be chosen
        noTabs,      // no tab with a web address was found
    };

    static CaptureError unsupported(QString name) { return {Kind::unsupported, std::move(name)}; }
    static CaptureError permission(QString name) { return {Kind::permission, std::move(name)}; }
    static CaptureError failed(QString message) { return {Kind::failed, std::move(message)}; }
    static CaptureError noBrowser() { return {Kind::noBrowser, {}}; }
    static CaptureError noTabs() { return {Kind::noTabs, {}}; }

    Kind kind() const { return m_kind; }
    // The browser's name or the message; empty for noBrowser and noTabs.
    const QString& payload() const { return m_payload; }

    // The full description of the error.
    QString errorDescription() const;

    // The notice for the error: a fresh id, always an error, offering the Automation settings
    // only for a refused permission.
    CaptureNotice notice() const;

    bool operator==(const CaptureError&) const = default;

private:
    CaptureError(Kind kind, QString payload) : m_kind(kind), m_payload(std::move(payload)) {}

    Kind m_kind;
    QString m_payload;
};

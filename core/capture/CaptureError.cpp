/*
 * Turns each CaptureError kind into text for the user. errorDescription gives a full description,
 * and notice packs a short title and message into a CaptureNotice. The unsupported and permission
 * kinds place the payload, a browser name, inside the text. failed appends its payload message
 * after a fixed lead-in only in errorDescription, while its notice uses fixed text. noBrowser and
 * noTabs ignore the payload.
 */
#include "capture/CaptureError.h"

QString CaptureError::errorDescription() const
{
    // Every Kind has a case that returns, so the empty string after the switch is reached only for
    // a value outside the enumeration.
    switch (m_kind) {
    case Kind::unsupported:
        return QStringLiteral("Direct tab capture isn’t available for ") + m_payload +
               QStringLiteral(" yet. Copy the page address and use Add link → Paste URL, or "
                              "open it in Safari or Chrome.");
    // The browser name sits in the middle of the sentence, so an empty payload would leave a
    // visible gap in the text.
    case Kind::permission:
        return QStringLiteral("Allow Tuckery to read tabs from ") + m_payload +
               QStringLiteral(" in System Settings → Privacy & Security → Automation, then try "
                              "again.");
    case Kind::failed:
        return QStringLiteral("Couldn’t read this browser window. ") + m_payload;
    case Kind::noBrowser:
        return QStringLiteral("No browser tab found. Open a page in Safari or Chrome, then press "
                              "your shortcut again. Tuckery will remember that browser for "
                              "captures from other apps.");
    case Kind::noTabs:
        return QStringLiteral("There are no web pages to save in this window. New tabs, browser "
                              "settings, and local files are skipped.");
    }
    return {};
}

CaptureNotice CaptureError::notice() const
{
    switch (m_kind) {
    case Kind::unsupported:
        return {m_payload + QStringLiteral(" isn’t supported yet"),
                QStringLiteral("Copy the page address and use Add link → Paste URL, or open it "
                               "in Safari or Chrome."),
                true, false, std::nullopt};
    // Only this notice sets the fourth argument, the Automation-settings button, to true; every
    // notice built here is an error with no clipboard address.
    case Kind::permission:
        return {QStringLiteral("Browser access needed"),
                QStringLiteral("Allow Tuckery to read tabs from ") + m_payload +
                    QStringLiteral(" in macOS Automation settings."),
                true, true, std::nullopt};
    case Kind::failed:
        return {QStringLiteral("Couldn’t capture this tab"),
                QStringLiteral("Check that your browser has a web page open, then try again."),
                true, false, std::nullopt};
    case Kind::noBrowser:
        return {QStringLiteral("No browser found"),
                QStringLiteral("Open a page in Safari or Chrome, then try your shortcut again."),
                true, false, std::nullopt};
    case Kind::noTabs:
        return {QStringLiteral("No tabs to save"),
                QStringLiteral("Open a web page first. Empty tabs and browser settings can’t be "
                               "saved."),
                true, false, std::nullopt};
    }
    // Fallback for a value outside Kind: an error with empty texts and no settings button.
    return {QString(), QString(), true, false, std::nullopt};
}

/*
 * Gives each notice a fresh random QUuid and picks how long it stays on screen from what it
 * offers.
 */
#include "capture/CaptureNotice.h"

CaptureNotice::CaptureNotice(QString title, QString message, bool isError,
                             bool opensAutomationSettings, std::optional<QString> clipboardURL)
    : id(QUuid::createUuid()), title(std::move(title)), message(std::move(message)),
      isError(isError), opensAutomationSettings(opensAutomationSettings),
      clipboardURL(std::move(clipboardURL))
{
}

double CaptureNotice::duration() const
{
    // The clipboard offer is checked first, so an error that also carries an address still stays
    // 12 seconds.
    if (clipboardURL)
        return 12;
    if (isError)
        return 8;
    return 3;
}

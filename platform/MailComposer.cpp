#include "MailComposer.h"

#include <QDesktopServices>
#include <QRegularExpression>
#include <QStandardPaths>

QUrl MailComposer::mailtoURL(const QString& subject, const QString& body)
{
    // RFC 6068: a line break in a body is CR LF; lone CR and LF become one too.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QString crlfBody = body;
    crlfBody.replace(lineBreak, QStringLiteral("\r\n"));
    const QByteArray encoded = QByteArrayLiteral("mailto:?subject=") +
                               QUrl::toPercentEncoding(subject) + QByteArrayLiteral("&body=") +
                               QUrl::toPercentEncoding(crlfBody);
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

bool DesktopMailComposer::canCompose() const
{
    // The desktop opens addresses through xdg-open, or through its portal inside a sandbox.
    return !QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty() ||
           qEnvironmentVariableIsSet("FLATPAK_ID") || qEnvironmentVariableIsSet("SNAP");
}

bool DesktopMailComposer::compose(const QString& subject, const QString& body)
{
    return QDesktopServices::openUrl(mailtoURL(subject, body));
}

#pragma once

#include <QProcess>
#include <QString>

// Types a key combination ("ctrl+shift+k") on the X server with xdotool, as a user at the
// keyboard would; false when xdotool could not do it.
inline bool sendKeys(const QString& combination)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), combination});
    return xdotool.waitForFinished(10000) && xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
}

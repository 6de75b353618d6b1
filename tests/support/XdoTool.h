#pragma once

#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTest>

// What every suite driven through xdotool checks first: without an X server it is skipped,
// without xdotool it fails (scripts/setup installs it).
#define REQUIRE_XDOTOOL_ON_X_SERVER()                                                        \
    do {                                                                                     \
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))                        \
            QSKIP("needs an X server");                                                      \
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())             \
            QFAIL("xdotool is missing (scripts/setup installs it)");                         \
    } while (false)

// Types a key combination ("ctrl+shift+k") on the X server with xdotool, as a user at the
// keyboard would; false when xdotool could not do it.
inline bool sendKeys(const QString& combination)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), combination});
    return xdotool.waitForFinished(10000) && xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
}

// Runs xdotool with `arguments` and answers what it printed, trimmed ("" when it failed or hung).
inline QString xdotoolOutput(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

// The visible windows with exactly this title, as X reports them.
inline QStringList visibleWindows(const QString& title)
{
    const QString found = xdotoolOutput({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                   QStringLiteral("^%1$").arg(QRegularExpression::escape(title))});
    return found.isEmpty() ? QStringList() : found.split(QLatin1Char('\n'));
}

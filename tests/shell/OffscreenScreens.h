#pragma once

// Screens of a chosen size for the offscreen platform, set up before the application object
// exists: the offscreen platform's own single screen is 800 × 600, smaller than the library
// window, and tests of placement need a second screen.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QRect>
#include <QTemporaryFile>

#include <memory>

inline void useOffscreenScreens(const QList<QRect>& screens)
{
    QJsonArray list;
    int index = 0;
    for (const QRect& screen : screens) {
        list.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("Screen%1").arg(++index)},
                                {QStringLiteral("x"), screen.x()},
                                {QStringLiteral("y"), screen.y()},
                                {QStringLiteral("width"), screen.width()},
                                {QStringLiteral("height"), screen.height()},
                                {QStringLiteral("logicalDpi"), 96},
                                {QStringLiteral("logicalBaseDpi"), 96},
                                {QStringLiteral("dpr"), 1}});
    }
    const QJsonObject config{{QStringLiteral("synchronousWindowSystemEvents"), false},
                             {QStringLiteral("windowFrameMargins"), false},
                             {QStringLiteral("screens"), list}};
    // Kept for the life of the process: the platform reads it when the application starts.
    static std::unique_ptr<QTemporaryFile> file;
    file = std::make_unique<QTemporaryFile>();
    if (!file->open())
        return;
    file->write(QJsonDocument(config).toJson());
    file->flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + file->fileName().toLocal8Bit());
}

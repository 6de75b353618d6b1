#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QString>

// Where the gallery suites write their renderings: the folder named by TUCKERY_GALLERY_DIR,
// else build/gallery beside the test programs.
inline QString galleryDir()
{
    const QByteArray fromEnv = qgetenv("TUCKERY_GALLERY_DIR");
    if (!fromEnv.isEmpty())
        return QString::fromLocal8Bit(fromEnv);
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../gallery"));
}

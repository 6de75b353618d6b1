#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QString>

// Where the gallery suites write their renderings: the folder named by TUCKERY_GALLERY_DIR,
// else build/gallery beside the test programs. The folder is made when missing, so a suite
// that runs before every other gallery suite on a fresh build can still save its pictures.
inline QString galleryDir()
{
    const QByteArray fromEnv = qgetenv("TUCKERY_GALLERY_DIR");
    const QString dir = !fromEnv.isEmpty()
                            ? QString::fromLocal8Bit(fromEnv)
                            : QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../gallery"));
    QDir().mkpath(dir);
    return dir;
}

/*
 * Runs a separate save program on a library path. leaveCopy passes "kill" and accepts only a crash
 * exit within 30 seconds. Held passes "hold" and reads the program's output until it prints
 * "held". end kills a process that is still running.
 */
#include "StoppedSave.h"

#include <QTest>

namespace StoppedSave {

bool leaveCopy(const QString& path)
{
    QProcess save;
    save.start(QStringLiteral(TUCKERY_STOPPED_SAVE_PROGRAM), {path, QStringLiteral("kill")});
    // A timeout or a normal exit both count as failure, recorded through qFail.
    if (!save.waitForFinished(30000) || save.exitStatus() != QProcess::CrashExit) {
        QTest::qFail("the stopped save was not killed while writing", __FILE__, __LINE__);
        return false;
    }
    return true;
}

Held::Held(const QString& path)
{
    m_process.start(QStringLiteral(TUCKERY_STOPPED_SAVE_PROGRAM), {path, QStringLiteral("hold")});
    QByteArray output;
    // Output is gathered because "held\n" can arrive split over reads; the loop also stops after
    // 30 seconds without output.
    while (!output.contains("held\n") && m_process.waitForReadyRead(30000))
        output += m_process.readAllStandardOutput();
    m_held = output.contains("held\n");
    if (!m_held)
        QTest::qFail("the held save never got to writing its copy", __FILE__, __LINE__);
}

void Held::end()
{
    // A process that already ended is left alone, so end() followed by the destructor's call is
    // harmless.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(10000);
}

} // namespace StoppedSave

/*
 * Starts a program detached through QProcess and, on failure, returns an error message naming only
 * the program's file name and QProcess's reason.
 */
#include "Launcher.h"

#include <QFileInfo>
#include <QProcess>

Status<ErrorMessage> Launcher::startDetached(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // Standard input comes from the null device, so the started program never reads this process's
    // input.
    process.setStandardInputFile(QProcess::nullDevice());
    if (!process.startDetached()) {
        return ErrorMessage{QStringLiteral("“%1” couldn’t be started: %2.")
                                .arg(QFileInfo(program).fileName(), process.errorString())};
    }
    return {};
}

Launcher& Launcher::standard()
{
    static Launcher launcher;
    return launcher;
}

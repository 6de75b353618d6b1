#pragma once

#include "common/Result.h"

#include <QString>
#include <QStringList>

// Starts programs: a program path and an argument list, never through a shell.
class Launcher {
public:
    virtual ~Launcher() = default;

    // Starts the program without waiting for it.
    virtual Status<ErrorMessage> startDetached(const QString& program, const QStringList& arguments);

    static Launcher& standard();
};

/*
 * Chooses the script host's executable: a non-empty environment override first, then the system
 * path when it is executable, else a program under the build's source directory.
 */
#include "ScriptHost.h"

#include <QFileInfo>

ScriptHost ScriptHost::standard()
{
    const QString overridden = qEnvironmentVariable("TUCKERY_SCRIPT_HOST");
    if (!overridden.isEmpty())
        return ScriptHost(overridden);
    const QString system = QStringLiteral("/usr/bin/osascript");
    if (QFileInfo(system).isExecutable())
        return ScriptHost(system);
    return ScriptHost(QStringLiteral(TUCKERY_SOURCE_DIR "/tools/script-host/osascript"));
}

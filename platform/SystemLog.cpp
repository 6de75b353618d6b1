/*
 * Writes each line to syslog at error priority, opening and closing the log around it.
 */
#include "SystemLog.h"

#include <syslog.h>

namespace SystemLog {

void write(const QString& line)
{
    const QByteArray text = line.toUtf8();
    openlog("Tuckery", LOG_PID, LOG_USER);
    syslog(LOG_ERR, "%s", text.constData());
    closelog();
}

} // namespace SystemLog

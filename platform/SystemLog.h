#pragma once

#include <QString>

// The system log (syslog), for the application's one log line.
namespace SystemLog {
void write(const QString& line);
}

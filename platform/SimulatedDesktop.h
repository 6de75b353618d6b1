#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// The simulated desktop: one JSON file, named by TUCKERY_DESKTOP, that the workspace, the
// window server and the script-host stand-in all read (and the script host writes back).
namespace SimulatedDesktop {

// The file named by TUCKERY_DESKTOP, or the empty text when none is named.
QString pathFromEnvironment();

// The desktop's top-level object; nothing when the path is empty or the file is missing or
// not a JSON object. A path that names anything but a regular file (a FIFO, a folder, a
// device) is refused at once, with a warning the first time.
std::optional<QJsonObject> read(const QString& path);

// Replaces the file atomically with the object. False when it could not be written.
bool write(const QString& path, const QJsonObject& desktop);

} // namespace SimulatedDesktop

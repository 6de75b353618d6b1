/*
 * Reads the simulated desktop's "windowServer" array as a list of windows, each with a layer and
 * owner process taken from whole JSON numbers. A missing desktop file, or one without that key,
 * gives an empty list. A value that is not an array gives nothing, meaning the list could not be
 * read.
 */
#include "WindowServer.h"

#include "SimulatedDesktop.h"

#include <QJsonArray>
#include <QString>
#include <cmath>

namespace {

// The value when it is a whole JSON number.
std::optional<qint64> integerOf(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Fractions and magnitudes past 9e15 are refused, which keeps the conversion to qint64 exact
    // within double precision: 2.5 and 1e16 both give nothing.
    if (std::trunc(number) != number || std::abs(number) > 9.0e15)
        return std::nullopt;
    return qint64(number);
}

} // namespace

DesktopWindowServer::DesktopWindowServer(QString desktopPath)
    : m_path(desktopPath.isEmpty() ? SimulatedDesktop::pathFromEnvironment()
                                   : std::move(desktopPath))
{
}

std::optional<QList<WindowInfo>> DesktopWindowServer::onScreenWindows() const
{
    const std::optional<QJsonObject> desktop = SimulatedDesktop::read(m_path);
    if (!desktop)
        return QList<WindowInfo>();
    const QJsonValue list = desktop->value(QLatin1String("windowServer"));
    if (list.isUndefined())
        return QList<WindowInfo>();
    if (!list.isArray())
        return std::nullopt;
    QList<WindowInfo> windows;
    for (const QJsonValue& entry : list.toArray()) {
        const QJsonObject object = entry.toObject();
        windows.append({integerOf(object.value(QLatin1String("layer"))),
                        integerOf(object.value(QLatin1String("ownerPID")))});
    }
    return windows;
}

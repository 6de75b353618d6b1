#pragma once

#include <QList>
#include <optional>

// One on-screen window as the window server lists it.
struct WindowInfo {
    std::optional<qint64> layer; // 0 for ordinary application windows
    std::optional<qint64> ownerPID;

    bool operator==(const WindowInfo&) const = default;
};

// The desktop's window server.
class WindowServer {
public:
    virtual ~WindowServer() = default;
    // The on-screen windows, front to back; nothing when the list cannot be read.
    virtual std::optional<QList<WindowInfo>> onScreenWindows() const = 0;
};

// The window server of the simulated desktop: the "windowServer" list of the desktop file.
class DesktopWindowServer : public WindowServer {
public:
    // An empty path means the file named by TUCKERY_DESKTOP.
    explicit DesktopWindowServer(QString desktopPath = {});

    std::optional<QList<WindowInfo>> onScreenWindows() const override;

private:
    QString m_path;
};

/*
 * Keeps the library window's size and position in the user defaults as "x y width height" text.
 * Each move or resize while the window is visible restarts a 300 ms single-shot timer, and its
 * timeout writes the frame; a hide writes a pending save at once. restoreFrame reads the text back
 * and picks the screen that holds the stored frame's centre, or else the primary screen. It then
 * sizes the window through restoredSize and centres it in that screen's available area.
 * m_restoring is set around that step so its own resize and move do not start the timer.
 */
#include "LibraryWindow.h"

#include "theme/Theme.h"

#include "UserDefaults.h"

#include <QGuiApplication>
#include <QScreen>

QString LibraryWindow::autosaveName()
{
    return QStringLiteral("Tuckery.MinimalLibrary");
}

LibraryWindow::LibraryWindow(UserDefaults& defaults, QWidget* parent)
    : QMainWindow(parent), m_defaults(defaults)
{
    setWindowTitle(QStringLiteral("Tuckery"));
    setObjectName(QStringLiteral("libraryWindow"));
    setMinimumSize(minimumFrameSize);
    resize(defaultSize);
    // The theme's palette paints windows on paper, in the stored theme and on every change.
    Theme::tuckleAppearance(this, defaults);

    // Frames change in bursts while the user drags; the last one is written.
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(300);
    connect(&m_saveTimer, &QTimer::timeout, this, &LibraryWindow::saveFrame);
}

QSize LibraryWindow::restoredSize(const std::optional<QString>& stored, const QRect& available)
{
    QSize size = defaultSize;
    if (stored) {
        const QStringList parts = stored->split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool okWidth = false;
        bool okHeight = false;
        // The text must split into exactly four fields, and the last two are width and height, so
        // "10 20 800 600" gives 800 × 600. Any other count leaves both flags false and keeps the
        // default size.
        const int width = parts.size() == 4 ? parts[2].toInt(&okWidth) : 0;
        const int height = parts.size() == 4 ? parts[3].toInt(&okHeight) : 0;
        if (okWidth && okHeight && width > 0 && height > 0)
            size = QSize(width, height);
    }
    // The size is bounded to the screen first and raised to the minimum last, so the minimum wins
    // on a small screen: stored 900 × 900 on a 600 × 500 area gives 600 × 500, then 640 × 520.
    if (available.isValid())
        size = size.boundedTo(available.size());
    return size.expandedTo(minimumFrameSize);
}

QString LibraryWindow::frameText(const QRect& frame)
{
    return QStringLiteral("%1 %2 %3 %4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
}

void LibraryWindow::restoreFrame()
{
    m_restoring = true;
    const std::optional<QString> stored = m_defaults.stringValue(autosaveName());
    QScreen* screen = QGuiApplication::primaryScreen();
    if (stored) {
        // The screen the stored frame was on, when it is still there.
        const QStringList parts = stored->split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() == 4) {
            // Centre of the stored frame: "100 50 800 600" gives (500, 350). A field that fails to
            // parse counts as 0 here, which only affects which screen is picked.
            const QPoint centre(parts[0].toInt() + parts[2].toInt() / 2, parts[1].toInt() + parts[3].toInt() / 2);
            if (QScreen* at = QGuiApplication::screenAt(centre))
                screen = at;
        }
    }
    const QRect available = screen ? screen->availableGeometry() : QRect();
    resize(restoredSize(stored, available));
    // With no screen the area is an invalid QRect, so only the size is applied and the window
    // keeps its position.
    if (available.isValid()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(available.center());
        move(frame.topLeft());
    }
    m_restoring = false;
}

void LibraryWindow::saveFrame()
{
    // Stopping the timer lets the hide path call this directly without a second write when the
    // pending timeout would have fired.
    m_saveTimer.stop();
    m_defaults.setString(autosaveName(), frameText(QRect(pos(), size())));
}

void LibraryWindow::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    if (!m_restoring && isVisible())
        m_saveTimer.start();
}

void LibraryWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (!m_restoring && isVisible())
        m_saveTimer.start();
}

bool LibraryWindow::event(QEvent* event)
{
    // Writes the pending frame before the window is hidden, so a move or resize inside the last
    // 300 ms is not lost. The event is passed on either way.
    if (event->type() == QEvent::Hide && m_saveTimer.isActive())
        saveFrame();
    return QMainWindow::event(event);
}

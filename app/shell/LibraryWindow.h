#pragma once

#include <QMainWindow>
#include <QRect>
#include <QSize>
#include <QTimer>

#include <optional>

class UserDefaults;

// The library window: 750 × 680 at first, never smaller than 640 × 520, on the theme's paper.
// Its frame is kept in the user defaults under "Tuckery.MinimalLibrary" and saved on every
// change; a later launch opens at the saved size, centred on its screen. Closing it only hides
// it: the window lives as long as the application.
class LibraryWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize defaultSize{750, 680};
    static constexpr QSize minimumFrameSize{640, 520};
    // The name the frame is stored under.
    static QString autosaveName();

    explicit LibraryWindow(UserDefaults& defaults, QWidget* parent = nullptr);

    // The size the window opens at, given the stored frame text and the screen's available
    // area: the stored size when it parses, at least the minimum and at most the area.
    static QSize restoredSize(const std::optional<QString>& stored, const QRect& available);
    // The stored text of a frame: "x y width height".
    static QString frameText(const QRect& frame);

    // Restores the stored size (when there is one), then centres the window on its screen.
    void restoreFrame();
    // Saves the current frame now (also done shortly after every move and resize).
    void saveFrame();

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    UserDefaults& m_defaults;
    QTimer m_saveTimer;
    bool m_restoring = false;
};

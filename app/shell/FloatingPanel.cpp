/*
 * FloatingPanel hosts one content widget in a margin-free layout and sizes itself to it. It can
 * centre itself on a screen's available area and show, raise and activate itself. TabSearchPanel
 * adds a frameless, translucent look: it hides when deactivated, drags by mouse, and pushes itself
 * back inside its screen after every show and resize. CaptureEditorPanel only sets its object
 * name.
 */
#include "FloatingPanel.h"

#include "RoundedWindowShape.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

FloatingPanel::FloatingPanel(Qt::WindowFlags extraFlags, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | extraFlags)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void FloatingPanel::setContent(QWidget* content)
{
    m_content = content;
    layout()->addWidget(content);
    // adjustSize gives the panel its content's size, so centre must be called after setContent to
    // use that size.
    adjustSize();
}

void FloatingPanel::centre()
{
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame(QPoint(), size());
    // Example: a 400×300 panel on an area from (0,0) sized 1440×900 gets its top-left at (520,
    // 300).
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void FloatingPanel::makeKeyAndOrderFront()
{
    show();
    raise();
    activateWindow();
}

TabSearchPanel::TabSearchPanel(QWidget* parent) : FloatingPanel(Qt::FramelessWindowHint, parent)
{
    setObjectName(QStringLiteral("tabSearchPanel"));
    setWindowTitle(QStringLiteral("Search open tabs"));
    setAttribute(Qt::WA_TranslucentBackground);
    // The card's height follows its rows and message: the panel follows the card, so no band of
    // an earlier, taller card stays around it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

bool TabSearchPanel::event(QEvent* event)
{
    // Losing activation while shown hides the panel. The event is still passed on to the base
    // class.
    if (event->type() == QEvent::WindowDeactivate && isVisible())
        hide();
    return FloatingPanel::event(event);
}

void TabSearchPanel::resizeEvent(QResizeEvent* event)
{
    FloatingPanel::resizeEvent(event);
    // The tab search draws a card with 22-pixel corners.
    fitRoundedWindowShape(this, 22);
    keepOnScreen();
}

void TabSearchPanel::showEvent(QShowEvent* event)
{
    FloatingPanel::showEvent(event);
    // Checked on show as well as on resize, since a panel can be shown without its size changing.
    keepOnScreen();
}

void TabSearchPanel::keepOnScreen()
{
    // Uses the screen under the frame's centre, or the window's own screen when that centre lies
    // on no screen.
    QScreen* screen = QGuiApplication::screenAt(frameGeometry().center());
    if (!screen)
        screen = this->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect frame = frameGeometry();
    // The bottom edge and the right edge first, so that a panel larger than the area keeps its
    // top-left corner on screen.
    QPoint shift;
    if (frame.right() > area.right())
        shift.rx() = area.right() - frame.right();
    if (frame.bottom() > area.bottom())
        shift.ry() = area.bottom() - frame.bottom();
    // Example: an area spanning x 0–1439 and a frame spanning 1300–1700 give shift.x = 1439 − 1700
    // = −261. The new left edge is 1039, which is inside, so this check leaves the shift alone.
    if (frame.left() + shift.x() < area.left())
        shift.rx() = area.left() - frame.left();
    if (frame.top() + shift.y() < area.top())
        shift.ry() = area.top() - frame.top();
    if (!shift.isNull())
        move(pos() + shift);
}

void TabSearchPanel::mousePressEvent(QMouseEvent* event)
{
    // The pointer's offset from the panel's top-left, kept so that dragging keeps the same point
    // of the panel under the pointer.
    if (event->button() == Qt::LeftButton)
        m_dragOffset = event->globalPosition().toPoint() - pos();
    FloatingPanel::mousePressEvent(event);
}

void TabSearchPanel::mouseMoveEvent(QMouseEvent* event)
{
    // Moves only after a left press has reached the panel, and only while the left button is held.
    if (m_dragOffset && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - *m_dragOffset);
    FloatingPanel::mouseMoveEvent(event);
}

void TabSearchPanel::mouseReleaseEvent(QMouseEvent* event)
{
    // Any button release ends the drag.
    m_dragOffset.reset();
    FloatingPanel::mouseReleaseEvent(event);
}

CaptureEditorPanel::CaptureEditorPanel(QWidget* parent) : FloatingPanel({}, parent)
{
    setObjectName(QStringLiteral("captureEditorPanel"));
}

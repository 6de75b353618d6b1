/*
 * Builds the toast's window and sizes it to one notice view. setView adds the view to a fixed-size
 * layout and resizes the panel to it. Every resize then refits the rounded window shape.
 */
#include "CaptureNoticePanel.h"

#include "CaptureNoticeView.h"

#include "RoundedWindowShape.h"

#include <QVBoxLayout>

CaptureNoticePanel::CaptureNoticePanel(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setWindowTitle(QStringLiteral("Tuckery notification"));
    setObjectName(QStringLiteral("captureNoticePanel"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CaptureNoticePanel::setView(CaptureNoticeView* view)
{
    m_view = view;
    layout()->addWidget(view);
    // The view's height is pinned to its fitting height, so the fixed-size layout neither
    // stretches nor squeezes it.
    const QSize size = view->fittingSize();
    view->setFixedHeight(size.height());
    resize(size);
}

void CaptureNoticePanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // 22 matches the corner radius of the card that CaptureNoticeView paints.
    fitRoundedWindowShape(this, 22);
}

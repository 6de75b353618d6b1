/*
 * Lays out the current page and, during a change, the leaving page inside this widget. Both are
 * moved by one shared progress value that a QVariantAnimation drives from 0 to 1. replacePage
 * first completes any running change, then either keeps the old page as the leaving one or deletes
 * it at once. layoutPages turns the progress into positions and opacities, and finishSlide
 * releases the leaving page and restores full opacity. An event filter on each page passes its
 * layout requests on, so the height follows the current page.
 */
#include "SlidingPages.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>

namespace {
// At full opacity the effect is removed rather than kept at 1.0, so a settled page draws without
// an effect. Below that, an existing opacity effect is reused, and a new one is parented to the
// page.
void setOpacity(QWidget* page, qreal opacity)
{
    if (!page)
        return;
    if (opacity >= 1.0) {
        page->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(page->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(page);
        page->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}
} // namespace

SlidingPages::SlidingPages(QWidget* parent) : QWidget(parent), m_animation(new QVariantAnimation(this))
{
    m_animation->setDuration(slideDurationMs);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    // Each animation step stores the eased value and lays the pages out again; InOutQuad makes the
    // pages move slowly at both ends.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toReal();
        layoutPages();
    });
    connect(m_animation, &QVariantAnimation::finished, this, &SlidingPages::finishSlide);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height for width lets a parent layout ask heightForWidth, which answers with the current
    // page's height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SlidingPages::setPage(QWidget* page, std::optional<Edge> enterFrom)
{
    // Without an edge the change is immediate and the last edge is kept.
    if (enterFrom)
        m_enterFrom = *enterFrom;
    replacePage(page, enterFrom.has_value(), Motion::slide, slideDurationMs);
}

void SlidingPages::fadeTo(QWidget* page, int duration)
{
    replacePage(page, true, Motion::fade, duration);
}

void SlidingPages::replacePage(QWidget* page, bool animated, Motion motion, int duration)
{
    // A change made mid-slide first completes the running one. The old leaving page is then gone
    // and the entering page becomes the previous one, so at most two pages are ever laid out.
    if (m_animation->state() == QAbstractAnimation::Running) {
        m_animation->stop();
        finishSlide();
    }
    QWidget* previous = m_page;
    m_page = page;
    m_motion = motion;
    // The duration is set on every change because fadeTo passes its own, while setPage passes
    // slideDurationMs.
    m_animation->setDuration(duration);
    page->setParent(this);
    page->installEventFilter(this);
    if (previous && animated) {
        m_leaving = previous;
        m_progress = 0.0;
        // The entering page starts invisible at progress 0, and layoutPages raises its opacity
        // along with the progress.
        setOpacity(page, 0.0);
    } else {
        // With nothing to animate, the old page is deleted immediately and the new page sits in
        // place at progress 1.
        delete previous;
        m_progress = 1.0;
    }
    page->show();
    updateGeometry();
    layoutPages();
    // The animation starts only when a page is leaving, so an immediate change never reaches
    // finishSlide through finished.
    if (m_leaving)
        m_animation->start();
}

bool SlidingPages::isSliding() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void SlidingPages::finishSlide()
{
    if (m_leaving) {
        m_leaving->removeEventFilter(this);
        m_leaving->hide();
        m_leaving->deleteLater();
        m_leaving = nullptr;
    }
    m_progress = 1.0;
    setOpacity(m_page, 1.0);
    layoutPages();
}

int SlidingPages::pageHeight(QWidget* page, int width) const
{
    if (!page)
        return 0;
    if (page->hasHeightForWidth())
        return page->heightForWidth(width);
    return page->sizeHint().height();
}

QSize SlidingPages::sizeHint() const
{
    return m_page ? m_page->sizeHint() : QSize(0, 0);
}

QSize SlidingPages::minimumSizeHint() const
{
    // Only the width is a minimum; the height comes from heightForWidth.
    return m_page ? QSize(m_page->minimumSizeHint().width(), 0) : QSize(0, 0);
}

int SlidingPages::heightForWidth(int width) const
{
    return pageHeight(m_page, width);
}

void SlidingPages::resizeEvent(QResizeEvent*)
{
    layoutPages();
}

bool SlidingPages::eventFilter(QObject* watched, QEvent* event)
{
    // A page whose content changed size asks for a new layout: the screen follows its height.
    if (watched == m_page && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        layoutPages();
    }
    return QWidget::eventFilter(watched, event);
}

void SlidingPages::layoutPages()
{
    const int w = width();
    // Moving towards the trailing edge means entering from the right (left-to-right layouts).
    const bool fromRight = (m_enterFrom == Edge::trailing) != (layoutDirection() == Qt::RightToLeft);
    // The direction is 1 when the new page enters from the right, -1 from the left, and 0 for a
    // fade, where both pages stay at x 0. For example, with width 400, direction 1 and progress
    // 0.25, the new page is at x 300 and the leaving page at x -100.
    const int direction = m_motion == Motion::fade ? 0 : fromRight ? 1 : -1;
    const qreal p = m_progress;
    if (m_page) {
        m_page->setGeometry(qRound(direction * (1.0 - p) * w), 0, w, qMax(height(), pageHeight(m_page, w)));
        // The entering page fades only while another page leaves; a settled page keeps the opacity
        // that finishSlide gave it.
        if (m_leaving)
            setOpacity(m_page, p);
    }
    if (m_leaving) {
        m_leaving->setGeometry(qRound(-direction * p * w), 0, w, qMax(height(), pageHeight(m_leaving, w)));
        setOpacity(m_leaving, 1.0 - p);
    }
}

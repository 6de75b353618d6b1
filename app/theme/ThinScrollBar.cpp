/*
 * Gives a scroll area's vertical bar a thin, rounded, muted handle through a stylesheet. The
 * stylesheet is rebuilt from the palette whenever the bar's appearance may have changed.
 */
#include "theme/ThinScrollBar.h"

#include "theme/Palette.h"
#include "theme/Theme.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>

namespace {

// Styles one scroll bar, again whenever its window's appearance changes.
class ThinScrollBarStyler : public QObject {
public:
    // Parented to the bar so it is deleted with it; the style is applied once right away.
    ThinScrollBarStyler(QScrollBar* bar, qreal handleOpacity, qreal hoverOpacity)
        : QObject(bar), m_bar(bar), m_handleOpacity(handleOpacity), m_hoverOpacity(hoverOpacity)
    {
        bar->installEventFilter(this);
        apply();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Reparenting can move the bar under a root with another appearance, so the colours are
        // recomputed; returning false lets the bar handle every event as usual.
        if (event->type() == Theme::appearanceChangeEvent() || event->type() == QEvent::ParentChange)
            apply();
        return false;
    }

private:
    void apply()
    {
        const auto rgba = [this](qreal opacity) {
            const QColor c = Palette::color(PaletteColor::muted, m_bar, opacity);
            // The muted colour at the given opacity is turned into stylesheet rgba text from its
            // integer channels.
            return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
        };
        // Only the vertical bar is styled: 10 px wide with a transparent track, a handle of radius
        // 3 and at least 28 px tall, and zero-height arrow buttons.
        m_bar->setStyleSheet(QStringLiteral(
            "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px 2px 2px 0; border: none; }"
            "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 28px; margin: 0 1px; }"
            "QScrollBar::handle:vertical:hover { background: %2; }"
            "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: none; background: none; }"
            "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
                                 .arg(rgba(m_handleOpacity), rgba(m_hoverOpacity)));
    }

    QScrollBar* m_bar;
    qreal m_handleOpacity;
    qreal m_hoverOpacity;
};

} // namespace

void useThinScrollBar(QAbstractScrollArea* area, qreal handleOpacity, qreal hoverOpacity)
{
    // No pointer is kept, since the bar owns the styler.
    new ThinScrollBarStyler(area->verticalScrollBar(), handleOpacity, hoverOpacity);
}

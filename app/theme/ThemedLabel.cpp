#include "ThemedLabel.h"

#include "Theme.h"

#include <QScopedValueRollback>

ThemedLabel::ThemedLabel(const QString& text, QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(text);
}

void ThemedLabel::setColorRole(std::optional<PaletteColor> role, qreal opacity)
{
    m_role = role;
    m_opacity = opacity;
    applyColor();
}

void ThemedLabel::applyColor()
{
    // Setting the palette below raises a palette change of its own.
    if (m_applying)
        return;
    const QScopedValueRollback<bool> applying(m_applying, true);
    if (!m_role) {
        setPalette(QPalette());
        return;
    }
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Palette::color(*m_role, this, m_opacity));
    setPalette(p);
}

bool ThemedLabel::event(QEvent* e)
{
    // A palette change also arrives when an ancestor moves into another window, which the
    // label itself is not told of otherwise.
    if (e->type() == Theme::appearanceChangeEvent() || e->type() == QEvent::ParentChange
        || e->type() == QEvent::PaletteChange)
        applyColor();
    return QLabel::event(e);
}

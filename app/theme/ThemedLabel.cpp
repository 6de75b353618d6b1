#include "ThemedLabel.h"

#include "Theme.h"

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
    if (e->type() == Theme::appearanceChangeEvent() || e->type() == QEvent::ParentChange)
        applyColor();
    return QLabel::event(e);
}

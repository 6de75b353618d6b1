#include "theme/ErrorLine.h"

#include "theme/Theme.h"

QColor ErrorLine::red(AppAppearance appearance)
{
    return appearance.isDark() ? QColor(255, 69, 58) : QColor(255, 59, 48);
}

ErrorLine::ErrorLine(qreal pixelSize, QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setFont(Theme::font(pixelSize));
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    applyColor();
    hide();
}

void ErrorLine::showMessage(const std::optional<QString>& message)
{
    setText(message.value_or(QString()));
    setVisible(message.has_value());
}

bool ErrorLine::event(QEvent* e)
{
    if (e->type() == Theme::appearanceChangeEvent() || e->type() == QEvent::ParentChange)
        applyColor();
    return QLabel::event(e);
}

void ErrorLine::applyColor()
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, red(Theme::appearanceOf(this)));
    setPalette(p);
}

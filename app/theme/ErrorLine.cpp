/*
 * A red, word-wrapped plain-text label that stays hidden while it has no message and recolours
 * itself when the appearance or its parent changes. The model-bound line shows the model's error
 * only after errorRaised, and it drops that flag once the model's error clears.
 */
#include "theme/ErrorLine.h"

#include "model/AppModel.h"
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

ErrorLine::ErrorLine(AppModel& model, QWidget* parent) : ErrorLine(11, parent)
{
    m_model = &model;
    setObjectName(QStringLiteral("errorLabel"));
    connect(&model, &AppModel::errorRaised, this, [this] {
        m_raised = true;
        showModelError();
    });
    connect(&model, &AppModel::errorChanged, this, &ErrorLine::showModelError);
}

void ErrorLine::showMessage(const std::optional<QString>& message)
{
    setText(message.value_or(QString()));
    setVisible(message.has_value());
}

void ErrorLine::showModelError()
{
    // Clearing the flag here keeps a later errorChanged with new text hidden until the next
    // errorRaised.
    if (!m_model->error())
        m_raised = false;
    showMessage(m_raised ? m_model->error() : std::nullopt);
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

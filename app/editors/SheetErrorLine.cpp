/*
 * A wrapped, mouse-selectable plain-text label that shows the model's current error, coloured red
 * for the widget's appearance. It shows an error only after errorRaised: errorChanged alone just
 * refreshes, so an error already set before any raise stays hidden. Once the error clears,
 * m_raised drops, and the next error has to be raised again before it shows.
 */
#include "SheetErrorLine.h"

#include "model/AppModel.h"
#include "theme/Theme.h"

SheetErrorLine::SheetErrorLine(AppModel& model, QWidget* parent) : QLabel(parent), m_model(model)
{
    setObjectName(QStringLiteral("errorLabel"));
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setWordWrap(true);
    setFont(Theme::font(11));
    applyColor();
    hide();
    connect(&model, &AppModel::errorRaised, this, [this] {
        m_raised = true;
        refresh();
    });
    connect(&model, &AppModel::errorChanged, this, &SheetErrorLine::refresh);
}

void SheetErrorLine::refresh()
{
    // A cleared error resets the raised state, so a later errorChanged carrying new text stays
    // hidden until it is raised.
    if (!m_model.error())
        m_raised = false;
    const bool shown = m_raised && m_model.error();
    setText(shown ? *m_model.error() : QString());
    setVisible(shown);
}

QColor SheetErrorLine::red(AppAppearance appearance)
{
    // Dark and light appearances get different reds.
    return appearance.isDark() ? QColor(255, 69, 58) : QColor(255, 59, 48);
}

bool SheetErrorLine::event(QEvent* e)
{
    // The appearance is read from where the widget sits, so both an appearance change and a new
    // parent re-apply the colour.
    if (e->type() == Theme::appearanceChangeEvent() || e->type() == QEvent::ParentChange)
        applyColor();
    return QLabel::event(e);
}

void SheetErrorLine::applyColor()
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, red(Theme::appearanceOf(this)));
    setPalette(p);
}

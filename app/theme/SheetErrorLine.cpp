/*
 * Shows the model's error only after errorRaised has fired while this line exists, and hides it
 * again once the model has no error.
 */
#include "theme/SheetErrorLine.h"

#include "model/AppModel.h"

SheetErrorLine::SheetErrorLine(AppModel& model, QWidget* parent) : ErrorLine(11, parent), m_model(model)
{
    setObjectName(QStringLiteral("errorLabel"));
    connect(&model, &AppModel::errorRaised, this, [this] {
        m_raised = true;
        refresh();
    });
    connect(&model, &AppModel::errorChanged, this, &SheetErrorLine::refresh);
}

void SheetErrorLine::refresh()
{
    // Resetting the flag here means an error set later without errorRaised stays hidden.
    if (!m_model.error())
        m_raised = false;
    showMessage(m_raised ? m_model.error() : std::nullopt);
}

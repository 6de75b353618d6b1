/*
 * Sets up the shared frame of the link sheets and tracks whether a save is in flight, handing back
 * a callback that ends the save.
 */
#include "EditorSheet.h"

#include "EditorParts.h"
#include "theme/ErrorLine.h"

#include "model/AppModel.h"
#include "theme/Theme.h"

#include "UserDefaults.h"

#include <QPointer>
#include <QVBoxLayout>

EditorSheet::EditorSheet(AppModel& model, int width, QWidget* parent)
    : QDialog(parent), m_model(model)
{
    setFixedWidth(width);
    setSizeGripEnabled(false);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(32, 32, 32, 32);
    m_column->setSpacing(20);
    m_errorLine = new ErrorLine(model, this);
    if (model.environment().defaults)
        Theme::tuckleAppearance(this, *model.environment().defaults);
    EditorParts::keepHeightFitted(this);
}

std::function<void(bool)> EditorSheet::beginSaving(std::function<void()> showSaving)
{
    m_saving = true;
    showSaving();
    QPointer<EditorSheet> self(this);
    // The QPointer lets a late answer arrive after the sheet is gone and do nothing. showSaving
    // was called above before it is moved in here.
    return [self, showSaving = std::move(showSaving)](bool saved) {
        if (!self)
            return;
        self->m_saving = false;
        showSaving();
        if (saved)
            self->accept();
    };
}

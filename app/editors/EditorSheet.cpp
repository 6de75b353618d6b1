#include "EditorSheet.h"

#include "EditorParts.h"
#include "SheetErrorLine.h"

#include "model/AppModel.h"
#include "theme/Theme.h"

#include "UserDefaults.h"

#include <QVBoxLayout>

EditorSheet::EditorSheet(AppModel& model, int width, QWidget* parent)
    : QDialog(parent), m_model(model)
{
    setFixedWidth(width);
    setSizeGripEnabled(false);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(32, 32, 32, 32);
    m_column->setSpacing(20);
    m_errorLine = new SheetErrorLine(model, this);
    if (model.environment().defaults)
        Theme::tuckleAppearance(this, *model.environment().defaults);
    EditorParts::keepHeightFitted(this);
}

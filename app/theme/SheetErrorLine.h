#pragma once

#include "theme/ErrorLine.h"

class AppModel;

// The red line under a sheet's fields that shows the model's failure text. It shows only
// failures raised while the sheet is open: a text already set when the sheet opened stays
// hidden, one raised afterwards shows (also when it repeats the earlier text), and the line
// goes when the model clears its error. Plain text, 11 px.
class SheetErrorLine : public ErrorLine {
    Q_OBJECT
public:
    explicit SheetErrorLine(AppModel& model, QWidget* parent = nullptr);

private:
    void refresh();

    AppModel& m_model;
    bool m_raised = false;
};

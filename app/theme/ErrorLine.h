#pragma once

#include "theme/AppAppearance.h"

#include <QColor>
#include <QLabel>

#include <optional>

class AppModel;

// A failure message in the platform's standard red, as plain text that wraps: the settings
// screen's line under its heading, a shortcut row's error, a refused website, and the line
// under a sheet's fields that shows the model's failure text.
class ErrorLine : public QLabel {
    Q_OBJECT
public:
    // The system red of each appearance.
    static QColor red(AppAppearance appearance);

    // A line that shows what showMessage() gives it.
    explicit ErrorLine(qreal pixelSize, QWidget* parent = nullptr);
    // A sheet's line, 11 px, that follows the model's failure text. It shows only failures
    // raised while the sheet is open: a text already set when the sheet opened stays hidden, one
    // raised afterwards shows (also when it repeats the earlier text), and the line goes when
    // the model clears its error.
    explicit ErrorLine(AppModel& model, QWidget* parent = nullptr);

    // Shows the text, or hides the line (taking no space) for nothing.
    void showMessage(const std::optional<QString>& message);

protected:
    bool event(QEvent* event) override;

private:
    void applyColor();
    void showModelError();

    AppModel* m_model = nullptr;
    bool m_raised = false;
};

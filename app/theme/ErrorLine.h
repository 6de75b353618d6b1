#pragma once

#include "theme/AppAppearance.h"

#include <QColor>
#include <QLabel>

// A failure message in the platform's standard red, as plain text that wraps: the settings
// screen's line under its heading, a shortcut row's error, a refused website.
class ErrorLine : public QLabel {
    Q_OBJECT
public:
    // The system red of each appearance.
    static QColor red(AppAppearance appearance);

    explicit ErrorLine(qreal pixelSize, QWidget* parent = nullptr);

    // Shows the text, or hides the line (taking no space) for nothing.
    void showMessage(const std::optional<QString>& message);

protected:
    bool event(QEvent* event) override;

private:
    void applyColor();
};

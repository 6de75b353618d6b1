#pragma once

#include <QLineEdit>

// A one-line text field with a rounded border: the surface colour inside a 1 px line border
// (sage while it has the focus), radius 7, 13 px text.
class RoundedField : public QLineEdit {
public:
    explicit RoundedField(const QString& placeholder, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};

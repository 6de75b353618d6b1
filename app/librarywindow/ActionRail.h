#pragma once

#include <QAbstractButton>
#include <QWidget>

class AppModel;

// One button of the action rail: a symbol on a 38 px circle, sage on a soft sage circle while
// selected, muted otherwise; the title is its tooltip and accessible name.
class RailButton : public QAbstractButton {
    Q_OBJECT
public:
    RailButton(const QString& title, const QString& icon, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return isChecked(); }
    QString iconName() const { return m_icon; }
    QSize sizeHint() const override { return QSize(38, 38); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void nextCheckState() override {} // selection follows the section, not the click
    bool hitButton(const QPoint& pos) const override;

private:
    QString m_icon;
};

// The window's navigation on its right edge: the library, the tags, the (not yet available)
// importance review, the open-tab search, adding a link, and settings.
class ActionRail : public QWidget {
    Q_OBJECT
public:
    explicit ActionRail(AppModel& model, QWidget* parent = nullptr);

    RailButton* button(const QString& title) const;
    QList<RailButton*> buttons() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void refresh();
    RailButton* railButton(const QString& title, const QString& icon, bool enabled, std::function<void()> action);

    AppModel& m_model;
    QList<RailButton*> m_buttons;
};

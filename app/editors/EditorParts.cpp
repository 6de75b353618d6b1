/*
 * Builds the small layouts, buttons and keyboard shortcuts that the editor sheets share. Each
 * helper creates fresh widgets or layouts and hands them to the caller to place, and the shortcut
 * helpers parent their shortcuts to the given scope. keepHeightFitted attaches a HeightFitter that
 * sets its widget to its layout's height each time that layout asks to be redone.
 */
#include "EditorParts.h"

#include "EditorControls.h"
#include "theme/PlainButton.h"

#include "theme/SheetHeading.h"
#include "theme/Theme.h"
#include "theme/ThemedLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLayout>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Fits the height on every layout request of the widget it watches.
class HeightFitter : public QObject {
public:
    // Parented to the widget, so it lives and dies with it; it fits once right away so the height
    // is right before the first layout request.
    explicit HeightFitter(QWidget* widget) : QObject(widget), m_widget(widget) { fit(); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The widget's own layout has taken in the request before filters see it.
        if (watched == m_widget && event->type() == QEvent::LayoutRequest)
            fit();
        // Returning false lets the layout request go on to the widget as usual.
        return false;
    }

private:
    void fit()
    {
        QLayout* layout = m_widget->layout();
        if (!layout)
            return;
        // Measured at the minimum width, which for a fixed-width widget is its width. A zero
        // height, as from an empty layout, or an unchanged height leaves the widget alone.
        const int height = layout->totalHeightForWidth(m_widget->minimumWidth());
        if (height > 0 && height != m_widget->minimumHeight())
            m_widget->setFixedHeight(height);
    }

    QWidget* m_widget;
};

} // namespace

namespace EditorParts {

QWidget* captioned(const QString& caption, QWidget* field, int spacing)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addWidget(fieldLabel(caption));
    layout->addWidget(field);
    return box;
}

PlainButton* cancelButton(QWidget* parent)
{
    auto* button = PlainButton::sheet(QStringLiteral("Cancel"), PaletteColor::ink, parent);
    button->setObjectName(QStringLiteral("cancelButton"));
    button->setFont(Theme::font(13));
    button->setPadding(QMargins(8, 6, 8, 6));
    return button;
}

QList<QShortcut*> addSaveShortcuts(QWidget* scope, const std::function<void()>& save)
{
    QList<QShortcut*> shortcuts;
    for (const QKeyCombination keys : {QKeyCombination(Qt::ControlModifier, Qt::Key_Return),
                                       QKeyCombination(Qt::ControlModifier, Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(QKeySequence(keys), scope);
        // Active only while focus is on scope or one of its children.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(shortcut, &QShortcut::activated, scope, save);
        shortcuts.append(shortcut);
    }
    return shortcuts;
}

void addReturnShortcuts(QWidget* scope, const std::function<void()>& action)
{
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(key, scope);
        // Unlike the save shortcuts, these fire anywhere in the window that holds scope.
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, scope, action);
    }
}

QHBoxLayout* footer(QWidget* cancel, QWidget* confirm)
{
    auto* footer = new QHBoxLayout;
    // The stretch comes first and pushes both buttons to the right edge.
    footer->addStretch(1);
    footer->addWidget(cancel);
    footer->addSpacing(8);
    footer->addWidget(confirm);
    return footer;
}

void chainTabOrder(const QList<QWidget*>& widgets)
{
    // Pairs each widget with the next: {a, b, c} sets a→b, then b→c. With fewer than two widgets,
    // nothing is set.
    for (qsizetype i = 1; i < widgets.size(); ++i)
        QWidget::setTabOrder(widgets.at(i - 1), widgets.at(i));
}

void keepHeightFitted(QWidget* widget)
{
    widget->installEventFilter(new HeightFitter(widget));
}

} // namespace EditorParts

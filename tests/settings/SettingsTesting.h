#pragma once

// What the settings suites share: the real model on a temporary folder and the settings
// screen on top of it, shown in a window of its own.

#include "ModelFixture.h"

#include "settings/SettingsView.h"

#include <QAbstractButton>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>

// Starts the fixture's model on its environment as `adjust` changes it.
inline AppModel& startWith(ModelFixture& fixture, const std::function<void(AppEnvironment&)>& adjust)
{
    AppEnvironment environment = fixture.environment();
    adjust(environment);
    fixture.model = std::make_unique<AppModel>(environment);
    return *fixture.model;
}

struct SettingsScreen {
    explicit SettingsScreen(AppModel& model)
    {
        view = new SettingsView(model, [this] { ++backs; });
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.resize(750, 680);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        window.show();
    }

    // A widget of the selected tab, by name.
    template <typename T>
    T* inTab(const QString& name) const
    {
        return view->tabPage()->findChild<T*>(name);
    }

    // Selects a tab and waits until its content has slid in.
    void open(SettingsView::Tab tab)
    {
        view->select(tab);
        auto* pages = view->findChild<SlidingPages*>();
        QTRY_VERIFY(!pages->isSliding());
    }

    QWidget window;
    SettingsView* view = nullptr;
    int backs = 0;
};

// The texts of the visible labels under a widget, in layout order.
inline QStringList visibleTexts(const QWidget* root)
{
    QStringList texts;
    const auto labels = root->findChildren<QLabel*>();
    for (const QLabel* label : labels) {
        if (label->isVisibleTo(root) && !label->text().isEmpty())
            texts.append(label->text());
    }
    return texts;
}

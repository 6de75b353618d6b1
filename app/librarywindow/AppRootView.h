#pragma once

#include <QHash>
#include <QWidget>

#include <memory>

class ActionRail;
class AppModel;
class LibraryView;
class QStackedWidget;
class SheetPresenter;
class TagsView;

// The whole content of the library window: the screen chosen by the model's section (the
// library, the tags or the settings) beside the action rail, in the stored theme. It presents
// the sheets the model asks for (add, detail, share, onboarding and the website-cleanup review)
// and keeps the application's appearance in step with the stored theme.
//
// It never sets the window's minimum size above 640 × 520.
class AppRootView : public QWidget {
    Q_OBJECT
public:
    explicit AppRootView(AppModel& model, QWidget* parent = nullptr);
    ~AppRootView() override;

    // Focuses the library's search field while the library screen shows; nothing otherwise.
    void focusSearch();

    LibraryView* libraryView() const { return m_library; }
    TagsView* tagsView() const { return m_tags; }
    ActionRail* rail() const { return m_rail; }
    QWidget* currentScreen() const;
    // The sheet on screen for a property ("add", "detail", "share", "onboarding", "review").
    QWidget* sheet(const QString& name) const;

private:
    void showSection(bool animated);
    QWidget* makeSettings();
    void addPresenters();

    AppModel& m_model;
    QStackedWidget* m_sections;
    LibraryView* m_library;
    TagsView* m_tags;
    QWidget* m_settings;
    ActionRail* m_rail;
    QHash<QString, SheetPresenter*> m_presenters;
};

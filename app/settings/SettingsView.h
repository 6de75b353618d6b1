#pragma once

#include "SlidingPages.h"

#include "BundleInfo.h"

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class AppModel;
class ErrorLine;

class SettingsTabBar;

// The settings section of the library window: one scrolling page with a back control, the
// heading, the model's error (in red, while there is one), a bar of three tabs (General,
// Capture, Library) whose content slides in from the side of the new tab, and a footer.
//
// It reads the model and its settings and writes them back through the model (and the
// "appAppearance" setting through the user defaults); it keeps only what the screen itself
// shows: the selected tab and the ids of a pending archive-all confirmation.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    enum class Tab { general, capture, library };
    static const QList<Tab>& allTabs();
    static QString tabTitle(Tab tab); // "General", "Capture", "Library"
    static QString tabSymbol(Tab tab);

    // The footer's version: the short version string, or "development" without one.
    static QString footerVersion(const BundleInfo& bundle);
    // "Archive 1 link?", "Archive 3 links?".
    static QString archiveTitle(qsizetype count);
    static QString archiveMessage();

    // `onBack` is called by the back control (the library window returns to the library).
    SettingsView(AppModel& model, std::function<void()> onBack, QWidget* parent = nullptr);
    ~SettingsView() override;

    // The tab switch, as the tab tiles call it: a tab to the right of the current one slides
    // in from the trailing edge, one to the left from the leading edge; the same tab does
    // nothing.
    void select(Tab tab);
    Tab selectedTab() const { return m_selectedTab; }
    SlidingPages::Edge tabMoveEdge() const { return m_tabMoveEdge; }
    // The content of the selected tab (a new one each time the tab changes).
    QWidget* tabPage() const;

    // Asks whether to archive these links; the alert is up exactly while this holds a value.
    void confirmArchiveAll(const QSet<QUuid>& ids);
    const std::optional<QSet<QUuid>>& archiveIDs() const { return m_archiveIDs; }
    QMessageBox* archiveAlert() const { return m_archiveAlert; }

private:
    QWidget* makeTabPage(Tab tab);
    QWidget* makeUsageCard();
    QWidget* makeFooter();

    AppModel& m_model;
    std::function<void()> m_onBack;
    Tab m_selectedTab = Tab::general;
    SlidingPages::Edge m_tabMoveEdge = SlidingPages::Edge::trailing;
    std::optional<QSet<QUuid>> m_archiveIDs;
    QPointer<QMessageBox> m_archiveAlert;

    ErrorLine* m_errorLine = nullptr;
    SettingsTabBar* m_tabBar = nullptr;
    SlidingPages* m_pages = nullptr;
};

#pragma once

#include <QWidget>

class AppModel;
class BusySpinner;
class DomainIconCache;
class QLineEdit;
class QListView;
class TabSearchListModel;
class TabSearchModel;
class TabSearchRowDelegate;
class ThemedLabel;
class PlainButton;
class QuietButton;

// The content of the tab-search panel: a search field over the tabs open in every running
// browser, the matches as painted rows (a list view draws only the rows on screen) and the
// keys of a quick switcher: Up and Down move the highlight, Return switches to the highlighted
// tab (and does nothing while a shorter list leaves no row highlighted), Ctrl+1 to Ctrl+9 to one of the first nine rows, Escape clears the query and hides the
// panel. It draws its own card (the panel is transparent) and keeps no state of its own: it
// reads the tab-search model, writes its query and highlighted row, and calls its refresh,
// activate and save.
class TabSearchView : public QWidget {
    Q_OBJECT
public:
    static constexpr int fixedWidth = 610;
    static constexpr int visibleRows = 9;

    explicit TabSearchView(AppModel& model, QWidget* parent = nullptr);
    ~TabSearchView() override;

    // The list's height for a number of results: 55 px a row, at most nine rows.
    static int listHeight(int results);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void showQuery();
    void showResults();
    void showBusy();
    void showMessage();
    void showSelection();
    void fitHeight();
    void activateRow(int row);
    void dismiss();

    TabSearchModel& m_search;
    DomainIconCache* m_icons;
    TabSearchListModel* m_rows;
    TabSearchRowDelegate* m_delegate;

    QLineEdit* m_field = nullptr;
    BusySpinner* m_spinner = nullptr;
    QuietButton* m_escButton = nullptr;
    ThemedLabel* m_sectionTitle = nullptr;
    ThemedLabel* m_count = nullptr;
    PlainButton* m_refreshButton = nullptr;
    QWidget* m_messageLine = nullptr;
    ThemedLabel* m_message = nullptr;
    QWidget* m_emptyState = nullptr;
    ThemedLabel* m_emptyTitle = nullptr;
    QListView* m_list = nullptr;
};

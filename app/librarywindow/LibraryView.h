#pragma once

#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <optional>

class AppModel;
class ArchiveHeader;
class EmptyState;
class FilterRow;
class LibraryFooter;
class LibraryListModel;
class LibraryListView;
class LibraryToolbar;
class OnboardingBanner;
#include <QMessageBox>
class QPushButton;
class QStackedWidget;
class ResultSummary;
class UsageNotice;

// The library screen: one column of the toolbar and search, the onboarding banner, the usage
// notice, the filter row, the archive header, the list (day groups or "Best matches", or an
// empty state) and the footer. It owns no library data: it shows the model and hands every
// change to it. Its own state is the search focus, the day the groups are computed against,
// a pending permanent deletion of the archive, and the alert showing the model's error.
class LibraryView : public QWidget {
    Q_OBJECT
public:
    explicit LibraryView(AppModel& model, QWidget* parent = nullptr);
    ~LibraryView() override;

    // Back to the state of a screen just shown: today's date, no focus, the list at its top,
    // no open row, no pending deletion. The window calls it whenever the screen is entered.
    void resetView();
    // Puts the text cursor in the search field (the Find… command).
    void focusSearch();

    LibraryToolbar* toolbar() const { return m_toolbar; }
    FilterRow* filterRow() const { return m_filters; }
    LibraryListModel* listModel() const { return m_rows; }
    LibraryListView* list() const { return m_list; }
    EmptyState* emptyState() const { return m_empty; }
    LibraryFooter* footer() const { return m_footer; }
    ResultSummary* resultSummary() const { return m_summary; }
    ArchiveHeader* archiveHeader() const { return m_archiveHeader; }
    OnboardingBanner* onboardingBanner() const { return m_banner; }
    UsageNotice* usageNotice() const { return m_usage; }
    // The permanent-deletion confirmation or the error alert while one is up.
    QMessageBox* alert() const { return m_alert; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void listRefreshed();
    void confirmEmptyArchive();
    void presentError();
    // Puts an error's text on the error alert, with "Automation Settings" when it names that.
    void showError(const QString& text);

    AppModel& m_model;
    LibraryListModel* m_rows;
    LibraryToolbar* m_toolbar;
    OnboardingBanner* m_banner;
    UsageNotice* m_usage;
    FilterRow* m_filters;
    ArchiveHeader* m_archiveHeader;
    ResultSummary* m_summary;
    QStackedWidget* m_content;
    LibraryListView* m_list;
    EmptyState* m_empty;
    LibraryFooter* m_footer;

    QString m_lastQuery;
    std::optional<QSet<QUuid>> m_bulkAction; // the archived links to delete for good
    QPointer<QMessageBox> m_alert;
    bool m_alertIsError = false;
    QString m_shownError; // the error the error alert shows
    QPointer<QPushButton> m_automation;
};

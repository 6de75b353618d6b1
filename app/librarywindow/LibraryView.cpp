/*
 * Builds the library screen as one vertical column and keeps it in step with the AppModel. The
 * list model's refresh picks between the list and the empty state, and model signals close an open
 * row swipe or switch a fresh search to everywhere. Error and sheet changes all go through
 * presentError. The archive deletion confirmation and the error alert share the single slot
 * m_alert, told apart by m_alertIsError, and each refuses to open while the slot is taken. Each
 * alert's finished handler frees the slot and calls presentError, so an error held back meanwhile
 * appears next.
 */
#include "LibraryView.h"

#include "EmptyState.h"
#include "FilterRow.h"
#include "LibraryControls.h"
#include "LibraryFooter.h"
#include "LibraryListModel.h"
#include "LibraryListView.h"
#include "LibraryNotices.h"
#include "LibraryToolbar.h"

#include "model/AppModel.h"

#include "search/TextRules.h"
#include "Workspace.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

LibraryView::LibraryView(AppModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("libraryView"));
    // The column's own minimum; the window's stays within 640 × 520 with the rail beside it.
    setMinimumSize(560, 480);
    m_rows = new LibraryListModel(model, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_toolbar = new LibraryToolbar(model, this, this);
    column->addWidget(m_toolbar);
    m_banner = new OnboardingBanner(model, this);
    column->addWidget(m_banner);
    m_usage = new UsageNotice(model, this);
    column->addWidget(m_usage);
    m_filters = new FilterRow(model, this);
    column->addWidget(m_filters);
    m_archiveHeader = new ArchiveHeader(model, this);
    connect(m_archiveHeader, &ArchiveHeader::emptyRequested, this, &LibraryView::confirmEmptyArchive);
    column->addWidget(m_archiveHeader);
    m_summary = new ResultSummary(model, this);
    column->addWidget(m_summary);

    m_content = new QStackedWidget(this);
    m_list = new LibraryListView(model, *m_rows, m_content);
    m_empty = new EmptyState(model, m_content);
    m_content->addWidget(m_list);
    m_content->addWidget(m_empty);
    // The list and the empty state scroll: neither sets a minimum height for the window.
    m_content->setMinimumHeight(0);
    // With the Ignored vertical policy the stack disregards its pages' size hints and, at stretch
    // 1, takes whatever height the other rows leave.
    m_content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    column->addWidget(m_content, 1);

    m_footer = new LibraryFooter(model, this);
    column->addWidget(m_footer);

    connect(m_rows, &LibraryListModel::refreshed, this, &LibraryView::listRefreshed);
    // Run once now, so the stack shows the right page before the first refreshed signal arrives.
    listRefreshed();

    // Escape closes an open row swipe; the search and the refinements stay.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    // Clearing the swiped id is how an open row closes; the query and refinements are left alone.
    connect(escape, &QShortcut::activated, this, [this] { m_model.setSwipedLinkID(std::nullopt); });

    // A changed refinement closes an open row.
    for (auto changed : {&AppModel::selectedTagChanged, &AppModel::selectedDomainChanged, &AppModel::notesOnlyChanged})
        connect(&model, changed, this, [this] { m_model.setSwipedLinkID(std::nullopt); });
    // Every new search starts everywhere.
    m_lastQuery = model.query();
    // Only a change from blank to non-blank switches the scope to everywhere. For example, "" to
    // "r" sets it, but "r" to "re" keeps whatever scope the user picked meanwhile.
    connect(&model, &AppModel::queryChanged, this, [this] {
        const QString query = m_model.query();
        if (TextRules::isBlank(m_lastQuery) && !TextRules::isBlank(query))
            m_model.setSearchEverywhere(true);
        m_lastQuery = query;
    });

    for (auto changed : {&AppModel::errorChanged, &AppModel::showingAddChanged, &AppModel::selectedIDChanged,
                         &AppModel::sharingLinkChanged}) {
        // Queued, so presentError runs from the event loop after the emitting change returns
        // rather than in the middle of it.
        connect(&model, changed, this, &LibraryView::presentError, Qt::QueuedConnection);
    }
}

LibraryView::~LibraryView() = default;

void LibraryView::listRefreshed()
{
    const bool empty = m_rows->linkCount() == 0;
    m_content->setCurrentWidget(empty ? static_cast<QWidget*>(m_empty) : m_list);
    // The summary stands above the list, 18 points over the first group.
    m_list->setTopInset(m_summary->isVisibleTo(this) ? 18 : LibraryListView::defaultTopInset);
}

void LibraryView::resetView()
{
    // Re-reads the clock so the day groups are computed against the day the screen is entered.
    m_rows->readClock();
    m_toolbar->resetView();
    m_usage->refresh();
    m_list->swipes().closeAll();
    m_list->scrollToTop();
    m_list->setCurrentIndex(QModelIndex());
    // Only the deletion confirmation is dismissed; an error alert stays up while the model holds
    // its error.
    if (m_alert && !m_alertIsError)
        m_alert->reject();
    // Done after the reject, whose finished handler runs first; with no pending set, presentError
    // stops holding errors back.
    m_bulkAction.reset();
}

void LibraryView::focusSearch()
{
    // A hidden screen ignores the command.
    if (isVisible())
        m_toolbar->focusSearch();
}

void LibraryView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // An error that arrived while the screen was hidden was held back, so it is presented now.
    presentError();
}

void LibraryView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
}

void LibraryView::confirmEmptyArchive()
{
    // Only one alert at a time; a request while one is up is dropped.
    if (m_alert)
        return;
    // The ids are taken now, so links archived after the dialog opens are not part of the
    // deletion.
    m_bulkAction = m_model.archivedIDs();
    const QString count = LibraryText::linkCount(m_bulkAction->size());
    QMessageBox* alert = openAlert(this, QStringLiteral("Permanently delete ") + count + QStringLiteral("?"),
                                   QStringLiteral("These archived links, notes, and tags will be removed from this Mac. "
                                                  "This cannot be undone. Links outside Archive are kept."));
    alert->setObjectName(QStringLiteral("emptyArchiveAlert"));
    QPushButton* cancel = alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton* remove = alert->addButton(QStringLiteral("Delete forever"), QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("deleteForeverButton"));
    // Cancel is both default and escape button, so neither Return nor Escape deletes anything.
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    m_alert = alert;
    m_alertIsError = false;
    connect(alert, &QMessageBox::finished, this, [this, alert, remove] {
        // Taking and clearing in one step means the set is acted on at most once, and the
        // presentError call below no longer sees a pending deletion.
        const std::optional<QSet<QUuid>> ids = std::exchange(m_bulkAction, std::nullopt);
        if (alert->clickedButton() == remove && ids)
            m_model.emptyArchive(*ids);
        // Another alert may hold the slot by now; only this alert's own entry is cleared.
        if (m_alert == alert)
            m_alert = nullptr;
        presentError();
    });
    alert->open();
}

void LibraryView::presentError()
{
    const std::optional<QString>& error = m_model.error();
    if (m_alert && m_alertIsError) {
        // The alert up shows the error the model holds now: gone, it closes; replaced, it shows
        // the newer one.
        if (!error)
            m_alert->reject();
        else if (*error != m_shownError)
            showError(*error);
        return;
    }
    // The alert waits while a sheet or the deletion confirmation is up, and while the screen is
    // not shown.
    if (!error || m_alert || !isVisible() || m_model.showingAdd() || m_model.selectedID() || m_model.sharingLink()
        || m_bulkAction)
        return;
    QMessageBox* alert = openAlert(this, QStringLiteral("Couldn’t finish that"), *error);
    alert->setObjectName(QStringLiteral("errorAlert"));
    QPushButton* ok = alert->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    alert->setDefaultButton(ok);
    alert->setEscapeButton(ok);
    m_alert = alert;
    m_alertIsError = true;
    // Reset so showError adds the button afresh to this new alert when the text calls for it.
    m_automation = nullptr;
    showError(*error);
    connect(alert, &QMessageBox::finished, this, [this, alert] {
        // The button exists only when the text named Automation; with no workspace nothing opens.
        if (m_automation && alert->clickedButton() == m_automation && m_model.environment().workspace)
            m_model.environment().workspace->openAutomationSettings();
        if (m_alert == alert)
            m_alert = nullptr;
        // Only the error the user saw is cleared; one that came after it is shown next.
        if (m_model.error() == m_shownError)
            m_model.setError(std::nullopt);
        else
            presentError();
    });
    alert->open();
}

void LibraryView::showError(const QString& text)
{
    // Kept so later calls can tell whether the model's error is still the one on screen.
    m_shownError = text;
    m_alert->setInformativeText(text);
    // A case-sensitive match: lower-case "automation" gets no button.
    const bool automation = text.contains(QStringLiteral("Automation"), Qt::CaseSensitive);
    if (automation && !m_automation) {
        m_automation = m_alert->addButton(QStringLiteral("Automation Settings"), QMessageBox::ActionRole);
    } else if (!automation && m_automation) {
        // A replacing error that no longer names it loses the button; the QPointer goes null on
        // delete, so a later error can add it again.
        m_alert->removeButton(m_automation);
        delete m_automation;
    }
}

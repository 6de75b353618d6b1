// The two tab tools: closing duplicate and empty tabs, and the website cleanup with its review.
#include "AppModel.h"

#include "browser/TabCleanupPlanner.h"

#include <QPointer>

namespace {
CaptureNotice notice(const QString& title, const QString& message, bool isError)
{
    return CaptureNotice(title, message, isError, false, std::nullopt);
}

} // namespace

void AppModel::closeDuplicateTabs()
{
    // m_isCleaningTabs stays true from here until the close callback in closeTabs or the
    // nothing-to-close branch below clears it, so a second request made while tabs are being read
    // or closed is ignored without any notice.
    if (m_isCleaningTabs)
        return;
    setIsCleaningTabs(true);
    // The QPointer becomes null if the model is destroyed before readTabs answers, and the
    // callback then returns without touching it.
    QPointer<AppModel> self(this);
    m_tabCleanupService->readTabs(this, [self](const TabCleanupReadResult& read) {
        if (!self)
            return;
        const QList<BrowserTabSnapshot> candidates =
            TabCleanupPlanner::duplicateAndEmptyCandidates(read.tabs);
        // When there are candidates the busy flag is left set on purpose: closeTabs clears it only
        // once the close result arrives.
        if (!candidates.isEmpty()) {
            self->closeTabs(candidates, QStringLiteral("Duplicate tabs cleaned up"));
            return;
        }
        self->setIsCleaningTabs(false);
        self->reportNothingToClose(read, QStringLiteral("Tabs already tidy"),
                                   QStringLiteral("No duplicate or empty tabs found."));
    });
}

void AppModel::runTabCleanup()
{
    // Both settings checks come before the busy check, so a disabled or website-less setup is
    // reported as an error even while another cleanup is running.
    if (!m_tabCleanupEnabled) {
        notify(notice(QStringLiteral("Tab Cleanup is off"),
                      QStringLiteral("Turn it on in Settings before running a website cleanup."), true));
        return;
    }
    if (m_tabCleanupDomains.isEmpty()) {
        notify(notice(QStringLiteral("Choose cleanup websites"),
                      QStringLiteral("Add at least one website in Settings before running cleanup."),
                      true));
        return;
    }
    if (m_isCleaningTabs)
        return;
    setIsCleaningTabs(true);
    QPointer<AppModel> self(this);
    m_tabCleanupService->readTabs(this, [self](const TabCleanupReadResult& read) {
        if (!self)
            return;
        // The open tabs are published on every read, even when nothing matches, so the review and
        // settings see the latest browser state.
        self->m_cleanupOpenTabs = read.tabs;
        Q_EMIT self->cleanupOpenTabsChanged();
        const QList<BrowserTabSnapshot> candidates =
            TabCleanupPlanner::domainCandidates(read.tabs, self->m_tabCleanupDomains);
        // The flag is cleared first and set again only on the immediate path; the review path
        // leaves it false because nothing is being closed until the user confirms.
        self->setIsCleaningTabs(false);
        if (!candidates.isEmpty() && self->m_tabCleanupApproval == TabCleanupApproval::immediate) {
            self->setIsCleaningTabs(true);
            self->closeTabs(candidates, QStringLiteral("Tabs cleaned up"));
            return;
        }
        if (!candidates.isEmpty()) {
            // Without immediate approval the matches become a review draft, and the library window
            // is brought up only if a showLibrary handler is installed.
            self->setCleanupReview(TabCleanupDraft(candidates));
            if (self->showLibrary)
                self->showLibrary();
            return;
        }
        self->reportNothingToClose(read, QStringLiteral("Nothing to clean up"),
                                   QStringLiteral("No open tabs match your cleanup websites."));
    });
}

void AppModel::updateCleanupSelection(const QSet<QString>& ids)
{
    // Ignored when no review is open; the selection is replaced on a copy and set back so
    // setCleanupReview handles the change.
    if (!m_cleanupReview)
        return;
    TabCleanupDraft review = *m_cleanupReview;
    review.selected = ids;
    setCleanupReview(review);
}

void AppModel::confirmCleanupReview()
{
    if (!m_cleanupReview)
        return;
    // Tabs are taken in the review's own order, keeping only those whose id is selected; selected
    // ids that match no tab in the review are ignored.
    QList<BrowserTabSnapshot> taken;
    for (const BrowserTabSnapshot& tab : m_cleanupReview->tabs) {
        if (m_cleanupReview->selected.contains(tab.id()))
            taken.append(tab);
    }
    // An empty selection leaves the review open and closes nothing.
    if (taken.isEmpty())
        return;
    // The review is dismissed before the close starts, and the busy flag is set because closeTabs
    // expects its caller to have set it.
    setCleanupReview(std::nullopt);
    setIsCleaningTabs(true);
    closeTabs(taken, QStringLiteral("Tabs cleaned up"));
}

void AppModel::closeTabs(const QList<BrowserTabSnapshot>& tabs, const QString& title)
{
    QPointer<AppModel> self(this);
    // Whatever the close outcome, the callback clears the busy flag and reports through
    // notifyCleanupResult under the caller's title.
    m_tabCleanupService->close(tabs, this, [self, title](const TabCleanupCloseResult& closed) {
        if (!self)
            return;
        self->setIsCleaningTabs(false);
        self->notifyCleanupResult(closed, title);
    });
}

void AppModel::reportNothingToClose(const TabCleanupReadResult& read, const QString& title,
                                    const QString& tidyMessage)
{
    // Order of the notices: any browser that couldn't be read wins and is listed by name;
    // otherwise a running browser means the tabs really are tidy (not an error); otherwise no
    // supported browser was open, which is an error.
    if (!read.failedBrowsers.isEmpty())
        notify(notice(QStringLiteral("Couldn’t inspect every browser"),
                      QStringLiteral("Check Automation access for ")
                          + read.failedBrowsers.join(QStringLiteral(", "))
                          + QStringLiteral(", then try again."),
                      true));
    else if (read.hasRunningBrowser)
        notify(notice(title, tidyMessage, false));
    else
        notify(notice(title, QStringLiteral("Open a supported browser, then try again."), true));
}

void AppModel::notifyCleanupResult(const TabCleanupCloseResult& result, const QString& title)
{
    // Zero closed is always an error notice, whatever was requested.
    if (result.closed == 0) {
        notify(notice(QStringLiteral("No tabs closed"),
                      QStringLiteral("The tabs moved, changed, or couldn’t be closed safely."), true));
        return;
    }
    // Example: 5 requested and 3 closed gives "3 closed · 2 left open because they changed or
    // moved."; 1 requested and 1 closed gives "1 tab closed.".
    const int leftOpen = result.requested - result.closed;
    const QString message =
        leftOpen == 0
            ? QString::number(result.closed)
                  + (result.closed == 1 ? QStringLiteral(" tab") : QStringLiteral(" tabs"))
                  + QStringLiteral(" closed.")
            : QString::number(result.closed) + QStringLiteral(" closed · ") + QString::number(leftOpen)
                  + QStringLiteral(" left open because they changed or moved.");
    // The notice counts as an error whenever any browser failed, even if some tabs were closed.
    notify(notice(title, message, !result.failedBrowsers.isEmpty()));
}

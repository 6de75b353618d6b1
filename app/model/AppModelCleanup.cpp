// The two tab tools: closing duplicate and empty tabs, and the website cleanup with its review.
#include "AppModel.h"

#include "TabCleanupPlanner.h"

#include <QPointer>

namespace {
CaptureNotice notice(const QString& title, const QString& message, bool isError)
{
    return CaptureNotice(title, message, isError, false, std::nullopt);
}

CaptureNotice inspectionFailed(const QStringList& failedBrowsers)
{
    return notice(QStringLiteral("Couldn’t inspect every browser"),
                  QStringLiteral("Check Automation access for ") + failedBrowsers.join(QStringLiteral(", "))
                      + QStringLiteral(", then try again."),
                  true);
}

const QString kOpenBrowser = QStringLiteral("Open a supported browser, then try again.");
} // namespace

void AppModel::closeDuplicateTabs()
{
    if (m_isCleaningTabs)
        return;
    setIsCleaningTabs(true);
    QPointer<AppModel> self(this);
    m_tabCleanupService->readTabs(this, [self](const TabCleanupReadResult& read) {
        if (!self)
            return;
        const QList<BrowserTabSnapshot> candidates =
            TabCleanupPlanner::duplicateAndEmptyCandidates(read.tabs);
        if (!candidates.isEmpty()) {
            self->m_tabCleanupService->close(candidates, self, [self](const TabCleanupCloseResult& closed) {
                if (!self)
                    return;
                self->setIsCleaningTabs(false);
                self->notifyCleanupResult(closed, QStringLiteral("Duplicate tabs cleaned up"));
            });
            return;
        }
        self->setIsCleaningTabs(false);
        if (!read.failedBrowsers.isEmpty())
            self->notify(inspectionFailed(read.failedBrowsers));
        else if (read.hasRunningBrowser)
            self->notify(notice(QStringLiteral("Tabs already tidy"),
                                QStringLiteral("No duplicate or empty tabs found."), false));
        else
            self->notify(notice(QStringLiteral("Tabs already tidy"), kOpenBrowser, true));
    });
}

void AppModel::runTabCleanup()
{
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
        self->m_cleanupOpenTabs = read.tabs;
        Q_EMIT self->cleanupOpenTabsChanged();
        const QList<BrowserTabSnapshot> candidates =
            TabCleanupPlanner::domainCandidates(read.tabs, self->m_tabCleanupDomains);
        self->setIsCleaningTabs(false);
        if (!candidates.isEmpty() && self->m_tabCleanupApproval == TabCleanupApproval::immediate) {
            self->setIsCleaningTabs(true);
            self->m_tabCleanupService->close(candidates, self, [self](const TabCleanupCloseResult& closed) {
                if (!self)
                    return;
                self->setIsCleaningTabs(false);
                self->notifyCleanupResult(closed, QStringLiteral("Tabs cleaned up"));
            });
            return;
        }
        if (!candidates.isEmpty()) {
            self->setCleanupReview(TabCleanupDraft(candidates));
            if (self->showLibrary)
                self->showLibrary();
            return;
        }
        if (!read.failedBrowsers.isEmpty())
            self->notify(inspectionFailed(read.failedBrowsers));
        else if (read.hasRunningBrowser)
            self->notify(notice(QStringLiteral("Nothing to clean up"),
                                QStringLiteral("No open tabs match your cleanup websites."), false));
        else
            self->notify(notice(QStringLiteral("Nothing to clean up"), kOpenBrowser, true));
    });
}

void AppModel::updateCleanupSelection(const QSet<QString>& ids)
{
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
    QList<BrowserTabSnapshot> taken;
    for (const BrowserTabSnapshot& tab : m_cleanupReview->tabs) {
        if (m_cleanupReview->selected.contains(tab.id()))
            taken.append(tab);
    }
    if (taken.isEmpty())
        return;
    setCleanupReview(std::nullopt);
    setIsCleaningTabs(true);
    QPointer<AppModel> self(this);
    m_tabCleanupService->close(taken, this, [self](const TabCleanupCloseResult& closed) {
        if (!self)
            return;
        self->setIsCleaningTabs(false);
        self->notifyCleanupResult(closed, QStringLiteral("Tabs cleaned up"));
    });
}

void AppModel::notifyCleanupResult(const TabCleanupCloseResult& result, const QString& title)
{
    if (result.closed == 0) {
        notify(notice(QStringLiteral("No tabs closed"),
                      QStringLiteral("The tabs moved, changed, or couldn’t be closed safely."), true));
        return;
    }
    const int leftOpen = result.requested - result.closed;
    const QString message =
        leftOpen == 0
            ? QString::number(result.closed)
                  + (result.closed == 1 ? QStringLiteral(" tab") : QStringLiteral(" tabs"))
                  + QStringLiteral(" closed.")
            : QString::number(result.closed) + QStringLiteral(" closed · ") + QString::number(leftOpen)
                  + QStringLiteral(" left open because they changed or moved.");
    notify(notice(title, message, !result.failedBrowsers.isEmpty()));
}

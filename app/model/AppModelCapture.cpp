// The capture actions: dispatch, the immediate save, the capture editor and the tab selection.
#include "AppModel.h"

#include "capture/CaptureError.h"
#include "capture/LinkTitle.h"

#include <QPointer>

#include <algorithm>
#include <QTimer>

namespace {
const QString kReady = QStringLiteral("Ready in your library whenever you need it.");

CaptureNotice plainNotice(const QString& title, const QString& message)
{
    return CaptureNotice(title, message, false, false, std::nullopt);
}
} // namespace

// Duplicates and search go to their own handlers without capturing anything. An open draft is
// shown again instead of starting a new capture. `m_isCapturing` blocks a second capture until
// every path of this one clears it.
void AppModel::capture(CaptureAction action)
{
    if (action == CaptureAction::duplicates) {
        closeDuplicateTabs();
        return;
    }
    if (action == CaptureAction::search) {
        if (showTabSearch)
            showTabSearch();
        return;
    }
    if (m_draft) {
        if (showCaptureEditor)
            showCaptureEditor(*m_draft);
        return;
    }
    if (m_isCapturing)
        return;
    setIsCapturing(true);
    // Closing the tab applies only to quick and note captures, and only when the user's setting
    // allows it. Selected and window captures ask for every tab.
    const bool closeTab = (action == CaptureAction::quick || action == CaptureAction::note)
                          && m_closeAfterQuickSave;
    const bool allTabs = action == CaptureAction::selected || action == CaptureAction::window;

    // The capture service answers later; the guard drops the answer if the model has been
    // destroyed by then.
    QPointer<AppModel> self(this);
    m_captureService->capture(allTabs, closeTab, this, [self, action, closeTab](
                                                     const Result<CapturedTabs, CaptureFailure>& result) {
        if (!self)
            return;
        if (!result.ok()) {
            const CaptureFailure& failure = result.error();
            if (failure.error)
                self->notify(failure.error->notice());
            else
                self->notify(CaptureNotice(QStringLiteral("Couldn’t capture this tab"),
                                           QStringLiteral("Try again with a web page open in your browser."),
                                           true, false, std::nullopt));
            // A failure shows the error's own notice, or a generic one when it has none, and
            // always ends the capture.
            self->setIsCapturing(false);
            return;
        }
        self->finishCapture(action, closeTab, result.value());
    });
}

void AppModel::finishCapture(CaptureAction action, bool closeTab, const CapturedTabs& result)
{
    // A note capture uses only the first captured link. If that address is already stored, the
    // draft starts from the stored link so its note and tags survive. It takes the new icon, and
    // replaces the title only when the stored one is generic.
    if (action == CaptureAction::note && !result.links.isEmpty()) {
        const SavedLink& captured = result.links.front();
        SavedLink link = captured;
        if (const std::optional<qsizetype> stored = storedCopyIndex(captured.url)) {
            link = m_library.links().at(*stored);
            if (captured.iconURL)
                link.iconURL = captured.iconURL;
            if (LinkTitle::isGeneric(link.title))
                link.title = captured.title;
        }
        beginDraft(link, CaptureAction::note, result.closeTarget);
        setIsCapturing(false);
        return;
    }
    // Selected tabs are only offered for choosing here; nothing is saved until `saveTabSelection`.
    if (action == CaptureAction::selected) {
        const TabSelectionDraft selection(result.links);
        setTabSelection(selection);
        if (showTabSelection)
            showTabSelection(selection);
        setIsCapturing(false);
        return;
    }
    // The captured tab closes only once the file holds its link.
    const std::optional<CapturedTabTarget> target = result.closeTarget;
    // Suggested tags apply only to quick captures. The capturing flag stays set until the save,
    // and any tab closing, has finished. It is cleared here when `saveCaptured` reports the batch
    // as not accepted.
    const bool accepted = saveCaptured(result.links, action == CaptureAction::quick,
                                       [this, closeTab, target](bool saved) {
        if (!saved || !closeTab) {
            setIsCapturing(false);
            return;
        }
        closeSourceTab(target);
    });
    if (!accepted)
        setIsCapturing(false);
}

void AppModel::closeSourceTab(const std::optional<CapturedTabTarget>& target)
{
    // Without a target the link is still saved and the tab stays open.
    if (!target) {
        notify(plainNotice(QStringLiteral("Saved · tab left open"),
                           QStringLiteral("The tab changed or couldn’t be closed safely. Your link is saved.")));
        setIsCapturing(false);
        return;
    }
    QPointer<AppModel> self(this);
    // Closing is asynchronous, so the capture ends only when the service answers.
    m_captureService->closeSavedTab(*target, this, [self](bool closed) {
        if (!self)
            return;
        if (closed)
            self->notify(plainNotice(QStringLiteral("Saved & closed"), kReady));
        else
            self->notify(plainNotice(
                QStringLiteral("Saved · tab left open"),
                QStringLiteral("The tab changed or couldn’t be closed safely. Your link is saved.")));
        self->setIsCapturing(false);
    });
}

SavedLink AppModel::withSuggestedTags(const SavedLink& link) const
{
    return m_views.autoTagging().applyingSuggestions(link, 3);
}

bool AppModel::saveCaptured(const QList<SavedLink>& links, bool autoTag,
                            std::function<void(bool saved)> done)
{
    QList<SavedLink> batch = links;
    // Tags are suggested only for a single new link. A link whose address is already stored is
    // never retagged.
    if (batch.size() == 1 && autoTag && m_autoTaggingEnabled && !storedCopyIndex(batch.front().url))
        batch.front() = withSuggestedTags(batch.front());

    // Stored copies refresh their icon and a generic title from the new links, in order.
    QList<std::pair<qsizetype, SavedLink>> refreshed;
    for (const SavedLink& link : std::as_const(batch)) {
        const std::optional<qsizetype> stored = storedCopyIndex(link.url);
        if (!stored)
            continue;
        // There is one entry per stored index, so two batch links with the same address merge into
        // one replacement. The last icon wins. The title changes only while the stored one is
        // generic: with a generic stored title and batch titles "A" then "B", the result is "A".
        auto copy = std::find_if(refreshed.begin(), refreshed.end(),
                                 [&](const auto& entry) { return entry.first == *stored; });
        if (copy == refreshed.end())
            copy = refreshed.insert(refreshed.end(), {*stored, m_library.links().at(*stored)});
        if (link.iconURL)
            copy->second.iconURL = link.iconURL;
        if (LinkTitle::isGeneric(copy->second.title) && !LinkTitle::isGeneric(link.title))
            copy->second.title = link.title;
    }
    // `added` counts only new links, so 0 means every link was already stored. `done` runs whether
    // or not the save succeeded.
    return insertLinks(batch, refreshed, {}, true, QString(), [this, done = std::move(done)](bool saved, int added) {
        if (saved) {
            record(UsageEvent::linksSaved, added);
            if (added == 0)
                notify(plainNotice(QStringLiteral("Already saved"),
                                   QStringLiteral("Already in your library. No duplicate added.")));
            else if (added == 1)
                notify(plainNotice(QStringLiteral("Tab saved"), kReady));
            else
                notify(plainNotice(QString::number(added) + QStringLiteral(" tabs saved"), kReady));
        }
        if (done)
            done(saved);
    });
}

void AppModel::beginDraft(const SavedLink& link, CaptureAction action,
                          const std::optional<CapturedTabTarget>& closeTarget)
{
    // An open draft takes precedence; the new link is dropped and the existing editor is shown
    // again.
    if (m_draft) {
        if (showCaptureEditor)
            showCaptureEditor(*m_draft);
        return;
    }
    SavedLink draftLink = link;
    // Suggested tags are added only to a note draft for an address not yet stored.
    if (m_autoTaggingEnabled && action == CaptureAction::note && !storedCopyIndex(link.url))
        draftLink = withSuggestedTags(link);
    setDraft(CaptureDraft{draftLink, action, closeTarget});
    if (showCaptureEditor)
        showCaptureEditor(*m_draft);
}

// Only the chosen set changes; the offered links stay the same. Without an open selection the call
// does nothing.
void AppModel::updateTabSelection(const QSet<QUuid>& ids)
{
    if (!m_tabSelection)
        return;
    TabSelectionDraft selection = *m_tabSelection;
    selection.selected = ids;
    setTabSelection(selection);
}

// With nothing chosen, the selection stays open. Otherwise it is closed before saving, and the
// chosen links are saved without suggested tags.
void AppModel::saveTabSelection()
{
    if (!m_tabSelection)
        return;
    QList<SavedLink> chosen;
    for (const SavedLink& link : m_tabSelection->links) {
        if (m_tabSelection->selected.contains(link.id))
            chosen.append(link);
    }
    if (chosen.isEmpty())
        return;
    setTabSelection(std::nullopt);
    if (closeTabSelection)
        closeTabSelection();
    saveCaptured(chosen, false);
}

void AppModel::saveOpenTab(const OpenBrowserTab& tab, std::function<void(bool saved)> answer)
{
    // An empty tab or a browser settings page fails validation. The caller is answered with false
    // after the notice.
    const std::optional<WebAddress> address = Library::validatedURL(tab.url);
    if (!address) {
        notify(CaptureNotice(QStringLiteral("No tabs to save"),
                             QStringLiteral("Open a web page first. Empty tabs and browser settings "
                                            "can’t be saved."),
                             true, false, std::nullopt));
        answer(false);
        return;
    }
    const SavedLink link(address->text(), LinkTitle::best(tab.url, tab.title, {}), tab.browserName,
                         QStringLiteral("Inbox"), now());
    // `answer` is passed on as the completion callback; when the batch is not accepted it is
    // answered with false here instead.
    if (!saveCaptured({link}, true, answer))
        answer(false);
}

bool AppModel::saveDraft(const SavedLink& link, std::function<void(bool saved)> finished)
{
    std::optional<CapturedTabTarget> closeTarget;
    // The tab is closed only when the link being saved belongs to the open draft.
    if (m_draft && m_draft->id() == link.id)
        closeTarget = m_draft->closeTarget;
    if (!Library::validatedURL(link.url)) {
        notify(CaptureNotice(QStringLiteral("Couldn’t save this link"),
                             QStringLiteral("The web address is invalid."), true, false, std::nullopt));
        return false;
    }
    // The stored link of the same address takes the editor's title, note, tags (and icon, when
    // there is one), where it lies; a new address is put in at the front.
    const std::optional<qsizetype> stored = storedCopyIndex(link.url);
    const bool isNew = !stored;
    SavedLink annotated = isNew ? link : m_library.links().at(*stored);
    if (!isNew) {
        if (link.iconURL)
            annotated.iconURL = link.iconURL;
        annotated.title = link.title;
        annotated.note = link.note;
    }
    // Tags are normalized in both cases. A stored link keeps its other fields and its place in the
    // list.
    annotated.tags = SavedLink::normalizedTags(link.tags);
    // The editor stays open until the file holds the link: then the draft it showed when Save
    // was pressed ends and the editor closes, and the counts, the notice and closing the tab
    // follow. Should the write fail, the editor is still there as the user left it, beside the
    // failure notice.
    const std::optional<QUuid> savedDraft = m_draft ? std::optional(m_draft->id()) : std::nullopt;
    // Counts follow a successful write only. `linksSaved` counts new addresses only, and
    // `clipboardSaved` counts only links whose browser is "Clipboard".
    const auto written = [this, link, isNew, closeTarget, savedDraft, finished = std::move(finished)](bool saved) {
        if (!saved) {
            if (finished)
                finished(false);
            return;
        }
        // A newer draft, begun after that one was cancelled, stays open.
        if (!m_draft || m_draft->id() == savedDraft) {
            setDraft(std::nullopt);
            if (closeCaptureEditor)
                closeCaptureEditor();
        }
        if (finished)
            finished(true);
        if (isNew) {
            record(UsageEvent::linksSaved);
            if (link.browser == u"Clipboard")
                record(UsageEvent::clipboardSaved);
        }
        if (!link.note.isEmpty())
            record(UsageEvent::noteSaved);
        if (!link.tags.isEmpty())
            record(UsageEvent::tagsSaved);
        const QString message = QStringLiteral("Your note and tags are safely in your library.");
        // Without a tab to close, the plain "Link saved" notice ends the save.
        if (!closeTarget) {
            notify(plainNotice(QStringLiteral("Link saved"), message));
            return;
        }
        QPointer<AppModel> self(this);
        m_captureService->closeSavedTab(*closeTarget, this, [self, message](bool closed) {
            if (!self)
                return;
            if (closed)
                self->notify(plainNotice(QStringLiteral("Saved & closed"), message));
            else
                self->notify(plainNotice(
                    QStringLiteral("Saved · tab left open"),
                    QStringLiteral("The tab changed or couldn’t be closed safely. Your note and tags are saved.")));
        });
    };
    // A new address goes through `insertLinks` and a stored one through `replaceLinks` at its
    // index. The result tells the caller whether the write was accepted.
    const bool accepted =
        isNew ? insertLinks({annotated}, {}, {}, true, QStringLiteral("Save Link"),
                            [written](bool saved, int) { written(saved); })
              : replaceLinks({{*stored, annotated}}, true, QStringLiteral("Edit Link"), false, written);
    return accepted;
}

// Every library change goes through here: made on the library where it lies (or, for a few
// changes of many links, on a copy that replaces it), handed to the library writer, taken back
// when the write fails, one level of undo.
#include "AppModel.h"

#include "WorkerDisposal.h"

#include <QPointer>
#include <QTimer>

#include <numeric>

namespace {
// Shown by refuseChange and by undoLastAction whenever the library failed to load.
const QString kRefusal = QStringLiteral("Your library couldn’t be opened. Restore a valid backup "
                                        "and restart Tuckery. Your original file is unchanged.");
const QString kWriteFailed = QStringLiteral("Couldn’t write to your library. ");
const QString kCaptureFailedTitle = QStringLiteral("Couldn’t save your tab");
} // namespace

// Capture actions get a notice and window actions get the window error; it always returns false so
// callers can return its result directly.
bool AppModel::refuseChange(bool captureFeedback)
{
    if (captureFeedback)
        notify(CaptureNotice(kCaptureFailedTitle, kRefusal, true, false, std::nullopt));
    else
        setError(kRefusal);
    return false;
}

bool AppModel::commit(const Library& library, bool captureFeedback,
                      const std::optional<QString>& undoTitle, bool clearsArchiveUndo,
                      bool keepsStoredAddresses, std::function<void(bool saved)> done)
{
    if (m_loadFailed)
        return refuseChange(captureFeedback);
    const UndoOffers before = undoOffers();
    // An unchanged library is still queued as an empty write, and neither the undo offer nor the
    // library is touched.
    if (library == m_library) {
        // Written all the same; the undo snapshot stays.
        handOver(before, std::nullopt, captureFeedback, LibraryChange(), std::move(done));
        return true;
    }
    // revert always holds the whole current library and is used only if this write fails; the undo
    // offered to the user is a separate copy that carries the title, or none when no title is
    // given.
    LibraryUndo revert{m_library, 0, {}, {}, {}, QString(), false};
    if (undoTitle)
        setLastLibraryUndo(LibraryUndo{m_library, 0, {}, {}, {}, *undoTitle, clearsArchiveUndo});
    else
        setLastLibraryUndo(std::nullopt);
    applyLibrary(library, keepsStoredAddresses);
    LibraryChange change;
    change.whole = m_library;
    handOver(before, std::move(revert), captureFeedback, std::move(change), std::move(done));
    return true;
}

bool AppModel::replaceLinks(const QList<std::pair<qsizetype, SavedLink>>& replacements,
                            bool captureFeedback, const std::optional<QString>& undoTitle,
                            bool clearsArchiveUndo, std::function<void(bool saved)> done)
{
    if (m_loadFailed)
        return refuseChange(captureFeedback);
    const UndoOffers before = undoOffers();
    LibraryUndo undo{std::nullopt, 0, {}, {}, m_library.collections, QString(), clearsArchiveUndo};
    LibraryChange change;
    // Only entries that differ from the stored link go into the change and the undo. Example:
    // three replacements of which one equals its stored link give two entries. Each position must
    // be a valid index into the current links.
    for (const auto& [position, link] : replacements) {
        const SavedLink& stored = m_library.links().at(position);
        if (stored == link)
            continue;
        undo.replaced.append({position, stored});
        change.replaced.append({position, link});
    }
    // When every replacement matched what was stored, an empty write is queued and the undo offer
    // stays as it was.
    if (change.isEmpty()) {
        // Written all the same; the undo snapshot stays.
        handOver(before, std::nullopt, captureFeedback, LibraryChange(), std::move(done));
        return true;
    }
    return commitChange(before, std::move(undo), undoTitle, std::move(change), true, captureFeedback,
                        std::move(done));
}

bool AppModel::removeLinks(const QList<qsizetype>& positions, const std::optional<QString>& undoTitle,
                           std::function<void(bool saved)> done)
{
    if (m_loadFailed)
        return refuseChange(false);
    const UndoOffers before = undoOffers();
    LibraryUndo undo{std::nullopt, 0, {}, {}, m_library.collections, QString(), false};
    for (qsizetype position : positions)
        undo.removed.append({position, m_library.links().at(position)});
    LibraryChange change;
    change.removed = positions;
    // Removal always reports to the window rather than as capture feedback, and always ends in
    // commitChange, even for an empty position list.
    return commitChange(before, std::move(undo), undoTitle, std::move(change), false, false, std::move(done));
}

bool AppModel::commitChange(UndoOffers before, LibraryUndo undo, const std::optional<QString>& undoTitle,
                            LibraryChange change, bool keepsStoredAddresses, bool captureFeedback,
                            std::function<void(bool saved)> done)
{
    // The index of duplicate keys the library keeps up to date through the change.
    m_views.handOverIndex(m_library);
    // The change is applied to the library in place, after the duplicate-key index has been handed
    // to it.
    change.applyTo(m_library);
    // revert is copied before the title is set, so the write's revert snapshot never carries a
    // title; only the offered undo does.
    const LibraryUndo revert = undo;
    if (undoTitle) {
        undo.title = *undoTitle;
        setLastLibraryUndo(std::move(undo));
    } else {
        setLastLibraryUndo(std::nullopt);
    }
    // Views follow the change incrementally here, instead of being rebuilt as applyLibrary does.
    libraryReplaced(keepsStoredAddresses, &change);
    handOver(before, revert, captureFeedback, std::move(change), std::move(done));
    return true;
}

void AppModel::applyLibrary(const Library& library, bool keepsStoredAddresses)
{
    // The old library is swapped out and released on a worker, and the views are rebuilt from
    // scratch.
    disposeOnWorker(std::exchange(m_library, library));
    libraryReplaced(keepsStoredAddresses);
}

void AppModel::libraryReplaced(bool keepsStoredAddresses, const LibraryChange* change)
{
    if (change)
        m_views.follow(m_library, *change, keepsStoredAddresses);
    else
        m_views.reset(m_library, keepsStoredAddresses);
    if (m_autoTaggingEnabled)
        m_views.prepareAutoTagging();
    // The change pointer is valid only while libraryChanged is being emitted, which is when
    // listeners may read it; it is set back to null because it points at a caller's local.
    m_changeBeingReported = change;
    Q_EMIT libraryChanged();
    m_changeBeingReported = nullptr;
}

bool AppModel::insertLinks(const QList<SavedLink>& batch,
                           const QList<std::pair<qsizetype, SavedLink>>& refreshed,
                           const QStringList& moreCollections, bool captureFeedback,
                           const QString& undoTitle, std::function<void(bool saved, int added)> done)
{
    if (m_loadFailed)
        return refuseChange(captureFeedback);
    const UndoOffers before = undoOffers();
    // The library is changed where it lies rather than in a copy: with nothing else holding its
    // list, inserting at the front does not copy the stored links.
    const QStringList collections = m_library.collections;
    // The index of duplicate keys that insert consults, worked out since the start.
    m_views.handOverIndex(m_library);
    // insert places the new links at the front and returns how many it added; those are
    // links().first(added) below.
    const int added = m_library.insert(batch);
    for (const QString& name : moreCollections) {
        if (!m_library.collections.contains(name))
            m_library.collections.append(name);
    }
    LibraryUndo undo{std::nullopt, added, {}, {}, collections, QString(), false};
    LibraryChange change;
    change.insertedAtFront = m_library.links().first(added);
    for (const auto& [position, copy] : refreshed) {
        // Refreshed positions are given relative to the library before the insert, so they shift
        // by the number added. Example: position 4 with 2 links added is now index 6.
        const qsizetype now = position + added;
        const SavedLink& stored = m_library.links().at(now);
        if (!(copy == stored)) {
            undo.replaced.append({now, stored});
            change.replaced.append({now, copy});
            m_library.replace(now, copy);
        }
    }
    if (m_library.collections != collections)
        change.collections = m_library.collections;
    // The caller's callback learns the number added only when the write succeeds; on failure it is
    // told 0.
    const auto finished = [done = std::move(done), added](bool saved) {
        if (done)
            done(saved, saved ? added : 0);
    };
    // A batch that added nothing and changed neither a link nor the collections is still queued as
    // an empty write, keeping the current undo offer.
    if (change.isEmpty()) {
        // Written all the same; the undo snapshot stays.
        handOver(before, std::nullopt, captureFeedback, LibraryChange(), finished);
        return true;
    }
    const LibraryUndo revert = undo;
    // With no title given the undo is named by count, so a batch that only refreshed links (0
    // added) is called "Save Links".
    undo.title = !undoTitle.isEmpty() ? undoTitle
                 : added == 1         ? QStringLiteral("Save Link")
                                      : QStringLiteral("Save Links");
    setLastLibraryUndo(std::move(undo));
    libraryReplaced(true, &change);
    handOver(before, revert, captureFeedback, std::move(change), finished);
    return true;
}

Library AppModel::LibraryUndo::previous(const Library& current) const
{
    // A whole-library snapshot wins; otherwise the partial change is reversed, in an order that
    // matters: replaced positions are restored first because they are indexes in the current
    // library, then the inserted front links (indexes 0 to n-1, e.g. 0, 1, 2 for three) are
    // removed, then removed links are reinserted at their old positions, and the collections are
    // restored.
    if (library)
        return *library;
    Library before = current;
    for (const auto& [position, old] : replaced)
        before.replace(position, old);
    QList<qsizetype> front(insertedAtFront);
    std::iota(front.begin(), front.end(), qsizetype(0));
    before.remove(front);
    before.insertAt(removed);
    before.collections = collections;
    return before;
}

void AppModel::setLastLibraryUndo(std::optional<LibraryUndo> undo)
{
    const bool wasSet = m_lastLibraryUndo.has_value();
    // The snapshot it replaces may hold the last reference to a whole earlier library.
    disposeOnWorker(std::exchange(m_lastLibraryUndo, std::move(undo)));
    // The availability signal is emitted only when an undo was offered before or is offered now.
    if (wasSet || m_lastLibraryUndo)
        Q_EMIT undoAvailabilityChanged();
}

AppModel::UndoOffers AppModel::undoOffers() const
{
    return UndoOffers{m_lastLibraryUndo, m_archiveUndo};
}

void AppModel::handOver(UndoOffers before, std::optional<LibraryUndo> revert, bool captureFeedback,
                        LibraryChange change, std::function<void(bool saved)> done)
{
    // The writer hands back a ticket for this write; the pending entry keeps what is needed to
    // take the change back: the revert, the undo offers from before the change, the feedback kind
    // and the caller's callback. Its tag move is filled in later by moveSelectedTagWithChange.
    const quint64 ticket = m_writer->write(std::move(change));
    m_pendingWrites.push_back(PendingWrite{ticket, std::move(revert), std::move(before),
                                           captureFeedback, std::move(done), std::nullopt});
}

void AppModel::libraryWritten(const LibraryWriter::Outcome& outcome)
{
    if (!outcome.error) {
        // One outcome settles every queued write from the front whose ticket is at most the
        // outcome's; each one's earlier undo offers are released on a worker and its callback is
        // told the save succeeded.
        while (!m_pendingWrites.empty() && m_pendingWrites.front().ticket <= outcome.ticket) {
            PendingWrite written = std::move(m_pendingWrites.front());
            m_pendingWrites.pop_front();
            disposeOnWorker(std::move(written.before));
            if (written.done)
                written.done(true);
        }
        return;
    }
    // The write failed: every change not on disk yet is taken back, the newest first, so that
    // the library is again what the file holds, with the undo offers of that moment.
    std::deque<PendingWrite> failed;
    failed.swap(m_pendingWrites);
    Library restored = m_library;
    // A tag refinement that a change moved goes back with it, unless the user has chosen
    // another tag since.
    std::optional<QString> selectedTag = m_selectedTag;
    bool captureFeedback = false;
    bool windowFeedback = false;
    for (auto it = failed.rbegin(); it != failed.rend(); ++it) {
        // Walking from the newest write back to the oldest, each revert is applied to the running
        // result; entries without a revert (empty writes) leave it as it is.
        if (it->revert)
            restored = it->revert->previous(restored);
        // A tag selection is moved back only if it still equals where that change put it.
        if (it->selectedTag && selectedTag == it->selectedTag->after)
            selectedTag = it->selectedTag->before;
        (it->captureFeedback ? captureFeedback : windowFeedback) = true;
    }
    // The library is replaced only when the reverts actually changed something, and the writer
    // restarts from what is now in memory.
    if (!(restored == m_library))
        applyLibrary(restored);
    setSelectedTag(selectedTag);
    m_writer->resume(m_library);
    // The undo offers go back to those from before the oldest failed write.
    setLastLibraryUndo(failed.front().before.library);
    setArchiveUndo(failed.front().before.archive);
    const QString message = kWriteFailed + outcome.error->message;
    // A failed batch can mix capture and window changes, in which case both the notice and the
    // window error are shown.
    if (captureFeedback)
        notify(CaptureNotice(kCaptureFailedTitle, message, true, false, std::nullopt));
    if (windowFeedback)
        setError(message);
    // Callbacks are told of the failure in queue order, only after the library and undo offers
    // have been restored.
    for (PendingWrite& change : failed) {
        if (change.done)
            change.done(false);
    }
}

void AppModel::moveSelectedTagWithChange(const std::optional<QString>& tag)
{
    // The tag move is attached to the newest pending write so a failed write restores the earlier
    // selection; with nothing pending the tag is simply set.
    if (!m_pendingWrites.empty())
        m_pendingWrites.back().selectedTag = SelectedTagMove{m_selectedTag, tag};
    setSelectedTag(tag);
}

void AppModel::flush()
{
    m_writer->flush();
}

void AppModel::undoLastAction()
{
    if (!m_lastLibraryUndo)
        return;
    // The undo offer stays in place when the library failed to load.
    if (m_loadFailed) {
        setError(kRefusal);
        return;
    }
    const UndoOffers before = undoOffers();
    const LibraryUndo undo = *m_lastLibraryUndo;
    const Library previous = undo.previous(m_library);
    std::optional<LibraryUndo> revert;
    LibraryChange change;
    // If undoing changes nothing, an empty write is still queued; otherwise revert holds the
    // current library so a failed write returns to the state before the undo.
    if (!(previous == m_library)) {
        revert = LibraryUndo{m_library, 0, {}, {}, {}, QString(), false};
        applyLibrary(previous);
        change.whole = m_library;
    }
    // Only one level of undo exists: it is used up here, along with the archive undo when its flag
    // asks for that, and the selected and swiped rows are cleared.
    setLastLibraryUndo(std::nullopt);
    if (undo.clearsArchiveUndo)
        setArchiveUndo(std::nullopt);
    setSelectedID(std::nullopt);
    setSwipedLinkID(std::nullopt);
    // The "Undone" notice appears only after the write has succeeded.
    handOver(before, std::move(revert), false, std::move(change), [this, title = undo.title](bool saved) {
        if (saved)
            notify(CaptureNotice(QStringLiteral("Undone"), title + QStringLiteral(" reverted."),
                                 false, false, std::nullopt));
    });
}

void AppModel::notify(const CaptureNotice& notice)
{
    // The new notice replaces any notice already showing, and the showToast handler is called only
    // if one is installed.
    setToast(notice);
    if (showToast)
        showToast(notice);
    const QUuid id = notice.id;
    QPointer<AppModel> self(this);
    // duration() is scaled by 1000 and the environment's scale to get milliseconds (e.g. 2.5 with
    // scale 0.5 gives 1250 ms); the timer clears the toast only if this same notice is still the
    // one showing, so an older timer never hides a newer notice.
    QTimer::singleShot(qRound(notice.duration() * 1000 * m_environment.noticeDurationScale), this, [self, id] {
        if (self && self->m_toast && self->m_toast->id == id)
            self->setToast(std::nullopt);
    });
}

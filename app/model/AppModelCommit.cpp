// Every library change goes through commit: written first, applied after, one level of undo.
#include "AppModel.h"

#include "WorkerDisposal.h"

#include <QPointer>
#include <QTimer>

namespace {
const QString kRefusal = QStringLiteral("Your library couldn’t be opened. Restore a valid backup "
                                        "and restart Tuckery. Your original file is unchanged.");
const QString kWriteFailed = QStringLiteral("Couldn’t write to your library. ");
const QString kCaptureFailedTitle = QStringLiteral("Couldn’t save your tab");
} // namespace

bool AppModel::commit(const Library& library, bool captureFeedback,
                      const std::optional<QString>& undoTitle, bool clearsArchiveUndo, bool keepsStoredAddresses)
{
    const auto fail = [&](const QString& message) {
        if (captureFeedback)
            notify(CaptureNotice(kCaptureFailedTitle, message, true, false, std::nullopt));
        else
            setError(message);
        return false;
    };
    if (m_loadFailed)
        return fail(kRefusal);
    const Status<LibraryFileError> written = m_file.save(library);
    if (!written.ok())
        return fail(kWriteFailed + written.error().message);

    if (library == m_library)
        return true; // written all the same; the undo snapshot stays
    if (undoTitle)
        setLastLibraryUndo(LibraryUndo{m_library, 0, {}, {}, *undoTitle, clearsArchiveUndo});
    else
        setLastLibraryUndo(std::nullopt);
    applyLibrary(library, keepsStoredAddresses);
    return true;
}

void AppModel::applyLibrary(const Library& library, bool keepsStoredAddresses)
{
    disposeOnWorker(std::exchange(m_library, library));
    libraryReplaced(keepsStoredAddresses);
}

void AppModel::libraryReplaced(bool keepsStoredAddresses)
{
    m_views.reset(m_library, keepsStoredAddresses);
    if (m_autoTaggingEnabled)
        m_views.prepareAutoTagging();
    Q_EMIT libraryChanged();
}

bool AppModel::commitCaptured(const QList<SavedLink>& batch,
                              const QList<std::pair<qsizetype, SavedLink>>& refreshed, int& added)
{
    added = 0;
    if (m_loadFailed) {
        notify(CaptureNotice(kCaptureFailedTitle, kRefusal, true, false, std::nullopt));
        return false;
    }
    // The library is changed where it lies rather than in a copy: with nothing else holding its
    // list, inserting at the front does not copy the stored links. Nothing runs between here
    // and the end of this function, so no one sees the library before it is written.
    const QStringList collections = m_library.collections;
    added = m_library.insert(batch);
    QList<std::pair<qsizetype, SavedLink>> replaced;
    for (const auto& [position, copy] : refreshed) {
        const qsizetype now = position + added;
        if (!(copy == m_library.links().at(now))) {
            replaced.append({now, m_library.links().at(now)});
            m_library.mutableLinks()[now] = copy;
        }
    }
    LibraryUndo undo{std::nullopt, added, replaced, collections, QString(), false};
    if (added == 0 && replaced.isEmpty()) {
        const Status<LibraryFileError> written = m_file.save(m_library);
        if (!written.ok()) {
            notify(CaptureNotice(kCaptureFailedTitle, kWriteFailed + written.error().message, true,
                                 false, std::nullopt));
            return false;
        }
        return true; // written all the same; the undo snapshot stays
    }
    const Status<LibraryFileError> written = m_file.save(m_library);
    if (!written.ok()) {
        m_library = undo.previous(m_library);
        added = 0;
        notify(CaptureNotice(kCaptureFailedTitle, kWriteFailed + written.error().message, true,
                             false, std::nullopt));
        return false;
    }
    undo.title = added == 1 ? QStringLiteral("Save Link") : QStringLiteral("Save Links");
    setLastLibraryUndo(std::move(undo));
    libraryReplaced(true);
    return true;
}

Library AppModel::LibraryUndo::previous(const Library& current) const
{
    if (library)
        return *library;
    Library before = current;
    QList<SavedLink>& links = before.mutableLinks();
    for (const auto& [position, old] : replaced)
        links[position] = old;
    links.remove(0, insertedAtFront);
    before.collections = collections;
    return before;
}

void AppModel::setLastLibraryUndo(std::optional<LibraryUndo> undo)
{
    const bool wasSet = m_lastLibraryUndo.has_value();
    // The snapshot it replaces may hold the last reference to a whole earlier library.
    disposeOnWorker(std::exchange(m_lastLibraryUndo, std::move(undo)));
    if (wasSet || m_lastLibraryUndo)
        Q_EMIT undoAvailabilityChanged();
}

void AppModel::undoLastAction()
{
    if (!m_lastLibraryUndo)
        return;
    if (m_loadFailed) {
        setError(kRefusal);
        return;
    }
    const LibraryUndo undo = *m_lastLibraryUndo;
    const Library previous = undo.previous(m_library);
    const Status<LibraryFileError> written = m_file.save(previous);
    if (!written.ok()) {
        setError(kWriteFailed + written.error().message);
        return;
    }
    if (!(previous == m_library))
        applyLibrary(previous);
    setLastLibraryUndo(std::nullopt);
    if (undo.clearsArchiveUndo)
        setArchiveUndo(std::nullopt);
    setSelectedID(std::nullopt);
    setSwipedLinkID(std::nullopt);
    notify(CaptureNotice(QStringLiteral("Undone"), undo.title + QStringLiteral(" reverted."), false,
                         false, std::nullopt));
}

void AppModel::notify(const CaptureNotice& notice)
{
    setToast(notice);
    if (showToast)
        showToast(notice);
    const QUuid id = notice.id;
    QPointer<AppModel> self(this);
    QTimer::singleShot(qRound(notice.duration() * 1000 * m_environment.noticeDurationScale), this, [self, id] {
        if (self && self->m_toast && self->m_toast->id == id)
            self->setToast(std::nullopt);
    });
}

// Every library change goes through commit: written first, applied after, one level of undo.
#include "AppModel.h"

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
        setLastLibraryUndo(LibraryUndo{m_library, *undoTitle, clearsArchiveUndo});
    else
        setLastLibraryUndo(std::nullopt);
    applyLibrary(library, keepsStoredAddresses);
    return true;
}

void AppModel::applyLibrary(const Library& library, bool keepsStoredAddresses)
{
    m_library = library;
    m_views.reset(m_library, keepsStoredAddresses);
    if (m_autoTaggingEnabled)
        m_views.prepareAutoTagging();
    Q_EMIT libraryChanged();
}

void AppModel::setLastLibraryUndo(std::optional<LibraryUndo> undo)
{
    const bool wasSet = m_lastLibraryUndo.has_value();
    m_lastLibraryUndo = std::move(undo);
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
    const Status<LibraryFileError> written = m_file.save(undo.library);
    if (!written.ok()) {
        setError(kWriteFailed + written.error().message);
        return;
    }
    if (!(undo.library == m_library))
        applyLibrary(undo.library);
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

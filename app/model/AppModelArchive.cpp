// Archiving and restoring links, the footer's own undo, and emptying the archive.
#include "AppModel.h"

bool AppModel::setArchived(bool archived, const QSet<QUuid>& ids)
{
    Library changed = m_library;
    const QSet<QUuid> changedIDs = changed.setArchived(archived, ids);
    if (changedIDs.isEmpty())
        return false;
    const QString title = (archived ? QStringLiteral("Archive ") : QStringLiteral("Restore "))
                          + (changedIDs.size() == 1 ? QStringLiteral("Link") : QStringLiteral("Links"));
    if (!commit(changed, false, title, true, true))
        return false;
    setSelectedID(std::nullopt);
    setSwipedLinkID(std::nullopt);
    setArchiveUndo(ArchiveUndo{changedIDs, archived});
    if (archived)
        record(UsageEvent::linksArchived, int(changedIDs.size()));
    return true;
}

void AppModel::undoArchive()
{
    if (!m_archiveUndo)
        return;
    Library changed = m_library;
    changed.setArchived(!m_archiveUndo->archived, m_archiveUndo->ids);
    if (!commit(changed, false, std::nullopt, false, true))
        return;
    setArchiveUndo(std::nullopt);
    setLastLibraryUndo(std::nullopt);
}

void AppModel::emptyArchive(const QSet<QUuid>& ids)
{
    Library changed = m_library;
    const int removed = changed.deleteArchived(ids);
    if (removed < 1)
        return;
    if (!commit(changed, false, std::nullopt, false))
        return;
    setArchiveUndo(std::nullopt);
    setSelectedID(std::nullopt);
    setSwipedLinkID(std::nullopt);
    notify(CaptureNotice(QStringLiteral("Archive emptied"),
                         QString::number(removed)
                             + (removed == 1 ? QStringLiteral(" link permanently deleted.")
                                             : QStringLiteral(" links permanently deleted.")),
                         false, false, std::nullopt));
}

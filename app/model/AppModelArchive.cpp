// Archiving and restoring links, the footer's own undo, and emptying the archive.
#include "AppModel.h"

namespace {
// The links among `ids` whose archive state is not `archived`, with that state changed.
QList<std::pair<qsizetype, SavedLink>> withArchiveState(const Library& library, bool archived,
                                                      const QSet<QUuid>& ids, QSet<QUuid>* changed)
{
    // Builds one (index, copy) pair for each link in `ids` that is not yet in the target state.
    // The index is its position in `library.links()` at the time of the call. Links already in
    // that state, and ids with no link, are skipped. For example, archiving {a, b} where a is
    // already archived yields only b's pair, and `changed` receives only b.
    QList<std::pair<qsizetype, SavedLink>> replacements;
    if (ids.isEmpty())
        return replacements;
    const QList<SavedLink>& links = library.links();
    for (qsizetype i = 0; i < links.size(); ++i) {
        const SavedLink& link = links.at(i);
        if (link.isArchived == archived || !ids.contains(link.id))
            continue;
        SavedLink copy = link;
        copy.isArchived = archived;
        replacements.append({i, copy});
        if (changed)
            changed->insert(link.id);
    }
    return replacements;
}
} // namespace

bool AppModel::setArchived(bool archived, const QSet<QUuid>& ids)
{
    QSet<QUuid> changedIDs;
    const QList<std::pair<qsizetype, SavedLink>> replacements =
        withArchiveState(m_library, archived, ids, &changedIDs);
    // When every id is unknown or already in the requested state, nothing is written and no undo
    // is offered.
    if (changedIDs.isEmpty())
        return false;
    // Archiving two links gives "Archive Links"; restoring one gives "Restore Link".
    const QString title = (archived ? QStringLiteral("Archive ") : QStringLiteral("Restore "))
                          + (changedIDs.size() == 1 ? QStringLiteral("Link") : QStringLiteral("Links"));
    // The usage count is recorded only after the write succeeds, and only for archiving. If
    // `replaceLinks` refuses the change, the selection, the swipe state and the undo are left as
    // they were.
    if (!replaceLinks(replacements, false, title, true,
                      [this, archived, count = int(changedIDs.size())](bool saved) {
                          if (saved && archived)
                              record(UsageEvent::linksArchived, count);
                      }))
        return false;
    setSelectedID(std::nullopt);
    setSwipedLinkID(std::nullopt);
    // The undo keeps only the ids that actually changed, so undoing flips back just those.
    setArchiveUndo(ArchiveUndo{changedIDs, archived});
    return true;
}

void AppModel::undoArchive()
{
    if (!m_archiveUndo)
        return;
    // The reverse change is worked out again from the current library, so links that were already
    // changed back meanwhile are skipped. If the write is refused, the undo stays available.
    if (!replaceLinks(withArchiveState(m_library, !m_archiveUndo->archived, m_archiveUndo->ids, nullptr),
                      false, std::nullopt, false))
        return;
    setArchiveUndo(std::nullopt);
    setLastLibraryUndo(std::nullopt);
}

void AppModel::emptyArchive(const QSet<QUuid>& ids)
{
    // Only archived links among `ids` are deleted; ids of unarchived links are ignored. Empty
    // `ids` or no match returns without writing.
    QList<qsizetype> positions;
    if (!ids.isEmpty()) {
        const QList<SavedLink>& links = m_library.links();
        for (qsizetype i = 0; i < links.size(); ++i) {
            if (links.at(i).isArchived && ids.contains(links.at(i).id))
                positions.append(i);
        }
    }
    const int removed = int(positions.size());
    if (removed < 1)
        return;
    // The notice appears only once the file is saved: 1 gives "1 link permanently deleted.", 3
    // gives "3 links permanently deleted."
    if (!removeLinks(positions, std::nullopt, [this, removed](bool saved) {
            if (saved)
                notify(CaptureNotice(QStringLiteral("Archive emptied"),
                                     QString::number(removed)
                                         + (removed == 1 ? QStringLiteral(" link permanently deleted.")
                                                         : QStringLiteral(" links permanently deleted.")),
                                     false, false, std::nullopt));
        }))
        return;
    // A pending archive undo is dropped, since its links may now be gone.
    setArchiveUndo(std::nullopt);
    setSelectedID(std::nullopt);
    setSwipedLinkID(std::nullopt);
}

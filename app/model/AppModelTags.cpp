// Renaming a tag and removing it from every link.
#include "AppModel.h"

#include "search/LinkSearch.h"

namespace {
// "Tag updated on 1 link", "Tag removed from 12 links".
CaptureNotice tagNotice(const QString& prefix, int count)
{
    const QString message = prefix + QStringLiteral(" ") + QString::number(count)
                            + (count == 1 ? QStringLiteral(" link") : QStringLiteral(" links"));
    return CaptureNotice(QStringLiteral("Tuckery"), message, false, false, std::nullopt);
}
} // namespace

bool AppModel::renameTag(const QString& oldName, const QString& newName)
{
    Library changed = m_library;
    // The count comes from renaming on a copy; if no link carries the tag, false is returned and
    // nothing is written.
    const int count = changed.renameTag(oldName, newName);
    if (count < 1)
        return false;
    // The count notice appears only after the write succeeds; false is returned only when commit
    // refuses the change.
    if (!commit(changed, false, QStringLiteral("Rename Tag"), false, true, [this, count](bool saved) {
            if (saved)
                notify(tagNotice(QStringLiteral("Tag updated on"), count));
        }))
        return false;
    // A selected tag equal to the old name after folding moves to the normalized new name,
    // attached to the pending write so a failed write returns it; if normalization leaves nothing,
    // the selection stays.
    if (LinkSearch::folded(m_selectedTag.value_or(QString())) == LinkSearch::folded(oldName)) {
        const QStringList normalized = SavedLink::normalizedTags({newName});
        if (!normalized.isEmpty())
            moveSelectedTagWithChange(normalized.front());
    }
    return true;
}

bool AppModel::deleteTag(const QString& name)
{
    Library changed = m_library;
    // As with renaming, a tag on no link returns false without a write.
    const int count = changed.deleteTag(name);
    if (count < 1)
        return false;
    if (!commit(changed, false, QStringLiteral("Remove Tag"), false, true, [this, count](bool saved) {
            if (saved)
                notify(tagNotice(QStringLiteral("Tag removed from"), count));
        }))
        return false;
    // Removing the selected tag clears the selection, and a failed write puts it back.
    if (LinkSearch::folded(m_selectedTag.value_or(QString())) == LinkSearch::folded(name))
        moveSelectedTagWithChange(std::nullopt);
    return true;
}

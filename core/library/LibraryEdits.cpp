// Tag and archive edits across a whole library.
#include "library/Library.h"

#include "search/LinkSearch.h"
#include "search/TextRules.h"

#include <algorithm>

// Answers how many links had their tags changed, and 0 when the old name is blank or the new name
// normalizes to nothing. Tags are matched by their folded form, so case or other folded
// differences between a stored tag and `oldName` do not stop a match.
int Library::renameTag(const QString& oldName, const QString& newName)
{
    const QString key = LinkSearch::folded(TextRules::trimmed(oldName));
    const QStringList normalizedNew = SavedLink::normalizedTags({newName});
    if (key.isEmpty() || normalizedNew.isEmpty())
        return 0;
    const QString& newTag = normalizedNew.front();
    // Stored tags may keep blanks inside the "#" they were written with ("#  news" is stored
    // as "  news"); such a tag is found by its own untrimmed name.
    const QString untrimmedKey = LinkSearch::folded(oldName);
    const auto matches = [&](const QString& tag) {
        const QString foldedTag = LinkSearch::folded(tag);
        return foldedTag == key || foldedTag == untrimmedKey;
    };

    int changed = 0;
    for (qsizetype i = 0; i < m_links.size(); ++i) {
        const QStringList& tags = m_links.at(i).tags;
        if (std::none_of(tags.begin(), tags.end(), matches))
            continue;
        QStringList replaced;
        replaced.reserve(tags.size());
        for (const QString& tag : tags)
            replaced.append(matches(tag) ? newTag : tag);
        // The swapped list is normalized again and compared with the old one, so a link whose list
        // comes out as it was is left alone and not counted.
        replaced = SavedLink::normalizedTags(replaced);
        if (replaced != tags) {
            m_links[i].tags = replaced; // urls stay: the identity index stays valid
            ++changed;
        }
    }
    return changed;
}

int Library::deleteTag(const QString& name)
{
    // The name is folded but not trimmed, so only a tag whose folded form equals it exactly is
    // removed; every such tag on a link goes, and each link counts once.
    const QString key = LinkSearch::folded(name);
    int changed = 0;
    for (qsizetype i = 0; i < m_links.size(); ++i) {
        const QStringList& tags = m_links.at(i).tags;
        QStringList kept;
        kept.reserve(tags.size());
        for (const QString& tag : tags) {
            if (LinkSearch::folded(tag) != key)
                kept.append(tag);
        }
        if (kept.size() != tags.size()) {
            m_links[i].tags = kept;
            ++changed;
        }
    }
    return changed;
}

// Answers only the ids whose flag actually flipped; a listed link already in that state, or an id
// matching no link, is left out.
QSet<QUuid> Library::setArchived(bool archived, const QSet<QUuid>& ids)
{
    QSet<QUuid> changed;
    if (ids.isEmpty())
        return changed;
    for (qsizetype i = 0; i < m_links.size(); ++i) {
        const SavedLink& link = m_links.at(i);
        if (link.isArchived != archived && ids.contains(link.id)) {
            changed.insert(link.id);
            m_links[i].isArchived = archived;
        }
    }
    return changed;
}

// A listed link that is not archived is kept, so the count can be smaller than `ids`.
int Library::deleteArchived(const QSet<QUuid>& ids)
{
    if (ids.isEmpty())
        return 0;
    QList<SavedLink> kept;
    kept.reserve(m_links.size());
    QList<SavedLink> removed;
    for (const SavedLink& link : std::as_const(m_links)) {
        if (link.isArchived && ids.contains(link.id))
            removed.append(link);
        else
            kept.append(link);
    }
    if (removed.isEmpty())
        return 0;
    // With the index built, it is updated here rather than rebuilt.
    if (m_index) {
        IdentityIndex& index = identityIndex();
        // Each key's count drops by one per removed link: a count of 2 becomes 1, while a count of
        // 1 reaches 0 and the key is erased. A key not in the index is left alone.
        const auto forget = [](auto& counts, const auto& key) {
            const auto it = counts.find(key);
            if (it != counts.end() && --it.value() <= 0)
                counts.erase(it);
        };
        for (const SavedLink& link : std::as_const(removed)) {
            forget(index.identities, identity(link.url));
            forget(index.ids, link.id);
        }
    }
    m_links = std::move(kept);
    return int(removed.size());
}

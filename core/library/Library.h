#pragma once

#include "library/SavedLink.h"
#include "capture/WebAddress.h"
#include "common/RoomAtFront.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <memory>
#include <optional>

// The library document: the saved links in library order (the most recently added first)
// and the collection names in display order.
//
// The links are reached through links() and changed through mutableLinks() or setLinks(); the
// library keeps an index of their duplicate keys and ids so that insert() costs time in
// proportion to the batch, not to the library. Every non-const access drops that index (it is rebuilt on the
// next insert), so take mutableLinks() afresh for each change rather than keeping the reference.
class Library {
public:
    static constexpr int currentVersion = 1;

    int version = currentVersion;
    QStringList collections;

    // The empty library: version 1, no links, the collections "Inbox", "Inspiration", "Read later".
    Library();

    const QList<SavedLink>& links() const { return m_links; }
    QList<SavedLink>& mutableLinks();
    void setLinks(QList<SavedLink> links);

    // The one rule for a web address: the trimmed text parses as a URL whose scheme is http or
    // https (any letter case), with a non-empty host and no user name or password. The result
    // keeps the text as written.
    static std::optional<WebAddress> validatedURL(const QString& text);

    // The duplicate key of a URL text: scheme and host lower-cased, a lone "/" path dropped,
    // everything else as written. Text that does not parse is its own key.
    static QString identity(const QString& text);

    // Adds the valid, not yet stored links of the batch at the front, in batch order; returns
    // how many were added. No two links share an id: a link whose id is already taken (a
    // stored link edited under a new address) is added under a new random id.
    int insert(const QList<SavedLink>& batch);

    // Saves the capture editor's link: updates the title, note, tags (and icon, when given) of
    // the stored link with the same address, or inserts the link. Returns false, changing
    // nothing, when the address is not a web address or the link could not be added.
    bool saveAnnotated(const SavedLink& link);

    // Changes made where the links lie, keeping the index of duplicate keys and ids (which the
    // other non-const accesses drop): none copies the list unless another library shares it.
    // Links put in at the front take the room the list keeps there; a list without room enough
    // is made anew with a modest room, until links put in at the front have used one up (see
    // RoomAtFront).

    // Puts the links at the front, as they are (no validation, no new collection).
    void prepend(const QList<SavedLink>& links);
    // Puts the links in at their positions (positions in the list that results, ascending), as
    // they are.
    void insertAt(const QList<std::pair<qsizetype, SavedLink>>& links);
    // Replaces the link at the position.
    void replace(qsizetype position, const SavedLink& link);
    // Removes the links at the positions (ascending).
    void remove(const QList<qsizetype>& positions);

    // Tag and archive edits across the library (LibraryEdits.cpp).

    // Renames a tag on every link (matching ignores case and accents); returns how many links
    // changed.
    int renameTag(const QString& oldName, const QString& newName);
    // Removes a tag from every link; returns how many links changed.
    int deleteTag(const QString& name);
    // Sets the archive state of the links with these ids; returns the ids that changed.
    QSet<QUuid> setArchived(bool archived, const QSet<QUuid>& ids);
    // Deletes the archived links among these ids; returns how many were removed.
    int deleteArchived(const QSet<QUuid>& ids);

    bool operator==(const Library& other) const
    {
        return version == other.version && collections == other.collections
               && m_links == other.m_links;
    }

private:
    struct IdentityIndex;

public:
    // The index of duplicate keys and ids, worked out apart from the library (on a worker
    // thread) from a share of its links. Holding the share keeps the links from changing in
    // place: a library whose links are still that very list can take the index as it is.
    class PreparedIndex {
    private:
        friend class Library;
        QList<SavedLink> m_links;
        std::shared_ptr<IdentityIndex> m_index;
    };
    // `keys`, when given, are the duplicate keys (identity) of the links' addresses, in order.
    static PreparedIndex prepareIndex(const QList<SavedLink>& links, const QStringList& keys = {});
    // Takes the index out of `prepared` when this library has none and its links are the list
    // it was prepared from, unchanged, and lets go of that list's share; returns whether it did.
    // Otherwise `prepared` is left as it was (it may hold the last share of an earlier list).
    bool adoptIndex(PreparedIndex& prepared);

private:
    struct IdentityIndex {
        QHash<QString, int> identities; // duplicate key → how many stored links have it
        QHash<QUuid, int> ids;          // id → how many stored links have it

        void remember(const SavedLink& link);
        void forget(const SavedLink& link);
    };

    // The index, built when missing.
    const IdentityIndex& knownIdentities();
    // The index, built when missing and made this library's own, ready to change.
    IdentityIndex& identityIndex();

    QList<SavedLink> m_links;
    // The room before the first link, for links put in at the front (a modest one, rather than
    // Qt's doubling of the list).
    RoomAtFront m_roomAtFront;
    // Shared between copies until one of them changes it.
    std::shared_ptr<IdentityIndex> m_index;
};

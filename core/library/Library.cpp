/*
 * Keeps the library's list of saved links together with an index that counts how many links share
 * each address identity and each id. The index is built on first use, is shared copy-on-write, and
 * is kept in step by prepend, insertAt, replace and remove whenever it exists. It is thrown away
 * by mutableLinks and setLinks. insert and saveAnnotated check addresses, skip links whose
 * identity is already stored, and put the new links at the front. prepareIndex builds an index for
 * a list elsewhere, and adoptIndex takes it only while this library still holds that very list
 * data.
 */
#include "library/Library.h"

#include "search/TextRules.h"

Library::Library()
    : collections{QStringLiteral("Inbox"), QStringLiteral("Inspiration"),
                  QStringLiteral("Read later")}
{
}

QList<SavedLink>& Library::mutableLinks()
{
    // Open-ended access to the list means the index can no longer be trusted, so it is dropped and
    // knownIdentities rebuilds it from the whole list on next use.
    m_index.reset();
    m_roomAtFront.forget();
    return m_links;
}

void Library::setLinks(QList<SavedLink> links)
{
    m_index.reset();
    m_roomAtFront.forget();
    m_links = std::move(links);
}

std::optional<WebAddress> Library::validatedURL(const QString& text)
{
    std::optional<WebAddress> address = WebAddress::parseLenient(TextRules::trimmed(text));
    if (!address || !address->scheme())
        return std::nullopt;
    const QString scheme = address->scheme()->toLower();
    if (scheme != u"https" && scheme != u"http")
        return std::nullopt;
    if (!address->host() || address->host()->isEmpty())
        return std::nullopt;
    // Any user information, even an empty one ("https://@host"), is refused: such addresses
    // are a common disguise for another site.
    if (address->userInfo())
        return std::nullopt;
    return address;
}

QString Library::identity(const QString& text)
{
    // A plain address has a lower-case scheme and host already: only a lone "/" path changes.
    if (const std::optional<WebAddress::Plain> plain = WebAddress::plain(text); plain && !plain->rootPath)
        return text;
    std::optional<WebAddress> address = WebAddress::parse(text);
    if (!address)
        return text;
    bool changed = false;
    if (address->scheme()) {
        const QString lower = address->scheme()->toLower();
        changed |= lower != *address->scheme();
        address->setScheme(lower);
    }
    if (address->host()) {
        const QString lower = address->host()->toLower();
        changed |= lower != *address->host();
        address->setHost(lower);
    }
    if (address->path() == u"/") {
        address->setPath(QString());
        changed = true;
    }
    // When nothing changed, the caller's own text comes back, so its data stays shared.
    return changed ? address->rebuilt() : text;
}

void Library::IdentityIndex::remember(const SavedLink& link)
{
    // These are counts, not flags: two links with the same identity count 2, and forget removes
    // the key only when its count drops to zero.
    ++identities[identity(link.url)];
    ++ids[link.id];
}

void Library::IdentityIndex::forget(const SavedLink& link)
{
    const auto forgetKey = [](auto& counts, const auto& key) {
        const auto it = counts.find(key);
        if (it != counts.end() && --it.value() <= 0)
            counts.erase(it);
    };
    forgetKey(identities, identity(link.url));
    forgetKey(ids, link.id);
}

void Library::prepend(const QList<SavedLink>& links)
{
    // Without an index nothing is recorded here; the index is built later from the full list,
    // which by then includes these links.
    if (m_index) {
        IdentityIndex& index = identityIndex();
        for (const SavedLink& link : links)
            index.remember(link);
    }
    m_roomAtFront.putAtFront(m_links, links);
}

void Library::insertAt(const QList<std::pair<qsizetype, SavedLink>>& links)
{
    if (links.isEmpty())
        return;
    if (m_index) {
        IdentityIndex& index = identityIndex();
        for (const auto& [position, link] : links)
            index.remember(link);
    }
    // One pass over the list, however many come in, into a list with room at its front.
    m_roomAtFront.make(m_links, m_links.size() + links.size(), [&](QList<SavedLink>& merged) {
        // Positions are positions in the merged list, taken in the given order. Example: links
        // A,B,C with (0,X),(2,Y) merge into X,A,Y,B,C. A position past the end puts the link after
        // every existing one.
        qsizetype placed = 0;
        qsizetype from = 0;
        for (const auto& [position, link] : links) {
            for (; placed < position && from < m_links.size(); ++placed)
                merged.append(m_links.at(from++));
            merged.append(link);
            ++placed;
        }
        while (from < m_links.size())
            merged.append(m_links.at(from++));
    });
}

void Library::replace(qsizetype position, const SavedLink& link)
{
    const SavedLink& before = m_links.at(position);
    // The index is keyed by url and id only, so a change of title or note leaves it as it is.
    if (m_index && (before.url != link.url || before.id != link.id)) {
        IdentityIndex& index = identityIndex();
        index.forget(before);
        index.remember(link);
    }
    m_links[position] = link;
}

void Library::remove(const QList<qsizetype>& positions)
{
    if (m_index) {
        IdentityIndex& index = identityIndex();
        for (qsizetype position : positions)
            index.forget(m_links.at(position));
    }
    m_roomAtFront.removeAt(m_links, positions);
}

namespace {
template <typename Index>
std::shared_ptr<Index> indexOf(const QList<SavedLink>& links, const QStringList& keys = {})
{
    auto index = std::make_shared<Index>();
    index->identities.reserve(links.size());
    index->ids.reserve(links.size());
    // Ready-made keys are used only when there is exactly one per link; otherwise each identity is
    // worked out here.
    const bool keysGiven = keys.size() == links.size();
    for (qsizetype i = 0; i < links.size(); ++i) {
        ++index->identities[keysGiven ? keys.at(i) : Library::identity(links.at(i).url)];
        ++index->ids[links.at(i).id];
    }
    return index;
}
} // namespace

const Library::IdentityIndex& Library::knownIdentities()
{
    if (!m_index)
        m_index = indexOf<IdentityIndex>(m_links);
    return *m_index;
}

Library::PreparedIndex Library::prepareIndex(const QList<SavedLink>& links, const QStringList& keys)
{
    PreparedIndex prepared;
    prepared.m_links = links;
    prepared.m_index = indexOf<IdentityIndex>(links, keys);
    return prepared;
}

bool Library::adoptIndex(PreparedIndex& prepared)
{
    // While the prepared index holds its share, a change of the links detaches them from it.
    if (m_index || !prepared.m_index || m_links.size() != prepared.m_links.size()
        || m_links.constData() != prepared.m_links.constData())
        return false;
    // The index is taken only when this library has none and still holds the very list it was
    // built for.
    m_index = std::move(prepared.m_index);
    prepared.m_links = QList<SavedLink>(); // this library holds the list too: only a share goes
    return true;
}

Library::IdentityIndex& Library::identityIndex()
{
    knownIdentities();
    // Before a change, an index that is also held elsewhere, such as by a PreparedIndex, is
    // copied, so the other holder keeps its counts.
    if (m_index.use_count() > 1) {
        m_index = std::make_shared<IdentityIndex>(*m_index); // another copy shares it
    }
    return *m_index;
}

int Library::insert(const QList<SavedLink>& batch)
{
    QList<SavedLink> accepted;
    IdentityIndex* index = nullptr;
    for (const SavedLink& link : batch) {
        const std::optional<WebAddress> address = validatedURL(link.url);
        if (!address)
            continue;
        const QString absolute = address->text();
        const QString key = identity(absolute);
        // The index is fetched only once a valid address turns up, so a batch of invalid links
        // never builds it.
        if (!index)
            index = &identityIndex();
        if (index->identities.contains(key))
            continue;
        // The key goes in at once, so a second link of the same batch with that identity is
        // skipped as well.
        index->identities.insert(key, 1);

        SavedLink copy = link;
        // A clashing id gets a fresh one rather than the link being refused.
        if (index->ids.contains(copy.id))
            copy.id = QUuid::createUuid();
        index->ids.insert(copy.id, 1);
        copy.url = absolute;
        if (TextRules::isBlank(copy.title)) {
            QString host = address->host().value_or(QString());
            host.remove(QStringLiteral("www."), Qt::CaseSensitive);
            copy.title = host.isEmpty() ? absolute : host;
        }
        if (!collections.contains(copy.collection))
            collections.append(copy.collection);
        accepted.append(std::move(copy));
    }
    if (accepted.isEmpty())
        return 0;
    // The index already holds the new keys.
    const int count = int(accepted.size());
    m_roomAtFront.putAtFront(m_links, std::move(accepted));
    return count;
}

bool Library::saveAnnotated(const SavedLink& link)
{
    const std::optional<WebAddress> address = validatedURL(link.url);
    if (!address)
        return false;
    // Look the link up by the key it would be stored under, so that an address with
    // surrounding blanks still finds its stored link.
    const QString key = identity(address->text());
    // Only the first stored link with this identity is updated, and its address and id stay as
    // they were.
    if (knownIdentities().identities.contains(key)) {
        for (SavedLink& stored : m_links) {
            // The key differs from its text at most by letter case and one dropped "/": a
            // text of another length cannot have it, and needs no parsing.
            const qsizetype length = stored.url.size();
            if ((length != key.size() && length != key.size() + 1) || identity(stored.url) != key)
                continue;
            if (link.iconURL)
                stored.iconURL = link.iconURL;
            stored.title = link.title;
            stored.note = link.note;
            stored.tags = SavedLink::normalizedTags(link.tags);
            return true;
        }
    }
    SavedLink copy = link;
    copy.tags = SavedLink::normalizedTags(link.tags);
    // False also when insert turns the link away.
    return insert({copy}) == 1;
}

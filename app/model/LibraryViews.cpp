#include "LibraryViews.h"

#include "WorkerDisposal.h"

#include "library/EarlierLinks.h"

#include "search/LinkSearch.h"
#include "search/NameOrder.h"
#include "search/TextRules.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <latch>
#include <vector>

namespace {
const QString kAllLinks = QStringLiteral("All links");
const QString kFavorites = QStringLiteral("Favorites");
const QString kArchive = QStringLiteral("Archive");

// Which links a scope keeps; `collection` names one by the filter text.
enum class Scope { everything, active, favorites, archive, collection };

Scope scopeNamed(const QString& filter)
{
    return filter == kAllLinks    ? Scope::active
           : filter == kFavorites ? Scope::favorites
           : filter == kArchive   ? Scope::archive
                                  : Scope::collection;
}

// Runs work(begin, end) over [0, count) in blocks, on the calling thread and on the threads of
// the global pool that are free; returns once every block is done. A pool thread that starts
// after the caller took the last block does nothing.
template <typename Work>
void inBlocks(qsizetype count, qsizetype blockSize, const Work& work)
{
    const qsizetype blocks = (count + blockSize - 1) / blockSize;
    if (blocks <= 1) {
        work(qsizetype(0), count);
        return;
    }
    struct Shared {
        explicit Shared(qsizetype blocks) : finished(blocks) {}
        std::atomic<qsizetype> next{0};
        std::latch finished;
    };
    auto shared = std::make_shared<Shared>(blocks);
    const auto run = [shared, blocks, count, blockSize, &work] {
        for (qsizetype b; (b = shared->next.fetch_add(1)) < blocks;) {
            work(b * blockSize, std::min(count, (b + 1) * blockSize));
            shared->finished.count_down();
        }
    };
    QThreadPool* pool = QThreadPool::globalInstance();
    const qsizetype helpers = std::min<qsizetype>(pool->maxThreadCount(), blocks - 1);
    for (qsizetype i = 0; i < helpers; ++i) {
        pool->start([shared, blocks, run] {
            // Only a block taken before the caller finished touches the work.
            if (shared->next.load() < blocks)
                run();
        });
    }
    run();
    shared->finished.wait();
}

bool inScope(const SavedLink& link, Scope scope, const QString& filter)
{
    switch (scope) {
    case Scope::everything: return true;
    case Scope::active: return !link.isArchived;
    case Scope::favorites: return link.isFavorite && !link.isArchived;
    case Scope::archive: return link.isArchived;
    case Scope::collection: return link.collection == filter && !link.isArchived;
    }
    return false;
}
} // namespace

bool LibraryListState::isSearchingEverywhere() const
{
    return searchEverywhere && !TextRules::isBlank(query);
}

// Per-link facts that the refinements compare, folded once.
struct LibraryViews::Facts {
    // The texts a link's facts came from, kept to tell an unchanged link by its shared data.
    struct Source {
        QUuid id;
        QString url;
        QStringList tags;
        QString note;

        bool isSameAs(const SavedLink& link) const
        {
            return id == link.id && EarlierLinks::sameData(url, link.url)
                   && EarlierLinks::sameData(tags, link.tags)
                   && EarlierLinks::sameData(note, link.note);
        }
    };

    QList<Source> sources;
    QList<QString> domains; // per link: SavedLink::domain
    QList<QString> foldedDomains;
    QList<QList<int>> tagKeys;  // per link: the key of each normalised tag, in tag order
    QList<QList<int>> tagForms; // per link: the written form of each normalised tag
    QList<bool> hasNote;
    // The numbers only grow: a later library's facts keep them, so reused links stay valid.
    QStringList keys;  // folded tag keys, by key number
    QStringList forms; // written tag forms, by form number
    QHash<QString, int> keyOfFolded;
    QHash<QString, std::pair<int, int>> keyAndFormOfTag; // written form → (key, form)

    // The facts of one link.
    struct Row {
        Source source;
        QString domain;
        QString foldedDomain;
        QList<int> tagKeys;
        QList<int> tagForms;
        bool hasNote = false;
    };
    // The facts of the link, its tags' keys and forms numbered here. `foldedOfDomain`, when
    // given, folds each site name once and shares the names.
    Row rowOf(const SavedLink& link, QHash<QString, QString>* foldedOfDomain = nullptr);
    void append(Row row);
    // Follows a change made where the links lie, as LibraryChange::applyTo makes it.
    void follow(const LibraryChange& change);
};

LibraryViews::Facts::Row LibraryViews::Facts::rowOf(const SavedLink& link,
                                                    QHash<QString, QString>* foldedOfDomain)
{
    Row row;
    row.source = Source{link.id, link.url, link.tags, link.note};
    row.domain = link.domain();
    if (foldedOfDomain) {
        auto folded = foldedOfDomain->constFind(row.domain);
        if (folded == foldedOfDomain->cend())
            folded = foldedOfDomain->insert(row.domain, LinkSearch::folded(row.domain));
        row.domain = folded.key();
        row.foldedDomain = folded.value();
    } else {
        row.foldedDomain = LinkSearch::folded(row.domain);
    }
    for (const QString& tag : SavedLink::normalizedTags(link.tags)) {
        auto known = keyAndFormOfTag.constFind(tag);
        if (known == keyAndFormOfTag.cend()) {
            const QString key = LinkSearch::folded(tag);
            auto keyNumber = keyOfFolded.constFind(key);
            if (keyNumber == keyOfFolded.cend()) {
                keyNumber = keyOfFolded.insert(key, int(keys.size()));
                keys.append(key);
            }
            const int form = int(forms.size());
            forms.append(tag);
            known = keyAndFormOfTag.insert(tag, {keyNumber.value(), form});
        }
        row.tagKeys.append(known->first);
        row.tagForms.append(known->second);
    }
    row.hasNote = !TextRules::isBlank(link.note);
    return row;
}

void LibraryViews::Facts::append(Row row)
{
    sources.append(std::move(row.source));
    domains.append(std::move(row.domain));
    foldedDomains.append(std::move(row.foldedDomain));
    tagKeys.append(std::move(row.tagKeys));
    tagForms.append(std::move(row.tagForms));
    hasNote.append(row.hasNote);
}

void LibraryViews::Facts::follow(const LibraryChange& change)
{
    if (!change.removed.isEmpty()) {
        const auto drop = [&change](auto& list) {
            if (change.removed.size() == 1) {
                list.removeAt(change.removed.front());
                return;
            }
            qsizetype next = 0;
            qsizetype index = 0;
            list.removeIf([&](const auto&) {
                const bool dropped = next < change.removed.size() && change.removed[next] == index;
                next += dropped;
                ++index;
                return dropped;
            });
        };
        drop(sources);
        drop(domains);
        drop(foldedDomains);
        drop(tagKeys);
        drop(tagForms);
        drop(hasNote);
    }
    for (qsizetype i = change.insertedAtFront.size() - 1; i >= 0; --i) {
        Row row = rowOf(change.insertedAtFront.at(i));
        sources.prepend(std::move(row.source));
        domains.prepend(std::move(row.domain));
        foldedDomains.prepend(std::move(row.foldedDomain));
        tagKeys.prepend(std::move(row.tagKeys));
        tagForms.prepend(std::move(row.tagForms));
        hasNote.prepend(row.hasNote);
    }
    for (const auto& [position, link] : change.replaced) {
        Row row = rowOf(link);
        sources[position] = std::move(row.source);
        domains[position] = std::move(row.domain);
        foldedDomains[position] = std::move(row.foldedDomain);
        tagKeys[position] = std::move(row.tagKeys);
        tagForms[position] = std::move(row.tagForms);
        hasNote[position] = row.hasNote;
    }
}

LibraryViews::LibraryViews() = default;
LibraryViews::~LibraryViews() = default;

void LibraryViews::reset(const Library& library, bool keepsStoredAddresses)
{
    // What was derived from the previous library is large for a large library.
    struct Discarded {
        std::shared_ptr<Facts> facts;
        std::shared_ptr<LinkSearchIndex> search;
        std::optional<std::pair<LibraryListState, QList<SavedLink>>> lastVisible;
        std::optional<std::pair<LibraryListState, QList<qsizetype>>> lastPositions;
        std::optional<std::pair<LibraryListState, QList<qsizetype>>> lastBestMatches;
        std::optional<std::pair<LinkSearch::PreparedQuery, QList<qsizetype>>> lastMatches;
        QHash<QString, QList<SavedLink>> scopeLinks;
        std::optional<QSet<QUuid>> activeIDs;
        std::optional<QSet<QUuid>> archivedIDs;
        std::optional<Identities> firstOfIdentity;
    };
    // Pieces still being worked out for the previous library are taken as they come: the next
    // ones follow them.
    if (m_factsBuild.isValid())
        facts();
    if (m_searchBuild.isValid())
        search();
    if (m_identityBuild.isValid())
        firstWithIdentity(QString());
    auto discarded = std::make_unique<Discarded>();
    if (m_facts)
        discarded->facts = std::exchange(m_previousFacts, std::move(m_facts));
    if (m_search) {
        discarded->search = std::exchange(m_previousSearch, std::move(m_search));
    }
    // The tag suggestions of this library will follow the last ones learnt.
    if (m_autoTagging) {
        m_previousAutoTagging = std::exchange(m_autoTagging, nullptr);
        m_previousAutoTaggingBuild = {};
        m_previousAutoTaggingGeneration = m_generation;
    } else if (m_autoTaggingBuild.isValid()) {
        m_previousAutoTaggingBuild = std::exchange(m_autoTaggingBuild, {});
        m_previousAutoTaggingGeneration = m_generation;
    }
    ++m_generation;
    m_autoTaggingChange.reset();
    discarded->lastVisible = std::exchange(m_lastVisible, std::nullopt);
    discarded->lastPositions = std::exchange(m_lastPositions, std::nullopt);
    discarded->lastBestMatches = std::exchange(m_lastBestMatches, std::nullopt);
    discarded->lastMatches = std::exchange(m_lastMatches, std::nullopt);
    discarded->scopeLinks = std::exchange(m_scopeLinks, {});
    discarded->activeIDs = std::exchange(m_activeIDs, std::nullopt);
    discarded->archivedIDs = std::exchange(m_archivedIDs, std::nullopt);

    const QList<SavedLink>& links = library.links();
    if (m_firstOfIdentity && keepsStoredAddresses && links.size() >= m_sourceSize) {
        // The first link of every stored key is unchanged; the new links bring only keys that
        // were not stored.
        for (qsizetype i = links.size() - m_sourceSize - 1; i >= 0; --i) {
            const QString key = Library::identity(links.at(i).url);
            if (m_firstOfIdentity->first.contains(key))
                m_firstOfIdentity->shared.insert(key);
            m_firstOfIdentity->first.insert(key, links.at(i).id);
        }
    } else {
        discarded->firstOfIdentity = std::exchange(m_firstOfIdentity, std::nullopt);
    }
    m_source = &links;
    m_sourceSize = links.size();
    disposeOnWorker(std::move(discarded));

    m_allTags.reset();
    m_allTagsFolded.clear();
    m_domains.reset();
    m_scopeSummaries.clear();
}

void LibraryViews::follow(const Library& library, const LibraryChange& change, bool keepsStoredAddresses)
{
    if (m_factsBuild.isValid())
        facts();
    if (m_identityBuild.isValid())
        firstWithIdentity(QString());
    std::shared_ptr<Facts> kept;
    if (m_facts && !change.whole)
        kept = std::exchange(m_facts, nullptr);
    // Links taken out take their keys with them, unless another link has the same key (its
    // first link is then looked for again).
    std::optional<Identities> identities;
    if (kept && m_firstOfIdentity && !change.removed.isEmpty() && change.insertedAtFront.isEmpty()
        && change.replaced.isEmpty()) {
        identities = std::exchange(m_firstOfIdentity, std::nullopt);
        for (qsizetype position : change.removed) {
            const QString key = Library::identity(kept->sources.at(position).url);
            if (identities->shared.contains(key)) {
                disposeOnWorker(std::exchange(identities, std::nullopt));
                break;
            }
            identities->first.remove(key);
        }
    }
    reset(library, keepsStoredAddresses);
    if (identities)
        m_firstOfIdentity = std::move(identities);
    if (!change.whole && (m_previousAutoTagging || m_previousAutoTaggingBuild.isValid())
        && m_previousAutoTaggingGeneration + 1 == m_generation)
        m_autoTaggingChange = change;
    if (!kept)
        return;
    kept->follow(change);
    m_facts = std::move(kept);
    if (m_previousFacts)
        disposeOnWorker(std::move(m_previousFacts));
}

void LibraryViews::prepare(bool autoTagging)
{
    facts();
    search();
    allTagSummaries();
    domainOptions();
    activeIDs();
    firstWithIdentity(QString());
    if (autoTagging)
        this->autoTagging();
}

const LinkSearchIndex& LibraryViews::search()
{
    if (!m_search) {
        if (m_searchBuild.isValid()) {
            m_search = std::exchange(m_searchBuild, {}).result();
        } else if (m_previousSearch) {
            m_search = std::make_shared<LinkSearchIndex>(m_previousSearch->updated(links()));
            disposeOnWorker(std::move(m_previousSearch));
        } else {
            m_search = std::make_shared<LinkSearchIndex>(links());
        }
    }
    return *m_search;
}

void LibraryViews::prepareInBackground(bool autoTagging)
{
    // Each piece on a worker, from its own share of the list (a change of the library while
    // they run then copies the list rather than change it under them); the first read of a
    // piece waits for it.
    if (!m_facts && !m_factsBuild.isValid()) {
        m_factsBuild = QtConcurrent::run([links = links(), previous = std::exchange(m_previousFacts, nullptr)] {
            return computeFacts(links, previous);
        });
    }
    if (!m_search && !m_searchBuild.isValid()) {
        m_searchBuild = QtConcurrent::run([links = links(), previous = std::exchange(m_previousSearch, nullptr)] {
            return std::make_shared<LinkSearchIndex>(
                previous ? previous->updated(links)
                         : LinkSearchIndex::built(links, QThreadPool::globalInstance()));
        });
    }
    if (!m_firstOfIdentity && !m_identityBuild.isValid())
        m_identityBuild = QtConcurrent::run([links = links()] { return firstOfIdentity(links); });
    if (autoTagging)
        prepareAutoTagging();
}

void LibraryViews::waitForBackgroundWork()
{
    facts();
    search();
    firstWithIdentity(QString());
    if (m_autoTaggingBuild.isValid())
        autoTagging();
}

bool LibraryViews::isInScope(const SavedLink& link, const QString& filter)
{
    return inScope(link, scopeNamed(filter), filter);
}

const LibraryViews::Facts& LibraryViews::facts()
{
    if (!m_facts) {
        if (m_factsBuild.isValid())
            m_facts = std::exchange(m_factsBuild, {}).result();
        else
            m_facts = computeFacts(links(), std::exchange(m_previousFacts, nullptr));
    }
    return *m_facts;
}

std::shared_ptr<LibraryViews::Facts> LibraryViews::computeFacts(const QList<SavedLink>& links,
                                                                std::shared_ptr<Facts> previous)
{
    auto facts = std::make_shared<Facts>();
    if (previous) {
        facts->keys = std::move(previous->keys);
        facts->forms = std::move(previous->forms);
        facts->keyOfFolded = std::move(previous->keyOfFolded);
        facts->keyAndFormOfTag = std::move(previous->keyAndFormOfTag);
    }
    const qsizetype count = links.size();
    facts->sources.reserve(count);
    facts->domains.reserve(count);
    facts->foldedDomains.reserve(count);
    facts->tagKeys.reserve(count);
    facts->tagForms.reserve(count);
    facts->hasNote.reserve(count);
    EarlierLinks earlier(previous ? previous->sources.size() : 0, count,
                         [&previous](qsizetype k) { return previous->sources[k].id; });
    QHash<QString, QString> foldedOfDomain; // site name → its folded form; the names are shared
    for (const SavedLink& link : links) {
        const qsizetype old = previous ? earlier.positionOf(facts->sources.size(), link.id) : -1;
        if (old >= 0 && previous->sources[old].isSameAs(link)) {
            facts->sources.append(previous->sources[old]);
            facts->domains.append(previous->domains[old]);
            facts->foldedDomains.append(previous->foldedDomains[old]);
            facts->tagKeys.append(previous->tagKeys[old]);
            facts->tagForms.append(previous->tagForms[old]);
            facts->hasNote.append(previous->hasNote[old]);
            continue;
        }
        facts->append(facts->rowOf(link, &foldedOfDomain));
    }
    if (previous)
        disposeOnWorker(std::move(previous));
    return facts;
}

QList<SavedLink> LibraryViews::visibleLinks(const LibraryListState& state)
{
    if (m_lastVisible && m_lastVisible->first == state)
        return m_lastVisible->second;
    const bool unrefined = TextRules::isBlank(state.query) && !state.selectedDomain
                           && !state.selectedTag && !state.notesOnly;
    auto cached = unrefined ? m_scopeLinks.constFind(state.filter) : m_scopeLinks.cend();
    if (cached != m_scopeLinks.cend()) {
        m_lastVisible.emplace(state, cached.value());
        return cached.value();
    }
    QList<SavedLink> visible;
    const QList<qsizetype> positions = visiblePositions(state);
    visible.reserve(positions.size());
    for (qsizetype position : positions)
        visible.append(links().at(position));
    // The whole scope, as the list shows it most of the time, is kept per scope.
    if (unrefined)
        m_scopeLinks.insert(state.filter, visible);
    m_lastVisible.emplace(state, visible);
    return visible;
}

QList<qsizetype> LibraryViews::queryMatches(const LinkSearch::PreparedQuery& query)
{
    const LinkSearchIndex& index = search();
    // Typing on from the last query can only drop links from its matches: only those are
    // looked at again.
    QList<qsizetype> matches = m_lastMatches && query.narrows(m_lastMatches->first)
                                   ? index.matchingAmong(query, m_lastMatches->second)
                                   : index.matching(query);
    m_lastMatches.emplace(query, matches);
    return matches;
}

QList<qsizetype> LibraryViews::visiblePositions(const LibraryListState& state)
{
    if (m_lastPositions && m_lastPositions->first == state)
        return m_lastPositions->second;
    const Facts& f = facts();
    const bool everywhere = state.isSearchingEverywhere();
    const std::optional<QString> domain =
        state.selectedDomain ? std::optional(LinkSearch::folded(*state.selectedDomain)) : std::nullopt;
    // A tag refinement keeps links carrying a tag whose folded form equals the folded tag: that
    // is the key of the tag, when any link carries it at all.
    std::optional<int> tagKey;
    bool tagUnknown = false;
    if (state.selectedTag) {
        const auto key = f.keyOfFolded.constFind(LinkSearch::folded(*state.selectedTag));
        if (key == f.keyOfFolded.cend())
            tagUnknown = true;
        else
            tagKey = key.value();
    }
    const Scope scope = everywhere ? Scope::everything : scopeNamed(state.filter);

    const QList<SavedLink>& all = links();
    const auto keep = [&](qsizetype i) {
        if (!inScope(all.at(i), scope, state.filter))
            return false;
        if (domain && f.foldedDomains.at(i) != *domain)
            return false;
        if (state.notesOnly && !f.hasNote.at(i))
            return false;
        if (tagKey && !f.tagKeys.at(i).contains(*tagKey))
            return false;
        return true;
    };
    QList<qsizetype> positions;
    const LinkSearch::PreparedQuery query(state.query);
    if (tagUnknown) {
        // No link carries the tag.
    } else if (query.isBlank()) {
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (keep(i))
                positions.append(i);
        }
    } else if (scope == Scope::everything && !domain && !state.notesOnly && !tagKey) {
        positions = queryMatches(query); // every match is kept
    } else {
        const QList<qsizetype> matches = queryMatches(query);
        positions.reserve(matches.size());
        for (qsizetype i : matches) {
            if (keep(i))
                positions.append(i);
        }
    }
    m_lastPositions.emplace(state, positions);
    return positions;
}

QList<qsizetype> LibraryViews::bestMatchPositions(const LibraryListState& state)
{
    if (m_lastBestMatches && m_lastBestMatches->first == state)
        return m_lastBestMatches->second;
    const QList<qsizetype> positions = visiblePositions(state);
    const LinkSearch::PreparedQuery query(state.query);
    const LinkSearchIndex* index = query.isBlank() ? nullptr : &search();
    // Each link is scored once, many in blocks side by side; the order then compares numbers
    // only.
    std::vector<Ranked> ranked(size_t(positions.size()));
    const QList<SavedLink>& all = links();
    inBlocks(positions.size(), 4096, [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            const qsizetype position = positions[i];
            const int relevance = index ? index->score(position, query, false).value_or(0) : 0;
            ranked[size_t(i)] = Ranked{relevance, all.at(position).createdAt, position};
        }
    });
    rank(ranked);
    QList<qsizetype> ordered;
    ordered.reserve(qsizetype(ranked.size()));
    for (const Ranked& r : ranked)
        ordered.append(r.position);
    m_lastBestMatches.emplace(state, ordered);
    return ordered;
}

bool LibraryViews::Ranked::before(const Ranked& a, const Ranked& b)
{
    if (a.relevance != b.relevance)
        return a.relevance > b.relevance;
    return a.createdAt > b.createdAt;
}

void LibraryViews::rankBySorting(std::vector<Ranked>& ranked)
{
    std::stable_sort(ranked.begin(), ranked.end(), &Ranked::before);
}

void LibraryViews::rank(std::vector<Ranked>& ranked)
{
    // The relevances are small numbers: the links go into one run per relevance, highest first,
    // keeping their order; then each run is put in date order, which for a library kept newest
    // first (as saving keeps it) it is already in. A date that is not a number orders nothing
    // for certain, and is left to the sort.
    int highest = 0;
    for (const Ranked& r : ranked) {
        if (r.relevance < 0 || std::isnan(r.createdAt)) {
            rankBySorting(ranked);
            return;
        }
        highest = std::max(highest, r.relevance);
    }
    if (highest > 1 << 20) {
        rankBySorting(ranked);
        return;
    }
    std::vector<qsizetype> starts(size_t(highest) + 2, 0);
    for (const Ranked& r : ranked)
        ++starts[size_t(highest - r.relevance) + 1];
    for (size_t k = 1; k < starts.size(); ++k)
        starts[k] += starts[k - 1];
    std::vector<Ranked> runs(ranked.size());
    std::vector<qsizetype> next(starts.begin(), starts.end() - 1);
    for (const Ranked& r : ranked)
        runs[size_t(next[size_t(highest - r.relevance)]++)] = r;
    for (size_t k = 0; k + 1 < starts.size(); ++k) {
        const auto begin = runs.begin() + starts[k];
        const auto end = runs.begin() + starts[k + 1];
        if (!std::is_sorted(begin, end, &Ranked::before))
            std::stable_sort(begin, end, &Ranked::before);
    }
    ranked = std::move(runs);
}

QList<TagSummary> LibraryViews::summarize(const std::function<bool(qsizetype)>& includes)
{
    const Facts& f = facts();
    // The rows in the order their keys are first met, named by the first form met.
    QList<int> rowOfKey(f.keys.size(), -1);
    QList<TagSummary> rows;
    for (qsizetype i = 0; i < links().size(); ++i) {
        if (!includes(i))
            continue;
        const QList<int>& keys = f.tagKeys.at(i);
        for (qsizetype t = 0; t < keys.size(); ++t) {
            int& row = rowOfKey[keys.at(t)];
            if (row < 0) {
                row = int(rows.size());
                rows.append(TagSummary{f.forms.at(f.tagForms.at(i).at(t)), 0});
            }
            ++rows[row].count;
        }
    }
    return TagSummary::sorted(std::move(rows), TagSummarySortOrder::alphabetical);
}

QList<TagSummary> LibraryViews::tagSummaries(const LibraryListState& state)
{
    if (state.isSearchingEverywhere())
        return allTagSummaries();
    const QString scopeKey = state.filter;
    const auto cached = m_scopeSummaries.constFind(scopeKey);
    if (cached != m_scopeSummaries.cend())
        return cached.value();
    const QString filter = state.filter;
    QList<TagSummary> rows =
        summarize([&](qsizetype i) { return isInScope(links().at(i), filter); });
    m_scopeSummaries.insert(scopeKey, rows);
    return rows;
}

const QList<TagSummary>& LibraryViews::allTagSummaries()
{
    if (!m_allTags) {
        m_allTags = summarize([](qsizetype) { return true; });
        m_allTagsFolded.clear();
        for (const TagSummary& row : std::as_const(*m_allTags))
            m_allTagsFolded.append(LinkSearch::folded(row.name));
    }
    return *m_allTags;
}

QList<TagSummary> LibraryViews::tagsContaining(const QString& foldedNeedle, int limit)
{
    const QList<TagSummary>& rows = allTagSummaries();
    QList<TagSummary> kept;
    for (qsizetype i = 0; i < rows.size() && kept.size() < limit; ++i) {
        if (m_allTagsFolded.at(i).contains(foldedNeedle))
            kept.append(rows.at(i));
    }
    return kept;
}

const QStringList& LibraryViews::domainOptions()
{
    if (!m_domains) {
        QSet<QString> seen;
        QStringList domains;
        for (const QString& domain : facts().domains) {
            if (domain.isEmpty() || seen.contains(domain))
                continue;
            seen.insert(domain);
            domains.append(domain);
        }
        std::stable_sort(domains.begin(), domains.end(), NameOrder::lessThan);
        m_domains = std::move(domains);
    }
    return *m_domains;
}

const QSet<QUuid>& LibraryViews::activeIDs()
{
    if (!m_activeIDs) {
        QSet<QUuid> active;
        QSet<QUuid> archived;
        for (const SavedLink& link : links())
            (link.isArchived ? archived : active).insert(link.id);
        m_activeIDs = std::move(active);
        m_archivedIDs = std::move(archived);
    }
    return *m_activeIDs;
}

const QSet<QUuid>& LibraryViews::archivedIDs()
{
    activeIDs();
    return *m_archivedIDs;
}

LibraryViews::Identities LibraryViews::firstOfIdentity(const QList<SavedLink>& links)
{
    Identities identities;
    identities.first.reserve(links.size());
    for (const SavedLink& link : links) {
        const QString key = Library::identity(link.url);
        if (!identities.first.contains(key))
            identities.first.insert(key, link.id);
        else
            identities.shared.insert(key);
    }
    return identities;
}

std::optional<qsizetype> LibraryViews::firstWithIdentity(const QString& key)
{
    if (!m_firstOfIdentity) {
        if (m_identityBuild.isValid())
            m_firstOfIdentity = std::exchange(m_identityBuild, {}).result();
        else
            m_firstOfIdentity = firstOfIdentity(links());
    }
    const auto found = m_firstOfIdentity->first.constFind(key);
    if (found == m_firstOfIdentity->first.cend())
        return std::nullopt;
    for (qsizetype i = 0; i < links().size(); ++i) {
        if (links().at(i).id == found.value())
            return i;
    }
    return std::nullopt;
}

void LibraryViews::prepareAutoTagging()
{
    if (m_autoTagging || m_autoTaggingBuild.isValid())
        return;
    // On a worker: the last index follows the library to this one, learning only the links
    // that changed (or, the first time, the index is learnt from every link). The worker lets
    // go of its share of the list before it answers, so the library's next change does not
    // find its list shared.
    // After a change made where the links lie, the worker is handed that change alone.
    std::optional<LibraryChange> change = std::exchange(m_autoTaggingChange, std::nullopt);
    m_autoTaggingBuild = QtConcurrent::run(
        [links = change ? QList<SavedLink>() : links(), change = std::move(change),
         previous = std::exchange(m_previousAutoTagging, nullptr),
         previousBuild = std::exchange(m_previousAutoTaggingBuild, {})]() mutable {
            if (previousBuild.isValid())
                previous = previousBuild.result(); // started before this one: it runs first
            previousBuild = {};
            // Nothing reads the last index any more: it is this worker's to change.
            std::shared_ptr<LinkAutoTagging::Index> index;
            if (previous) {
                index = std::const_pointer_cast<LinkAutoTagging::Index>(std::move(previous));
                if (change)
                    index->follow(*change);
                else
                    index->follow(links);
            } else {
                index = std::make_shared<LinkAutoTagging::Index>(links);
            }
            links = QList<SavedLink>();
            return std::shared_ptr<const LinkAutoTagging::Index>(std::move(index));
        });
}

const LinkAutoTagging::Index& LibraryViews::autoTagging()
{
    if (!m_autoTagging) {
        prepareAutoTagging();
        m_autoTagging = m_autoTaggingBuild.result();
        m_autoTaggingBuild = {};
    }
    return *m_autoTagging;
}

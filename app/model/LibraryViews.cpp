#include "LibraryViews.h"

#include "WorkerDisposal.h"

#include "capture/WebAddress.h"
#include "common/RoomAtFront.h"
#include "library/EarlierLinks.h"

#include "search/LinkSearch.h"
#include "search/NameOrder.h"
#include "search/TextRules.h"

#include <QMutex>
#include <QPromise>
#include <QThreadPool>
#include <QVarLengthArray>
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

// Runs work(before) on a worker once `before` has finished. The answer's future is valid (and
// can be waited for) at once, while a continuation's own future is valid only once it started.
template <typename Before, typename Work>
auto runAfter(const QFuture<Before>& before, Work work)
    -> QFuture<std::invoke_result_t<Work&, const QFuture<Before>&>>
{
    using Result = std::invoke_result_t<Work&, const QFuture<Before>&>;
    auto promise = std::make_shared<QPromise<Result>>();
    promise->start();
    QFuture<Result> answer = promise->future();
    QFuture<Before>(before).then(QtFuture::Launch::Async,
                                 [promise, work = std::move(work)](QFuture<Before> done) mutable {
                                     promise->addResult(work(done));
                                     promise->finish();
                                 });
    return answer;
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

namespace {
// A quick hash of a short text (FNV-1a over its UTF-16 units).
quint32 textHash(QStringView text)
{
    quint32 hash = 2166136261u;
    for (QChar c : text)
        hash = (hash ^ c.unicode()) * 16777619u;
    return hash;
}

// Texts numbered in the order they were first added, found again by their characters without
// making a string of them (a table of numbers, found by the texts' hash).
class NumberedTexts {
public:
    // The number of the text, or -1.
    int find(QStringView text) const
    {
        if (m_slots.empty())
            return -1;
        const size_t mask = m_slots.size() - 1;
        for (size_t i = textHash(text) & mask;; i = (i + 1) & mask) {
            const int number = m_slots[i] - 1;
            if (number < 0 || m_texts.at(number) == text)
                return number;
        }
    }
    // The number of the text, numbering it when it is new (`added` then tells so).
    int add(const QString& text, bool* added = nullptr)
    {
        const int known = find(text);
        if (added)
            *added = known < 0;
        if (known >= 0)
            return known;
        if ((m_texts.size() + 1) * 2 > qsizetype(m_slots.size()))
            grow();
        const int number = int(m_texts.size());
        m_texts.append(text);
        m_slots[emptySlot(textHash(text))] = number + 1;
        return number;
    }
    const QString& at(qsizetype number) const { return m_texts.at(number); }
    qsizetype size() const { return m_texts.size(); }

private:
    size_t emptySlot(quint32 hash) const
    {
        const size_t mask = m_slots.size() - 1;
        size_t i = hash & mask;
        while (m_slots[i])
            i = (i + 1) & mask;
        return i;
    }
    void grow()
    {
        m_slots.assign(std::max<size_t>(16, m_slots.size() * 2), 0);
        for (qsizetype n = 0; n < m_texts.size(); ++n)
            m_slots[emptySlot(textHash(m_texts.at(n)))] = int(n + 1);
    }

    QStringList m_texts;
    std::vector<int> m_slots; // number + 1 of the text in the slot; 0 when empty
};
} // namespace

// Per-link facts that the refinements compare, folded once: the number of the link's site name,
// the numbers of the written forms of its normalised tags (a range of one pool), and whether it
// has a note. The names are numbered once and shared by every link; the numbers only grow, so a
// later library's facts keep them and find most names numbered already.
struct LibraryViews::Facts {
    struct Row {
        qint32 domain = 0;
        quint32 tagStart = 0; // in tagForms
        quint32 tagCount : 31 = 0;
        quint32 hasNote : 1 = 0;
    };
    QList<Row> rows;        // per link, in library order
    // Per link, its address: shared with the link, it tells the next facts an unchanged address
    // by its data alone (EarlierLinks::sameData), and so a site name that needs no working out.
    QList<QString> urls;
    // The room before the first row and address, for the links saved next (as the library's).
    RoomAtFront roomForRows;
    RoomAtFront roomForUrls;
    QList<qint32> tagForms; // the form numbers of the rows' tags, in tag order
    // Entries of tagForms no row points to any more (rows replaced or taken out).
    qsizetype unusedTagForms = 0;

    NumberedTexts domains;     // site names (SavedLink::domain)
    QStringList foldedDomains; // by domain number
    NumberedTexts forms;       // written forms of normalised tags
    QList<qint32> keyOfForm;   // by form number: the number of its folded form in `keys`
    QList<qint32> spellingOfForm; // by form number: the number of its SavedLink::tagKey
    NumberedTexts keys;           // folded tags, which the tag refinement and summaries compare
    NumberedTexts spellings;      // SavedLink::tagKey of the forms

    // Takes the numbered names of earlier facts.
    void takeNamesFrom(Facts& earlier);
    // The facts of one link, its tags' forms put at the end of the pool.
    Row rowOf(const SavedLink& link);
    // The link's facts when its address is that of the earlier facts' row (numbered alike).
    Row rowOf(const SavedLink& link, const Facts& earlier, const Row& row);
    // Puts the forms of the link's normalised tags at the end of the pool.
    void appendTags(const QStringList& tags);
    int domainOf(const SavedLink& link);
    int addDomain(const QString& name);
    int formOf(const QString& normalTag);
    // Follows a change made where the links lie, as LibraryChange::applyTo makes it.
    void follow(const LibraryChange& change);
    // Drops the pool entries no row points to.
    void compactTagForms();

    const qint32* tagsBegin(const Row& row) const { return tagForms.constData() + row.tagStart; }
    const qint32* tagsEnd(const Row& row) const { return tagsBegin(row) + row.tagCount; }
};

void LibraryViews::Facts::takeNamesFrom(Facts& earlier)
{
    domains = std::move(earlier.domains);
    foldedDomains = std::move(earlier.foldedDomains);
    forms = std::move(earlier.forms);
    keyOfForm = std::move(earlier.keyOfForm);
    spellingOfForm = std::move(earlier.spellingOfForm);
    keys = std::move(earlier.keys);
    spellings = std::move(earlier.spellings);
}

int LibraryViews::Facts::domainOf(const SavedLink& link)
{
    // A plain address's name is its host without any "www." (as SavedLink::domain makes it),
    // looked up without making a string of it.
    if (const std::optional<WebAddress::Plain> plain = WebAddress::plain(link.url)) {
        const QStringView host = plain->host;
        QVarLengthArray<QChar, 128> name;
        for (qsizetype i = 0; i < host.size();) {
            if (host.at(i) == u'w' && host.sliced(i).startsWith(u"www.")) {
                i += 4;
            } else {
                name.append(host.at(i));
                ++i;
            }
        }
        const QStringView view(name.constData(), name.size());
        const int known = domains.find(view);
        if (known >= 0)
            return known;
        return addDomain(view.toString());
    }
    const QString name = link.domain();
    const int known = domains.find(name);
    return known >= 0 ? known : addDomain(name);
}

int LibraryViews::Facts::addDomain(const QString& name)
{
    foldedDomains.append(LinkSearch::folded(name));
    return domains.add(name);
}

int LibraryViews::Facts::formOf(const QString& normalTag)
{
    bool added = false;
    const int form = forms.add(normalTag, &added);
    if (added) {
        keyOfForm.append(keys.add(LinkSearch::folded(normalTag)));
        spellingOfForm.append(spellings.add(SavedLink::tagKey(normalTag)));
    }
    return form;
}

LibraryViews::Facts::Row LibraryViews::Facts::rowOf(const SavedLink& link)
{
    Row row;
    row.domain = domainOf(link);
    row.tagStart = quint32(tagForms.size());
    appendTags(link.tags);
    row.tagCount = quint32(tagForms.size() - row.tagStart);
    row.hasNote = !TextRules::isBlank(link.note);
    return row;
}

LibraryViews::Facts::Row LibraryViews::Facts::rowOf(const SavedLink& link, const Facts& earlier,
                                                    const Row& earlierRow)
{
    Row row;
    row.domain = earlierRow.domain;
    row.tagStart = quint32(tagForms.size());
    // Tags written as the earlier row's forms are those forms (normalising gives them back).
    bool same = qsizetype(earlierRow.tagCount) == link.tags.size();
    for (qsizetype t = 0; same && t < link.tags.size(); ++t)
        same = forms.at(earlier.tagsBegin(earlierRow)[t]) == link.tags.at(t);
    if (same) {
        for (const qint32* form = earlier.tagsBegin(earlierRow); form != earlier.tagsEnd(earlierRow); ++form)
            tagForms.append(*form);
    } else {
        appendTags(link.tags);
    }
    row.tagCount = quint32(tagForms.size() - row.tagStart);
    row.hasNote = !TextRules::isBlank(link.note);
    return row;
}

void LibraryViews::Facts::appendTags(const QStringList& tags)
{
    const qsizetype start = tagForms.size();
    // Tags that are all known written forms, no two of one spelling, are normal as they stand:
    // normalising them would give them back unchanged.
    bool normal = tags.size() <= 8;
    for (qsizetype t = 0; normal && t < tags.size(); ++t) {
        const int form = forms.find(tags.at(t));
        normal = form >= 0;
        for (qsizetype u = start; normal && u < tagForms.size(); ++u)
            normal = spellingOfForm.at(tagForms.at(u)) != spellingOfForm.at(form);
        if (normal)
            tagForms.append(form);
    }
    if (!normal) {
        tagForms.resize(start);
        for (const QString& tag : SavedLink::normalizedTags(tags))
            tagForms.append(formOf(tag));
    }
}

void LibraryViews::Facts::follow(const LibraryChange& change)
{
    if (!change.removed.isEmpty()) {
        for (qsizetype position : change.removed)
            unusedTagForms += rows.at(position).tagCount;
        roomForRows.removeAt(rows, change.removed);
        roomForUrls.removeAt(urls, change.removed);
    }
    if (const qsizetype added = change.insertedAtFront.size()) {
        QList<Row> addedRows(added);
        QList<QString> addedUrls;
        addedUrls.reserve(added);
        for (qsizetype i = added - 1; i >= 0; --i) // the last first, as the pool has them
            addedRows[i] = rowOf(change.insertedAtFront.at(i));
        for (const SavedLink& link : change.insertedAtFront)
            addedUrls.append(link.url);
        roomForRows.putAtFront(rows, std::move(addedRows));
        roomForUrls.putAtFront(urls, std::move(addedUrls));
    }
    for (const auto& [position, link] : change.replaced) {
        unusedTagForms += rows.at(position).tagCount;
        rows[position] = rowOf(link);
        urls[position] = link.url;
    }
    if (unusedTagForms > 1024 && unusedTagForms * 2 > tagForms.size())
        compactTagForms();
}

void LibraryViews::Facts::compactTagForms()
{
    QList<qint32> kept;
    kept.reserve(tagForms.size() - unusedTagForms);
    for (Row& row : rows) {
        const quint32 start = quint32(kept.size());
        for (const qint32* form = tagsBegin(row); form != tagsEnd(row); ++form)
            kept.append(*form);
        row.tagStart = start;
    }
    tagForms = std::move(kept);
    unusedTagForms = 0;
}

// The first link of each duplicate key, in a table of slots found by the key's hash. A slot holds
// the hash and the link's position counted from the end of the list, which links put in at the
// front leave alone; a candidate is confirmed by working out its key again, so hashes that
// collide cost time, never a wrong answer.
class LibraryViews::Identities {
    // The key of a link of the list, worked out again.
    struct KeyIn {
        const QList<SavedLink>& links;
        QString operator()(qsizetype position) const { return Library::identity(links.at(position).url); }
    };
    static KeyIn keyIn(const QList<SavedLink>& links) { return KeyIn{links}; }

public:
    // The table of the links whose keys these are, in order.
    explicit Identities(const QStringList& keys)
    {
        resize(keys.size());
        for (qsizetype i = 0; i < keys.size(); ++i)
            count(keys.size(), i, keys.at(i), [&](qsizetype k) -> const QString& { return keys.at(k); });
    }

    // The position of the first link with the key in `links`, the list the table follows.
    std::optional<qsizetype> find(const QList<SavedLink>& links, const QString& key) const
    {
        const Slot& slot = m_slots[slotOf(links.size(), key, hashOf(key), keyIn(links))];
        if (!slot.entry)
            return std::nullopt;
        return links.size() - fromEnd(slot);
    }

    // Counts in the `added` links that were put in at the front of `links`: the first of them
    // with a stored key becomes the key's first link.
    void addFront(const QList<SavedLink>& links, qsizetype added)
    {
        if ((m_used + added) * 4 > qsizetype(m_slots.size()) * 3)
            rehash(m_used + added);
        for (qsizetype i = added - 1; i >= 0; --i)
            count(links.size(), i, Library::identity(links.at(i).url), keyIn(links));
    }

    // Follows the links at `positions` (ascending, in the list of `sizeBefore` links) taken out.
    // False when one of them was the first link of a key that other links have: the table must
    // then be worked out again (it is left half changed).
    bool remove(const QList<qsizetype>& positions, qsizetype sizeBefore)
    {
        bool removed = false;
        for (Slot& slot : m_slots) {
            if (!slot.entry)
                continue;
            const qsizetype position = sizeBefore - fromEnd(slot);
            if (positions.size() == 1 && position != positions.front()) {
                // The common deletion of one link: only the links before it move.
                slot.entry -= quint32(position < positions.front());
                continue;
            }
            const auto after = std::lower_bound(positions.begin(), positions.end(), position);
            if (after != positions.end() && *after == position) {
                if (slot.entry & kShared)
                    return false;
                slot.entry = kRemoved;
                removed = true;
                continue;
            }
            // The links taken out after this one no longer count from the end.
            slot.entry -= quint32(positions.end() - after);
        }
        for (size_t i = 0; removed && i < m_slots.size(); ++i) {
            // Emptying a slot may move another slot to be emptied into it.
            while (m_slots[i].entry == kRemoved) {
                erase(i);
                --m_used;
            }
        }
        return true;
    }

private:
    static constexpr quint32 kShared = 1u << 31;
    // A slot being emptied (no list is long enough for a shared link this far from the end).
    static constexpr quint32 kRemoved = ~0u;
    struct Slot {
        quint32 hash = 0;
        quint32 entry = 0; // 0: empty; else the position counted from the end, from 1, or kShared
    };
    static quint32 hashOf(const QString& key) { return textHash(key); }

    static qsizetype fromEnd(const Slot& slot) { return qsizetype(slot.entry & ~kShared); }

    // Counts in the link at `position` of a list of `size` links, with the key; `keyAt` gives
    // the key of another link of the list.
    template <typename KeyAt>
    void count(qsizetype size, qsizetype position, const QString& key, const KeyAt& keyAt)
    {
        const quint32 hash = hashOf(key);
        Slot& slot = m_slots[slotOf(size, key, hash, keyAt)];
        const quint32 entry = quint32(size - position);
        if (slot.entry) {
            // An earlier link in library order has the key: this one is not its first, unless
            // it was put in at the front.
            slot.entry = kShared | (position < size - fromEnd(slot) ? entry : quint32(fromEnd(slot)));
            return;
        }
        slot = Slot{hash, entry};
        ++m_used;
    }

    // The slot of the key, or the empty one where it goes.
    template <typename KeyAt>
    size_t slotOf(qsizetype size, const QString& key, quint32 hash, const KeyAt& keyAt) const
    {
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = m_slots[i];
            if (!slot.entry || (slot.hash == hash && keyAt(size - fromEnd(slot)) == key))
                return i;
        }
    }

    // Empties the slot, moving up the slots after it that were placed further on for want of
    // room, so that every slot stays found from its hash.
    void erase(size_t i)
    {
        const size_t mask = m_slots.size() - 1;
        size_t hole = i;
        for (size_t j = (i + 1) & mask; m_slots[j].entry; j = (j + 1) & mask) {
            const size_t home = m_slots[j].hash & mask;
            const bool staysAfterHole = hole <= j ? hole < home && home <= j : hole < home || home <= j;
            if (!staysAfterHole) {
                m_slots[hole] = m_slots[j];
                hole = j;
            }
        }
        m_slots[hole] = Slot();
    }

    size_t emptySlotOf(quint32 hash) const
    {
        const size_t mask = m_slots.size() - 1;
        size_t i = hash & mask;
        while (m_slots[i].entry)
            i = (i + 1) & mask;
        return i;
    }

    // At most three quarters of the slots used.
    void resize(qsizetype entries)
    {
        size_t size = 16;
        while (size * 3 < size_t(entries) * 4)
            size *= 2;
        m_slots.assign(size, Slot());
    }

    void rehash(qsizetype entries)
    {
        std::vector<Slot> old = std::move(m_slots);
        resize(entries);
        for (const Slot& slot : old) {
            if (slot.entry)
                m_slots[emptySlotOf(slot.hash)] = slot;
        }
    }

    std::vector<Slot> m_slots;
    qsizetype m_used = 0;
};

struct LibraryViews::AfterSearch {
    QMutex mutex;
    bool searched = false;
    std::vector<std::function<void()>> waiting;
};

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
        std::shared_ptr<Identities> firstOfIdentity;
        std::optional<Library::PreparedIndex> libraryIndex;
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
    // The library's own index was worked out for the links before: handOverIndex was not asked
    // for it in time.
    discarded->libraryIndex = std::exchange(m_libraryIndex, std::nullopt);

    const QList<SavedLink>& links = library.links();
    if (m_firstOfIdentity && keepsStoredAddresses && links.size() >= m_sourceSize) {
        // The stored links keep their keys; a new link becomes the first of its key.
        m_firstOfIdentity->addFront(links, links.size() - m_sourceSize);
    } else {
        discarded->firstOfIdentity = std::exchange(m_firstOfIdentity, nullptr);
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
    std::shared_ptr<Identities> identities;
    if (!change.whole && m_firstOfIdentity && !change.removed.isEmpty()
        && change.insertedAtFront.isEmpty() && change.replaced.isEmpty()) {
        identities = std::exchange(m_firstOfIdentity, nullptr);
        if (!identities->remove(change.removed, m_sourceSize))
            disposeOnWorker(std::exchange(identities, nullptr));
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
    // piece waits for it. The search index goes first, for a query typed at once, in parallel
    // blocks on the threads left; the facts beside it. What no first read needs (the duplicate
    // keys, the tag suggestions) waits for the index, so that it does not hold the threads the
    // index's blocks are waiting for.
    if (!m_search && !m_searchBuild.isValid()) {
        m_searchBuild = QtConcurrent::run([links = links(), previous = std::exchange(m_previousSearch, nullptr)] {
            return std::make_shared<LinkSearchIndex>(
                previous ? previous->updated(links)
                         : LinkSearchIndex::built(links, QThreadPool::globalInstance()));
        });
        m_afterSearch = std::make_shared<AfterSearch>();
        m_searchBuild.then(QtFuture::Launch::Sync, [after = m_afterSearch](QFuture<std::shared_ptr<LinkSearchIndex>>) {
            QMutexLocker lock(&after->mutex);
            after->searched = true;
            for (std::function<void()>& task : std::exchange(after->waiting, {}))
                QThreadPool::globalInstance()->start(std::move(task));
        });
    }
    if (!m_facts && !m_factsBuild.isValid()) {
        m_factsBuild = QtConcurrent::run([links = links(), previous = std::exchange(m_previousFacts, nullptr)] {
            return computeFacts(links, previous);
        });
    }
    if (!m_firstOfIdentity && !m_identityBuild.isValid())
        m_identityBuild = afterSearch([links = links()] { return identityWork(links, true); });
    if (autoTagging)
        prepareAutoTagging();
}

template <typename Work>
auto LibraryViews::afterSearch(Work work) -> QFuture<std::invoke_result_t<Work>>
{
    using Result = std::invoke_result_t<Work>;
    if (!m_afterSearch || !m_searchBuild.isValid() || m_searchBuild.isFinished())
        return QtConcurrent::run(std::move(work));
    // A future has one continuation: the index's starts every piece waiting for it.
    auto promise = std::make_shared<QPromise<Result>>();
    promise->start();
    QFuture<Result> answer = promise->future();
    std::function<void()> task = [promise, work = std::move(work)]() mutable {
        promise->addResult(work());
        promise->finish();
    };
    QMutexLocker lock(&m_afterSearch->mutex);
    if (m_afterSearch->searched)
        QThreadPool::globalInstance()->start(std::move(task));
    else
        m_afterSearch->waiting.push_back(std::move(task));
    return answer;
}

void LibraryViews::handOverIndex(Library& library)
{
    takeIdentityWork();
    if (!m_libraryIndex)
        return;
    Library::PreparedIndex prepared = std::move(*m_libraryIndex);
    m_libraryIndex.reset();
    if (!library.adoptIndex(prepared))
        disposeOnWorker(std::move(prepared));
}

void LibraryViews::takeIdentityWork()
{
    if (!m_identityBuild.isValid())
        return;
    IdentityWork work = std::exchange(m_identityBuild, {}).result();
    m_firstOfIdentity = std::move(work.identities);
    m_libraryIndex = std::move(work.libraryIndex);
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
    if (previous)
        facts->takeNamesFrom(*previous);
    facts->rows.reserve(links.size());
    facts->urls.reserve(links.size());
    facts->tagForms.reserve(previous ? previous->tagForms.size() - previous->unusedTagForms : links.size() * 2);
    // The earlier row with the very same address text, found where the links before suggest
    // (links mostly keep their order), or else by the text's data.
    qsizetype shift = 0;
    QHash<const QChar*, qsizetype> rowOfText;
    const auto earlierRow = [&](qsizetype position, const QString& url) -> qsizetype {
        const auto same = [&](qsizetype row) {
            return row >= 0 && row < previous->urls.size() && EarlierLinks::sameData(previous->urls.at(row), url);
        };
        for (const qsizetype row : {position - shift, position - shift + 1, position - shift - 1}) {
            if (same(row)) {
                shift = position - row;
                return row;
            }
        }
        if (rowOfText.isEmpty()) {
            rowOfText.reserve(previous->urls.size());
            for (qsizetype row = previous->urls.size() - 1; row >= 0; --row)
                rowOfText.insert(previous->urls.at(row).constData(), row);
        }
        const qsizetype row = rowOfText.value(url.constData(), -1);
        if (!same(row))
            return -1;
        shift = position - row;
        return row;
    };
    for (qsizetype i = 0; i < links.size(); ++i) {
        const SavedLink& link = links.at(i);
        const qsizetype row = previous ? earlierRow(i, link.url) : -1;
        facts->rows.append(row >= 0 ? facts->rowOf(link, *previous, previous->rows.at(row))
                                    : facts->rowOf(link));
        facts->urls.append(link.url);
    }
    if (previous)
        disposeOnWorker(std::move(previous));
    facts->tagForms.squeeze();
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
    const bool everywhere = state.isSearchingEverywhere();
    // Only the refinements read the facts: a query alone waits for the search index only.
    const Facts* f = state.selectedDomain || state.selectedTag || state.notesOnly ? &facts() : nullptr;
    // A domain refinement keeps the links whose site name folds to the folded domain.
    std::vector<char> domainKept;
    if (state.selectedDomain) {
        const QString folded = LinkSearch::folded(*state.selectedDomain);
        domainKept.resize(size_t(f->domains.size()));
        for (qsizetype d = 0; d < f->domains.size(); ++d)
            domainKept[size_t(d)] = f->foldedDomains.at(d) == folded;
    }
    // A tag refinement keeps links carrying a tag whose folded form equals the folded tag: that
    // is the key of the tag, when any link carries it at all.
    std::optional<int> tagKey;
    bool tagUnknown = false;
    if (state.selectedTag) {
        const int key = f->keys.find(LinkSearch::folded(*state.selectedTag));
        if (key < 0)
            tagUnknown = true;
        else
            tagKey = key;
    }
    const Scope scope = everywhere ? Scope::everything : scopeNamed(state.filter);
    const bool domain = state.selectedDomain.has_value();

    const QList<SavedLink>& all = links();
    const auto keep = [&](qsizetype i) {
        if (!inScope(all.at(i), scope, state.filter))
            return false;
        if (!f)
            return true;
        const Facts::Row& row = f->rows.at(i);
        if (domain && !domainKept[size_t(row.domain)])
            return false;
        if (state.notesOnly && !row.hasNote)
            return false;
        if (tagKey
            && std::none_of(f->tagsBegin(row), f->tagsEnd(row),
                            [&](qint32 form) { return f->keyOfForm.at(form) == *tagKey; }))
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
        const Facts::Row& link = f.rows.at(i);
        for (const qint32* form = f.tagsBegin(link); form != f.tagsEnd(link); ++form) {
            int& row = rowOfKey[f.keyOfForm.at(*form)];
            if (row < 0) {
                row = int(rows.size());
                rows.append(TagSummary{f.forms.at(*form), 0});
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
        const Facts& f = facts();
        std::vector<char> seen(size_t(f.domains.size()));
        QStringList domains;
        for (const Facts::Row& row : f.rows) {
            if (seen[size_t(row.domain)])
                continue;
            seen[size_t(row.domain)] = true;
            if (!f.domains.at(row.domain).isEmpty())
                domains.append(f.domains.at(row.domain));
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

LibraryViews::IdentityWork LibraryViews::identityWork(const QList<SavedLink>& links, bool libraryIndex)
{
    QStringList keys;
    keys.reserve(links.size());
    for (const SavedLink& link : links)
        keys.append(Library::identity(link.url));
    IdentityWork work;
    work.identities = std::make_shared<Identities>(keys);
    if (libraryIndex)
        work.libraryIndex = Library::prepareIndex(links, keys);
    return work;
}

std::optional<qsizetype> LibraryViews::firstWithIdentity(const QString& key)
{
    takeIdentityWork();
    if (!m_firstOfIdentity)
        m_firstOfIdentity = identityWork(links(), false).identities;
    return m_firstOfIdentity->find(links(), key);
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
    using Learnt = std::shared_ptr<const LinkAutoTagging::Index>;
    auto learn = [links = change ? QList<SavedLink>() : links(),
                  change = std::move(change)](Learnt previous) mutable {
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
        return Learnt(std::move(index));
    };
    if (QFuture<Learnt> previousBuild = std::exchange(m_previousAutoTaggingBuild, {}); previousBuild.isValid()) {
        // The index still being learnt is followed once it is done, by a worker started then:
        // no worker waits for another on a thread of the pool.
        m_previousAutoTagging = nullptr;
        m_autoTaggingBuild = runAfter(previousBuild, [learn = std::move(learn)](const QFuture<Learnt>& done) mutable {
            return learn(done.result());
        });
        return;
    }
    // Learning takes one thread for long: it waits for a search index being built.
    m_autoTaggingBuild = afterSearch([learn = std::move(learn),
                                      previous = std::exchange(m_previousAutoTagging, nullptr)]() mutable {
        return learn(std::move(previous));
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

#pragma once

#include "library/Library.h"
#include "library/LibraryChange.h"
#include "tags/LinkAutoTagging.h"
#include "search/LinkSearchIndex.h"
#include "library/SavedLink.h"
#include "tags/TagSummary.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <vector>
#include <optional>

// The list state of the library window: scope, refinements and the typed query.
struct LibraryListState {
    QString filter;
    QString query;
    bool searchEverywhere = true;
    std::optional<QString> selectedTag;
    std::optional<QString> selectedDomain;
    bool notesOnly = false;

    // True when the query, trimmed, is not empty while searching everywhere: the scope is
    // ignored.
    bool isSearchingEverywhere() const;

    bool operator==(const LibraryListState&) const = default;
};

// What the library list, its menus, the tag editors and the tag suggestions derive from one
// library. Each piece is computed on its first use after the library changed and then kept, so
// a keystroke or a filter change only walks prepared per-link facts.
class LibraryViews {
public:
    LibraryViews();
    ~LibraryViews();

    // Forgets everything derived from the previous library, and follows this one from now on
    // (the library must outlive the views or be reset again). `keepsStoredAddresses` tells that
    // the stored links kept their ids, addresses and order and new links, if any, went to the
    // front, so the duplicate keys of the stored links can be kept.
    void reset(const Library& library, bool keepsStoredAddresses = false);
    // Like reset, after a change made where the links lie (`change`, not a whole library): the
    // per-link facts follow the change instead of being worked out again.
    void follow(const Library& library, const LibraryChange& change, bool keepsStoredAddresses);

    // Computes now what is otherwise computed on first use (the tag suggestions only when
    // `autoTagging` is set).
    void prepare(bool autoTagging);
    // Starts computing on worker threads what is otherwise computed on first use; a read that
    // needs a piece before it is ready waits for it.
    void prepareInBackground(bool autoTagging);
    // Waits until what prepareInBackground started is ready.
    void waitForBackgroundWork();

    // The links the list shows for the state, in library order.
    QList<SavedLink> visibleLinks(const LibraryListState& state);
    // The same links as positions in the library's list, which costs no copy of a link.
    QList<qsizetype> visiblePositions(const LibraryListState& state);
    // The visible positions ranked for a typed query ("Best matches"): a higher relevance first
    // (the score of the title, address, note and tags alone; none counts as 0), then the later
    // creation date; links equal on both keep library order. Each link is scored once.
    QList<qsizetype> bestMatchPositions(const LibraryListState& state);

    // The tags of the links in the current scope (every link while searching everywhere).
    QList<TagSummary> tagSummaries(const LibraryListState& state);

    // Every tag of the library with its count, by name.
    const QList<TagSummary>& allTagSummaries();

    // The rows of allTagSummaries whose folded name contains the folded needle, at most `limit`.
    QList<TagSummary> tagsContaining(const QString& foldedNeedle, int limit);

    // The distinct site names of every link, in name order.
    const QStringList& domainOptions();

    // The ids of the active and of the archived links, worked out on first use after a change.
    const QSet<QUuid>& activeIDs();
    const QSet<QUuid>& archivedIDs();

    // The position of the first link, in library order, whose address has this duplicate key
    // (Library::identity).
    std::optional<qsizetype> firstWithIdentity(const QString& key);

    // Hands the library the index of duplicate keys and ids that prepareInBackground worked out
    // for it (waiting for it if need be), when its links are still the ones it was worked out
    // from; the index is dropped otherwise. Call it before changing the library.
    void handOverIndex(Library& library);

    // Tag suggestions learnt from every link of the library.
    const LinkAutoTagging::Index& autoTagging();
    // Starts learning the tag suggestions on a worker thread, so that the next save finds them
    // ready.
    void prepareAutoTagging();

    // True when the link at `index` is in the scope named by `filter`.
    static bool isInScope(const SavedLink& link, const QString& filter);

    // A link as the best matches order it: a higher relevance first, then the later creation
    // date; links equal on both keep their order.
    struct Ranked {
        int relevance = 0;
        double createdAt = 0;
        qsizetype position = 0;

        static bool before(const Ranked& a, const Ranked& b);
        bool operator==(const Ranked&) const = default;
    };
    // Puts the links in that order: the one the list shows, and the plain stable sort it must
    // equal (tests).
    static void rank(std::vector<Ranked>& ranked);
    static void rankBySorting(std::vector<Ranked>& ranked);

private:
    struct Facts;
    const Facts& facts();
    static std::shared_ptr<Facts> computeFacts(const QList<SavedLink>& links,
                                               std::shared_ptr<Facts> previous);
    class Identities;
    // The first link of each key, and the library's own index of keys and ids (for
    // handOverIndex), from one working out of the links' keys.
    struct IdentityWork {
        std::shared_ptr<Identities> identities;
        std::optional<Library::PreparedIndex> libraryIndex;
    };
    static IdentityWork identityWork(const QList<SavedLink>& links, bool libraryIndex);
    // Takes what the worker made of the identities, when it was started.
    void takeIdentityWork();
    // Runs the work on a worker once the search index being built is ready (at once when none
    // is being built).
    template <typename Work>
    auto afterSearch(Work work) -> QFuture<std::invoke_result_t<Work>>;
    // The pieces waiting for the search index being built.
    struct AfterSearch;
    std::shared_ptr<AfterSearch> m_afterSearch;
    // The search index of the current library.
    const LinkSearchIndex& search();
    // The positions of the links that match a query that is not blank.
    QList<qsizetype> queryMatches(const LinkSearch::PreparedQuery& query);
    QList<TagSummary> summarize(const std::function<bool(qsizetype)>& includes);

    // The links of the library the views were last reset to. Only a reference: a copy would
    // share the list and make the library's next change copy every link.
    const QList<SavedLink>& links() const { return m_source ? *m_source : m_none; }
    const QList<SavedLink>* m_source = nullptr;
    qsizetype m_sourceSize = 0;
    QList<SavedLink> m_none;
    // Kept across a change that only puts new links at the front (the common save) or only
    // takes links out, rebuilt after any other change.
    std::shared_ptr<Identities> m_firstOfIdentity;
    std::shared_ptr<Facts> m_facts;
    // The last facts prepared, over an earlier library: the next ones take over its numbered
    // names, and the facts of the links whose address and tags are unchanged.
    std::shared_ptr<Facts> m_previousFacts;
    std::shared_ptr<LinkSearchIndex> m_search;
    // The last index built, over an earlier library: the next one folds only what changed.
    std::shared_ptr<LinkSearchIndex> m_previousSearch;
    // Pieces being worked out on workers (prepareInBackground).
    QFuture<std::shared_ptr<Facts>> m_factsBuild;
    QFuture<std::shared_ptr<LinkSearchIndex>> m_searchBuild;
    QFuture<IdentityWork> m_identityBuild;
    // The library's own index, worked out for handOverIndex.
    std::optional<Library::PreparedIndex> m_libraryIndex;
    std::optional<QList<TagSummary>> m_allTags;
    QList<QString> m_allTagsFolded;
    std::optional<QStringList> m_domains;
    std::optional<QSet<QUuid>> m_activeIDs;
    std::optional<QSet<QUuid>> m_archivedIDs;
    std::shared_ptr<const LinkAutoTagging::Index> m_autoTagging;
    QFuture<std::shared_ptr<const LinkAutoTagging::Index>> m_autoTaggingBuild;
    // The last index learnt, over an earlier library (or still being learnt): the next one
    // follows it to the current library, learning only what changed.
    std::shared_ptr<const LinkAutoTagging::Index> m_previousAutoTagging;
    QFuture<std::shared_ptr<const LinkAutoTagging::Index>> m_previousAutoTaggingBuild;
    // Which library the last index learnt (counted by reset), and the change from that one to
    // this one when it was made where the links lie: the next index then follows the change
    // alone, and no worker holds a share of the list the next change would have to copy.
    quint64 m_generation = 0;
    quint64 m_previousAutoTaggingGeneration = 0;
    std::optional<LibraryChange> m_autoTaggingChange;

    // The last answers, for redraws that ask again with an unchanged state.
    std::optional<std::pair<LibraryListState, QList<SavedLink>>> m_lastVisible;
    std::optional<std::pair<LibraryListState, QList<qsizetype>>> m_lastPositions;
    std::optional<std::pair<LibraryListState, QList<qsizetype>>> m_lastBestMatches;
    // The last query's matches (before any other refinement), which the next keystroke narrows.
    std::optional<std::pair<LinkSearch::PreparedQuery, QList<qsizetype>>> m_lastMatches;
    QHash<QString, QList<TagSummary>> m_scopeSummaries; // by scope
    QHash<QString, QList<SavedLink>> m_scopeLinks;        // by scope, without refinements
};

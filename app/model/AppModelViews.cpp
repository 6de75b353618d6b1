// What the library list, its menus and the tag editors read from the model.
#include "AppModel.h"

#include "search/LinkSearch.h"
#include "search/TextRules.h"

namespace {
// Caps the '#' suggestions at eight, taken in the alphabetical order of the tag summaries.
constexpr int kTagSuggestionLimit = 8;
} // namespace

// Every view below reads this snapshot, and LibraryViews returns its cached lists while the
// snapshot compares equal.
LibraryListState AppModel::listState() const
{
    return LibraryListState{m_filter,      m_query,          m_searchEverywhere,
                            m_selectedTag, m_selectedDomain, m_notesOnly};
}

QList<SavedLink> AppModel::visibleLinks() const
{
    return m_views.visibleLinks(listState());
}

QList<qsizetype> AppModel::visibleLinkPositions() const
{
    return m_views.visiblePositions(listState());
}

QList<qsizetype> AppModel::bestMatchPositions() const
{
    return m_views.bestMatchPositions(listState());
}

QList<TagSummary> AppModel::tagSummaries() const
{
    return m_views.tagSummaries(listState());
}

QStringList AppModel::domainOptions() const
{
    return m_views.domainOptions();
}

QStringList AppModel::allTags() const
{
    QStringList names;
    for (const TagSummary& row : m_views.allTagSummaries())
        names.append(row.name);
    return names;
}

QList<TagSummary> AppModel::allTagSummaries() const
{
    return m_views.allTagSummaries();
}

// For example, a query of "  #Rea " trims to "#Rea" and suggests up to eight tags whose folded
// name contains the folded "Rea"; a query without a leading '#' gives no suggestions.
QList<TagSummary> AppModel::tagSearchSuggestions() const
{
    const QString trimmed = TextRules::trimmed(m_query);
    if (!trimmed.startsWith(u'#'))
        return {};
    return m_views.tagsContaining(LinkSearch::folded(trimmed.mid(1)), kTagSuggestionLimit);
}

// Searching everywhere names the scope even when a filter is set.
QString AppModel::searchScopeTitle() const
{
    if (m_searchEverywhere)
        return QStringLiteral("Everywhere");
    if (m_filter == u"All links")
        return QStringLiteral("Library");
    return m_filter;
}

// The query and the filter do not count as refinements.
bool AppModel::hasRefinements() const
{
    return m_selectedTag || m_selectedDomain || m_notesOnly;
}

// The selected link is found by a linear scan over the library, and is empty once its id is no
// longer stored.
std::optional<SavedLink> AppModel::selected() const
{
    if (!m_selectedID)
        return std::nullopt;
    for (const SavedLink& link : m_library.links()) {
        if (link.id == *m_selectedID)
            return link;
    }
    return std::nullopt;
}

// The auto-tagging index is built only when that feature is on.
void AppModel::prepareDerivedState()
{
    m_views.prepare(m_autoTaggingEnabled);
}

// The filter stays as it is.
void AppModel::clearFilters()
{
    setQuery(QString());
    setSelectedTag(std::nullopt);
    setSelectedDomain(std::nullopt);
    setNotesOnly(false);
    setSearchEverywhere(true);
}

// "All links" keeps every link that is not archived, so only the tag narrows the list.
void AppModel::selectTag(const QString& tag)
{
    setSection(AppSection::library);
    setFilter(QStringLiteral("All links"));
    setNotesOnly(false);
    setSelectedDomain(std::nullopt);
    setSelectedTag(tag);
    setQuery(QString());
}

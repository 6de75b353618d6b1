/*
 * Decides which of the given tab snapshots a cleanup would close, without touching any browser.
 * Both planners filter or group the snapshots, then pass their picks through sortForClosing.
 * normalizedDomain supplies the comparable host used by domainCandidates and by websiteName, which
 * adds stricter checks on what the user types. A tab counts as a web tab only when
 * Library::validatedURL accepts its address.
 */
#include "browser/TabCleanupPlanner.h"

#include "library/Library.h"
#include "search/TextRules.h"
#include "capture/WebAddress.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace TabCleanupPlanner {

namespace {

bool isWebTab(const BrowserTabSnapshot& tab)
{
    return Library::validatedURL(tab.url).has_value();
}

void sortForClosing(QList<BrowserTabSnapshot>& tabs)
{
    // Stable sort by browser identifier compared as text, then window index ascending, then tab
    // index descending. Closing in this order removes higher positions first, so the indexes of
    // tabs still waiting stay valid. Equal keys keep their incoming order.
    std::stable_sort(tabs.begin(), tabs.end(),
                     [](const BrowserTabSnapshot& a, const BrowserTabSnapshot& b) {
                         if (a.browserID != b.browserID)
                             return a.browserID < b.browserID;
                         if (a.windowIndex != b.windowIndex)
                             return a.windowIndex < b.windowIndex;
                         return a.index > b.index;
                     });
}

// True when `a` stays open rather than `b`.
bool keepsBefore(const BrowserTabSnapshot& a, const BrowserTabSnapshot& b)
{
    // An active tab wins over any inactive one. Otherwise the lower window index wins, then the
    // lower tab index: of two inactive tabs at indexes 3 and 5, the one at 3 stays.
    if (a.isActive != b.isActive)
        return a.isActive;
    if (a.windowIndex != b.windowIndex)
        return a.windowIndex < b.windowIndex;
    return a.index < b.index;
}

bool hasWhiteSpace(const QString& text)
{
    // Tested per UTF-16 unit: anything QChar calls white space, plus whatever
    // TextRules::isTrimmable accepts.
    for (const QChar c : text) {
        if (c.isSpace() || TextRules::isTrimmable(c.unicode()))
            return true;
    }
    return false;
}

bool isHostLabel(QStringView label)
{
    // A label is 1 to 63 characters of lower-case ASCII letters, digits and hyphens, with no
    // hyphen at either end.
    if (label.isEmpty() || label.size() > 63 || label.front() == u'-' || label.back() == u'-')
        return false;
    return std::all_of(label.begin(), label.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-';
    });
}

bool isNumber(QStringView label)
{
    // True only for a non-empty run of ASCII digits.
    return !label.isEmpty()
           && std::all_of(label.begin(), label.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool isIPv4Address(const QList<QStringView>& labels)
{
    return labels.size() == 4 && std::all_of(labels.begin(), labels.end(), [](QStringView label) {
               return isNumber(label) && label.size() <= 3 && label.toInt() <= 255;
           });
}

} // namespace

std::optional<QString> websiteName(const QString& typed)
{
    const std::optional<QString> host = normalizedDomain(typed);
    if (!host || host->size() > 253)
        return std::nullopt;
    const QList<QStringView> labels = QStringView(*host).split(u'.');
    if (isIPv4Address(labels))
        return host;
    if (labels.size() < 2 || isNumber(labels.back()) || !std::all_of(labels.begin(), labels.end(), isHostLabel))
        return std::nullopt;
    return host;
}

std::optional<QString> normalizedDomain(const QString& value)
{
    QString text = TextRules::trimmed(value).toLower();
    if (text.isEmpty() || hasWhiteSpace(text))
        return std::nullopt;
    if (!text.contains(QLatin1String("://")))
        text.prepend(QLatin1String("https://"));
    const std::optional<WebAddress> address = WebAddress::parseLenient(text);
    if (!address || address->userInfo() || !address->host())
        return std::nullopt;
    QString host = *address->host();
    qsizetype start = 0;
    qsizetype end = host.size();
    // End dots are stripped, so "example.com." and "example.com" compare equal. A host of only
    // dots becomes empty and is refused.
    while (start < end && host.at(start) == u'.')
        ++start;
    while (end > start && host.at(end - 1) == u'.')
        --end;
    host = host.mid(start, end - start);
    if (host.isEmpty())
        return std::nullopt;
    if (host.startsWith(QLatin1String("www.")))
        host.remove(0, 4);
    return host;
}

// Works in two passes over the tabs: every empty tab first, then all but the keeper of each
// duplicate group. choose records a tab under its id, so a tab picked twice appears once, keeps
// its first position and holds the last snapshot given.
QList<BrowserTabSnapshot> duplicateAndEmptyCandidates(const QList<BrowserTabSnapshot>& tabs)
{
    // Snapshot id → snapshot, in order of first insertion.
    QStringList order;
    QHash<QString, BrowserTabSnapshot> chosen;
    const auto choose = [&](const BrowserTabSnapshot& tab) {
        const QString id = tab.id();
        if (!chosen.contains(id))
            order.append(id);
        chosen.insert(id, tab);
    };

    for (const BrowserTabSnapshot& tab : tabs) {
        if (tab.isEmpty)
            choose(tab);
    }

    QStringList groupOrder;
    QHash<QString, QList<BrowserTabSnapshot>> groups;
    for (const BrowserTabSnapshot& tab : tabs) {
        if (tab.isEmpty || !isWebTab(tab))
            continue;
        // The key joins browser id, window id and Library::identity of the address, so the same
        // page in different windows or browsers never forms one group.
        const QString key = tab.browserID + u'|' + tab.windowID + u'|' + Library::identity(tab.url);
        auto found = groups.find(key);
        if (found == groups.end()) {
            groupOrder.append(key);
            groups.insert(key, {tab});
        } else {
            found->append(tab);
        }
    }
    for (const QString& key : groupOrder) {
        // Groups are walked in first-seen order; a group of one tab has no duplicate.
        QList<BrowserTabSnapshot> group = groups.value(key);
        if (group.size() < 2)
            continue;
        // After sorting, position 0 is the keeper and every other tab is chosen. For an inactive
        // group at indexes 2, 5 and 7, index 2 stays and 5 and 7 close.
        std::stable_sort(group.begin(), group.end(), keepsBefore);
        for (qsizetype i = 1; i < group.size(); ++i)
            choose(group[i]);
    }

    QList<BrowserTabSnapshot> result;
    result.reserve(order.size());
    for (const QString& id : order)
        result.append(chosen.value(id));
    // The gathering order only settles ties; sortForClosing sets the final order.
    sortForClosing(result);
    return result;
}

QList<BrowserTabSnapshot> domainCandidates(const QList<BrowserTabSnapshot>& tabs,
                                           const QStringList& domains)
{
    QSet<QString> websites;
    for (const QString& domain : domains) {
        if (std::optional<QString> normalized = normalizedDomain(domain))
            websites.insert(*normalized);
    }
    // When no entry is usable there are no candidates, rather than a match on everything.
    if (websites.isEmpty())
        return {};

    QList<BrowserTabSnapshot> result;
    for (const BrowserTabSnapshot& tab : tabs) {
        if (!isWebTab(tab))
            continue;
        // Tabs whose host fails normalization are skipped.
        const std::optional<QString> domain = normalizedDomain(tab.domain());
        if (!domain)
            continue;
        const bool onWebsite =
            std::any_of(websites.cbegin(), websites.cend(), [&](const QString& website) {
                // A match is the website itself or any host ending in a dot plus it, so
                // "example.com" covers "news.example.com" but not "myexample.com".
                return *domain == website || domain->endsWith(u'.' + website);
            });
        if (onWebsite)
            result.append(tab);
    }
    sortForClosing(result);
    return result;
}

} // namespace TabCleanupPlanner

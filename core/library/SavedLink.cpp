#include "library/SavedLink.h"

#include "search/LinkSearch.h"
#include "search/TextRules.h"
#include "capture/WebAddress.h"

#include <QSet>

#include <algorithm>


SavedLink::SavedLink(const QString& url, const QString& title, const QString& browser,
                     const QString& collection, double createdAt)
    : id(QUuid::createUuid()),
      url(url),
      title(title),
      browser(browser),
      createdAt(createdAt),
      collection(collection)
{
}

namespace {

bool isAlreadyNormalTag(const QString& tag)
{
    if (tag.isEmpty() || tag.size() > SavedLink::maximumTagLength)
        return false;
    const QChar first = tag.front();
    const QChar last = tag.back();
    if (first == u'#' || last == u'#')
        return false;
    return !TextRules::isTrimmable(first.unicode()) && !TextRules::isTrimmable(last.unicode())
           && !first.isSurrogate() && !last.isSurrogate();
}

// Stored tag lists are nearly always normal already: short ASCII tags without duplicates.
// Recognising that saves the work (and the copies) of the full normalisation.
bool isAlreadyNormal(const QStringList& tags)
{
    for (qsizetype i = 0; i < tags.size(); ++i) {
        const QString& tag = tags[i];
        if (!isAlreadyNormalTag(tag) || !TextRules::isAscii(tag))
            return false;
        for (qsizetype j = 0; j < i; ++j) {
            if (tags[j].compare(tag, Qt::CaseInsensitive) == 0)
                return false;
        }
    }
    return true;
}

// The text without trimmable characters and "#" at either end. Removing both together, and
// again after a cut, makes normalisation a fixed point: a normal tag stays as it is.
QStringView withoutEdgeBlanksAndHashes(QStringView text)
{
    const auto removable = [](QChar c) { return c == u'#' || TextRules::isTrimmable(c.unicode()); };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && removable(text[begin]))
        ++begin;
    while (end > begin && removable(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

} // namespace

QString SavedLink::normalizedTag(const QString& tag)
{
    if (isAlreadyNormalTag(tag) && TextRules::isAscii(tag))
        return tag;
    const QString cut = TextRules::graphemePrefix(withoutEdgeBlanksAndHashes(tag).toString(),
                                                  maximumTagLength);
    // The cut may end in a blank or a "#".
    return withoutEdgeBlanksAndHashes(cut).toString();
}

QString SavedLink::tagKey(const QString& normalizedTag)
{
    // ASCII without capitals is its own key: lower case already, and in NFC as all ASCII is.
    // Most tags are.
    const bool ownKey = std::all_of(normalizedTag.begin(), normalizedTag.end(), [](QChar c) {
        return c.unicode() < 0x80 && !(c.unicode() >= u'A' && c.unicode() <= u'Z');
    });
    if (ownKey)
        return normalizedTag;
    return TextRules::nfc(normalizedTag.toLower());
}

QStringList SavedLink::normalizedTags(const QStringList& tags)
{
    if (tags.size() <= 8 && isAlreadyNormal(tags))
        return tags;
    QStringList result;
    result.reserve(tags.size());
    QSet<QString> seenKeys;
    seenKeys.reserve(tags.size());
    for (const QString& tag : tags) {
        const QString cut = normalizedTag(tag);
        if (cut.isEmpty())
            continue;
        const qsizetype seen = seenKeys.size();
        seenKeys.insert(tagKey(cut));
        if (seenKeys.size() == seen)
            continue; // a case duplicate of an earlier tag
        result.append(cut);
    }
    return result;
}

QStringList SavedLink::parseTags(const QString& text)
{
    return normalizedTags(text.split(u','));
}

QString SavedLink::domain() const
{
    if (const std::optional<WebAddress::Plain> plain = WebAddress::plain(url)) {
        QString host = plain->host.toString();
        host.remove(QStringLiteral("www."), Qt::CaseSensitive);
        return host;
    }
    const std::optional<WebAddress> address = WebAddress::parseLenient(url);
    if (!address || !address->host() || address->host()->isEmpty())
        return url;
    QString host = *address->host();
    host.remove(QStringLiteral("www."), Qt::CaseSensitive);
    return host;
}

bool SavedLink::matches(const QString& query) const
{
    return LinkSearch::score(query, title, url, note, tags, collection + u' ' + browser)
        .has_value();
}

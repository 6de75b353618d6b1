/*
 * Holds one saved link and the rules that turn raw tag text into stored tags. A single tag is
 * trimmed, stripped of leading and trailing '#', and cut by TextRules::graphemePrefix to
 * maximumTagLength. A list is normalised tag by tag: empty results are dropped, and so is any tag
 * whose tagKey repeats an earlier one, so the first written form wins and input order is kept.
 * Short ASCII lists that already meet these rules are returned unchanged, without copies. domain
 * and matches read the link's own fields through WebAddress and LinkSearch.
 */
#include "SavedLink.h"

#include "LinkSearch.h"
#include "TextRules.h"
#include "WebAddress.h"


// A new random identifier is drawn on every construction, so two links built from the same
// arguments still differ in id.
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
    // Empty or over-long tags must take the full path: there empty ones are dropped and long ones
    // cut.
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
        // This quadratic comparison stays cheap because normalizedTags calls it only for lists of
        // at most eight tags.
        for (qsizetype j = 0; j < i; ++j) {
            if (tags[j].compare(tag, Qt::CaseInsensitive) == 0)
                return false;
        }
    }
    return true;
}

QString strippedOfHashes(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Example: "##rust#" moves begin to 2 and end from 7 to 6, giving "rust"; "###" leaves begin
    // equal to end, giving the empty text that normalizedTags drops.
    while (begin < end && text[begin] == u'#')
        ++begin;
    while (end > begin && text[end - 1] == u'#')
        --end;
    return text.sliced(begin, end - begin).toString();
}

} // namespace

QString SavedLink::normalizedTag(const QString& tag)
{
    if (isAlreadyNormalTag(tag) && TextRules::isAscii(tag))
        return tag;
    // Trimming runs before hash stripping. Example: " #go# " trims to "#go#", then strips to "go".
    return TextRules::graphemePrefix(strippedOfHashes(TextRules::trimmed(QStringView(tag))),
                                     maximumTagLength);
}

QStringList SavedLink::normalizedTags(const QStringList& tags)
{
    // Lists of more than eight tags always take the full path.
    if (tags.size() <= 8 && isAlreadyNormal(tags))
        return tags;
    QStringList result;
    result.reserve(tags.size());
    QStringList seenKeys; // tag lists are short: a list beats a hash
    for (const QString& tag : tags) {
        const QString cut = normalizedTag(tag);
        if (cut.isEmpty())
            continue;
        const QString key = tagKey(cut);
        // First occurrence wins: a later tag with the same key is skipped.
        if (seenKeys.contains(key))
            continue;
        seenKeys.append(key);
        result.append(cut);
    }
    return result;
}

QStringList SavedLink::parseTags(const QString& text)
{
    // Empty pieces from doubled or trailing commas are dropped by normalizedTags.
    return normalizedTags(text.split(u','));
}

QString SavedLink::domain() const
{
    const std::optional<WebAddress> address = WebAddress::parseLenient(url);
    // A URL that does not parse or has no host is returned as written.
    if (!address || !address->host() || address->host()->isEmpty())
        return url;
    QString host = *address->host();
    host.remove(QStringLiteral("www."), Qt::CaseSensitive);
    return host;
}

bool SavedLink::matches(const QString& query) const
{
    // Collection and browser are searched as one space-joined field, and any score at all counts
    // as a match.
    return LinkSearch::score(query, title, url, note, tags, collection + u' ' + browser)
        .has_value();
}

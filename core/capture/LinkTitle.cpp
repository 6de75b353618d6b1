/*
 * Picks and tidies a saved link's title. best() tries candidates in priority order and rejects
 * each one that isGeneric finds. isGeneric cleans the text, lowers its case and strips an unread
 * counter, then isGenericLowered compares it against fixed titles, prefixes and phrases. When no
 * candidate is usable, titleFromAddress builds a title from the parsed address, with special forms
 * for the hosts named in ServiceDomains. Every title returned passes through clean(), so it is
 * collapsed, trimmed and cut to length.
 */
#include "capture/LinkTitle.h"

#include "capture/PercentEncoding.h"
#include "capture/ServiceDomains.h"
#include "search/TextRules.h"
#include "capture/WebAddress.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// Counted in user-perceived characters, because it goes to graphemePrefix.
constexpr qsizetype maximumTitleLength = 180;
// Compared with graphemeCount, so a description of 12 user-perceived characters is passed over.
constexpr qsizetype minimumSummaryLength = 13;
// Separates the parts of titles made from an address, as in "Instagram post · ABC".
const QString middleDot = QStringLiteral(" \u00B7 ");

bool isGenericLowered(QStringView lowered)
{
    static const QStringList titles{
        QStringLiteral("instagram"),
        QStringLiteral("linkedin"),
        QStringLiteral("x"),
        QStringLiteral("twitter"),
        QString(ServiceDomains::x),
        QStringLiteral("home / x"),
        QStringLiteral("home / twitter"),
        QStringLiteral("feed | linkedin"),
        QStringLiteral("feed | ") + ServiceDomains::linkedIn,
        QStringLiteral("login \u2022 instagram"),
        QStringLiteral("log in \u2022 instagram"),
        QStringLiteral("login on x"),
        QStringLiteral("sign in | linkedin"),
    };
    static const std::array<QString, 2> prefixes{QStringLiteral("log in to "), QStringLiteral("sign up for ")};
    static const std::array<QString, 4> phrases{QStringLiteral("log in or sign up"), QStringLiteral("sign in or sign up"),
                                                QStringLiteral("join instagram"), QStringLiteral("professional community")};
    // Text longer than every listed title cannot equal one of them, so the exact-match lookup is
    // skipped for it.
    static const qsizetype longestTitle = std::max_element(titles.cbegin(), titles.cend(), [](const QString& a, const QString& b) {
                                              return a.size() < b.size();
                                          })->size();
    if (lowered.isEmpty() || (lowered.size() <= longestTitle && titles.contains(lowered)))
        return true;
    for (const QString& prefix : prefixes) {
        // Comparing the first character first avoids running the full startsWith on most titles.
        if (lowered.front() == prefix.front() && lowered.startsWith(prefix))
            return true;
    }
    // One pass over the title for all the phrases, comparing only where one of them could start
    // (QString::contains would set up a skip table for every phrase and title).
    static const auto startsPhrase = [] {
        // Indexed by the ASCII code of each phrase's first letter. Every phrase starts with an
        // ASCII letter, so 128 entries cover them all.
        std::array<bool, 128> starts{};
        for (const QString& phrase : phrases)
            starts[phrase.front().unicode()] = true;
        return starts;
    }();
    // Views the same UTF-16 units as char16_t so that u16string_view::starts_with can compare in
    // place.
    const std::u16string_view text(reinterpret_cast<const char16_t*>(lowered.constData()), size_t(lowered.size()));
    for (size_t i = 0; i < text.size(); ++i) {
        // A character beyond ASCII cannot start a phrase and would index past the table.
        if (text[i] >= 128 || !startsPhrase[text[i]])
            continue;
        for (const QString& phrase : phrases) {
            if (text.substr(i).starts_with(std::u16string_view(reinterpret_cast<const char16_t*>(phrase.constData()),
                                                               size_t(phrase.size()))))
                return true;
        }
    }
    return false;
}

// A description or heading that talks about signing up or logging in is no title.
bool mentionsSignUp(const QString& text)
{
    static const std::array<QString, 4> wording{QStringLiteral("sign up"), QStringLiteral("log in"),
                                                QStringLiteral("join instagram"),
                                                QStringLiteral("professional community")};
    // Unlike the generic checks, this lowers the whole text and matches anywhere, so "Log in to
    // see more" counts.
    const QString lowered = text.toLower();
    for (const QString& words : wording) {
        if (lowered.contains(words))
            return true;
    }
    return false;
}

bool isOnDomainOrSubdomain(const QString& host, QLatin1StringView domain)
{
    // A dot must come before the domain, so "help.instagram.com" matches and "notinstagram.com"
    // does not.
    return host == domain || host.endsWith(QLatin1Char('.') + domain);
}

QString decodedOrAsWritten(const QString& part)
{
    // When an escape is malformed or the bytes are not valid UTF-8, the segment is kept as
    // written.
    return PercentEncoding::decoded(part).value_or(part);
}

// The title made from the address alone.
QString titleFromAddress(const QString& url, const QString& browserTitle)
{
    const std::optional<WebAddress> address = WebAddress::parseLenient(url);
    // Without a host (for example relative text), best() falls back to the cleaned browser title.
    // It reaches this point only when that title is generic.
    if (!address || !address->host() || address->host()->isEmpty())
        return LinkTitle::clean(browserTitle);

    // SkipEmptyParts makes "/p/ABC/" give ["p", "ABC"].
    const QStringList parts = address->path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString host = QString(*address->host()).remove(QStringLiteral("www."));

    if (isOnDomainOrSubdomain(host, ServiceDomains::instagram)) {
        static const QStringList postKinds{QStringLiteral("p"), QStringLiteral("reel"), QStringLiteral("reels"),
                                           QStringLiteral("tv")};
        // "/reel/XYZ" and "/reels/XYZ" give "Instagram reel · XYZ". "/p/…" and "/tv/…" give
        // "Instagram post · …".
        if (parts.size() >= 2 && postKinds.contains(parts[0])) {
            const QString kind = parts[0].startsWith(QStringLiteral("reel")) ? QStringLiteral("reel")
                                                                               : QStringLiteral("post");
            return QStringLiteral("Instagram ") + kind + middleDot + parts[1];
        }
        // Any other first segment is taken as a profile: "/someone" gives "@someone on Instagram".
        if (!parts.isEmpty())
            return QLatin1Char('@') + parts[0] + QStringLiteral(" on Instagram");
    } else if (host == ServiceDomains::x || host == ServiceDomains::twitter || host == ServiceDomains::twitterMobile) {
        static const QStringList notUsers{QStringLiteral("home"), QStringLiteral("i"), QStringLiteral("explore"),
                                          QStringLiteral("notifications")};
        // "/user/status/123" gives "@user on X · 123".
        if (parts.size() >= 3 && parts[1] == QStringLiteral("status"))
            return QLatin1Char('@') + parts[0] + QStringLiteral(" on X") + middleDot + parts[2];
        // Paths such as "/home" fall through to the general form, "x.com · home".
        if (!parts.isEmpty() && !notUsers.contains(parts[0]))
            return QLatin1Char('@') + parts[0] + QStringLiteral(" on X");
    } else if (isOnDomainOrSubdomain(host, ServiceDomains::linkedIn)) {
        if (parts.isEmpty())
            return host;
        // The last segment is the slug. Hyphens become spaces only when decoding worked:
        // "/pulse/some-article" gives "LinkedIn · some article".
        const QString& slug = parts.last();
        const std::optional<QString> decoded = PercentEncoding::decoded(slug);
        const QString words = decoded ? QString(*decoded).replace(QLatin1Char('-'), QLatin1Char(' ')) : slug;
        return LinkTitle::clean(QStringLiteral("LinkedIn") + middleDot + words);
    }

    if (parts.isEmpty())
        return host;
    // "example.com/docs/intro%20page" gives "example.com · intro page".
    return LinkTitle::clean(host + middleDot + decodedOrAsWritten(parts.last()));
}

} // namespace

QString LinkTitle::clean(const QString& title)
{
    // Every run of white space (newlines included) becomes one blank.
    QString text;
    // A first pass only decides whether anything must change: a white-space character other than a
    // blank, or two white-space characters in a row. A title with single blanks is taken as it is,
    // without rebuilding it.
    bool changed = false;
    for (qsizetype i = 0; i < title.size(); ++i) {
        const bool space = title[i].isSpace();
        if (space && (title[i] != u' ' || (i + 1 < title.size() && title[i + 1].isSpace()))) {
            changed = true;
            break;
        }
    }
    if (changed) {
        text.reserve(title.size());
        // inRun marks being inside a run, so "a \n\tb" becomes "a b".
        bool inRun = false;
        for (QChar c : title) {
            if (c.isSpace()) {
                if (!inRun)
                    text += u' ';
                inRun = true;
            } else {
                text += c;
                inRun = false;
            }
        }
    } else {
        text = title;
    }
    // Trimmed again after the cut, which may end on a blank: a clean title stays as it is.
    return TextRules::trimmed(
        TextRules::graphemePrefix(TextRules::trimmed(text), maximumTitleLength));
}

bool LinkTitle::isGeneric(const QString& title)
{
    // Cleaning first keeps stray white space from hiding a match, so "  Instagram\n" counts as
    // generic.
    return isGenericClean(clean(title));
}

bool LinkTitle::isGenericClean(const QString& cleanTitle)
{
    static const QRegularExpression unreadCounter(QStringLiteral("^\\(\\d+\\)\\s*"),
                                                  QRegularExpression::UseUnicodePropertiesOption);
    QString lowered = cleanTitle;
    // Every text looked for below is ASCII but for "\u2022", which has no case: lowering any
    // other letter changes what is found only where it lowers into ASCII, as "\u0130" (into
    // "i" and a dot above) and the Kelvin sign (into "k") do. Without those, only the ASCII
    // capitals need to change.
    const auto lowersIntoAscii = [](QChar c) { return c.unicode() == 0x0130 || c.unicode() == 0x212A; };
    if (!TextRules::isAscii(lowered) && std::any_of(lowered.cbegin(), lowered.cend(), lowersIntoAscii)) {
        lowered = lowered.toLower();
    } else {
        const auto isUpper = [](QChar c) { return c >= u'A' && c <= u'Z'; };
        // Adding 32 maps 'A'..'Z' onto 'a'..'z'. The loop runs only when a capital is present.
        if (std::any_of(lowered.cbegin(), lowered.cend(), isUpper)) {
            for (QChar& c : lowered) {
                if (isUpper(c))
                    c = QChar(c.unicode() + 32);
            }
        }
    }
    // Strips a counter such as "(12) ", so "(12) Home / X" compares as "home / x". The expression
    // runs only when the text starts with "(".
    if (lowered.startsWith(u'('))
        lowered.remove(unreadCounter);
    return isGenericLowered(lowered);
}

bool LinkTitle::isGenericLoweredClean(QStringView lowered)
{
    if (!lowered.startsWith(u'('))
        return isGenericLowered(lowered);
    static const QRegularExpression unreadCounter(QStringLiteral("^\\(\\d+\\)\\s*"),
                                                  QRegularExpression::UseUnicodePropertiesOption);
    // The copy is made only when a counter may be present.
    return isGenericLowered(lowered.toString().remove(unreadCounter));
}

QString LinkTitle::best(const QString& url, const QString& browserTitle, const QHash<QString, QString>& metadata)
{
    // The keys are tried in priority order, and missing keys are skipped. The first non-generic
    // value wins and is returned cleaned.
    for (const char* key : {"post", "ogTitle", "twitterTitle", "pageTitle"}) {
        const auto it = metadata.constFind(QLatin1String(key));
        if (it != metadata.cend() && !isGeneric(*it))
            return clean(*it);
    }
    if (!isGeneric(browserTitle))
        return clean(browserTitle);
    // Descriptions and headings must also be long enough and must not talk of signing up or
    // logging in.
    for (const char* key : {"description", "heading"}) {
        const auto it = metadata.constFind(QLatin1String(key));
        if (it != metadata.cend() && !isGeneric(*it) && TextRules::graphemeCount(*it) >= minimumSummaryLength
            && !mentionsSignUp(*it))
            return clean(*it);
    }
    // Through its fallback this may return the cleaned generic browser title, possibly empty.
    return titleFromAddress(url, browserTitle);
}

/*
 * Finds where a site's icon might be fetched without any network work. origin rebuilds a page's
 * root address, and resolve turns one link reference into a checked absolute address. declared
 * scans the page's link elements, sorts each by its rel tokens, resolves its href through resolve,
 * and keeps up to four distinct addresses, with plain icons ahead of touch icons. Every address
 * returned has passed Library::validatedURL, either directly or through resolve.
 */
#include "browser/SiteIcon.h"

#include "browser/HtmlLinkElements.h"
#include "library/Library.h"
#include "search/TextRules.h"

#include <QSet>
#include <QStringList>

namespace {

// Counted in grapheme clusters by TextRules and checked before trimming, so blanks around a short
// reference still count toward the limit.
constexpr qsizetype maximumReferenceLength = 4096;
// Caps declared()'s result; the de-duplicating loop stops as soon as the list reaches this size.
constexpr qsizetype maximumIcons = 4;

// Splits a rel value into lower-case tokens on white space, so "Shortcut Icon" yields "shortcut"
// and "icon" and matching ignores case. The loop runs one past the end and treats that position as
// a blank, so the last token is flushed. Runs of blanks give no empty tokens.
QStringList relTokens(const QString& rel)
{
    QStringList tokens;
    qsizetype start = -1;
    const QString lowered = rel.toLower();
    for (qsizetype i = 0; i <= lowered.size(); ++i) {
        const bool space = i == lowered.size() || lowered[i].isSpace();
        if (!space && start < 0) {
            start = i;
        } else if (space && start >= 0) {
            tokens.append(lowered.mid(start, i - start));
            start = -1;
        }
    }
    return tokens;
}

} // namespace

std::optional<WebAddress> SiteIcon::origin(const QString& pageAddress)
{
    const std::optional<WebAddress> page = Library::validatedURL(pageAddress);
    if (!page)
        return std::nullopt;
    QString text = *page->scheme() + QStringLiteral("://") + *page->host();
    // An absent or empty port adds no colon.
    if (page->port() && !page->port()->isEmpty())
        text += u':' + *page->port();
    text += u'/';
    return WebAddress::parse(text);
}

std::optional<WebAddress> SiteIcon::resolve(const std::optional<QString>& reference, const WebAddress& base)
{
    if (!reference || TextRules::graphemeCount(*reference) > maximumReferenceLength)
        return std::nullopt;
    const QString trimmed = TextRules::trimmed(*reference);
    // An empty reference names no icon (resolving it would give the page itself).
    if (trimmed.isEmpty())
        return std::nullopt;
    const std::optional<WebAddress> absolute = base.resolved(trimmed);
    if (!absolute)
        return std::nullopt;
    // Validated again after resolving, because the reference may itself be absolute with any
    // scheme, and only what validatedURL accepts is returned.
    return Library::validatedURL(absolute->text());
}

QList<WebAddress> SiteIcon::declared(const QString& html, const WebAddress& base)
{
    QList<WebAddress> icons;
    QList<WebAddress> touchIcons;
    for (QStringView element : HtmlLinkElements::elements(html)) {
        QHash<QString, QString> attributes = HtmlLinkElements::attributes(element);
        // Only "&amp;" is decoded, so an href written as "a?x=1&amp;y=2" resolves with a plain
        // "&"; other entities stay as written.
        for (QString& value : attributes)
            value.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        const QStringList rel = relTokens(attributes.value(QStringLiteral("rel")));
        // A link carrying both "icon" and a touch-icon token counts only as an icon.
        const bool icon = rel.contains(QStringLiteral("icon"));
        const bool touchIcon = !icon && (rel.contains(QStringLiteral("apple-touch-icon"))
                                         || rel.contains(QStringLiteral("apple-touch-icon-precomposed")));
        if (!icon && !touchIcon)
            continue;
        const auto href = attributes.constFind(QStringLiteral("href"));
        if (href == attributes.cend())
            continue;
        const std::optional<WebAddress> url = resolve(*href, base);
        if (!url)
            continue;
        (icon ? icons : touchIcons).append(*url);
    }

    QList<WebAddress> result;
    QSet<QString> seen;
    // Concatenating the lists puts every icon ahead of every touch icon. Repeats are compared by
    // their address text, and the first occurrence keeps its place.
    for (const WebAddress& url : icons + touchIcons) {
        if (seen.contains(url.text()))
            continue;
        seen.insert(url.text());
        result.append(url);
        if (result.size() == maximumIcons)
            break;
    }
    return result;
}

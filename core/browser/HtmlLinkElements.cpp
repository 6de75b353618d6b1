#include "browser/HtmlLinkElements.h"

#include "search/TextRules.h"

#include <unicode/uchar.h>

namespace {

// The code point at `i`, and the number of UTF-16 units it takes.
char32_t codePointAt(QStringView text, qsizetype i, int* units = nullptr)
{
    int length = 1;
    const char32_t c = TextRules::codePointAt(text, i, &length);
    if (units)
        *units = length;
    return c;
}

char32_t codePointBefore(QStringView text, qsizetype i)
{
    const QChar c = text[i - 1];
    if (c.isLowSurrogate() && i >= 2 && text[i - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[i - 2], c);
    return c.unicode();
}

// A regex word character (\w): alphabetic, a mark, a decimal digit, connector punctuation,
// or a zero-width (non-)joiner.
bool isWordCharacter(char32_t c)
{
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
    if (c == 0x200C || c == 0x200D)
        return true;
    if (u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC))
        return true;
    const int8_t type = u_charType(UChar32(c));
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK
        || type == U_DECIMAL_DIGIT_NUMBER || type == U_CONNECTOR_PUNCTUATION;
}

bool isSpace(char32_t c)
{
    if (c < 0x80)
        return c == u' ' || (c >= 0x09 && c <= 0x0D);
    return u_isUWhiteSpace(UChar32(c));
}

// "<link" at `i`, letters compared without regard to case.
bool startsLinkTag(QStringView html, qsizetype i)
{
    static constexpr char16_t name[] = u"link";
    if (i + 5 > html.size())
        return false;
    for (int k = 0; k < 4; ++k) {
        if (html[i + 1 + k].toCaseFolded() != QChar(name[k]))
            return false;
    }
    return true;
}

// Skips white space from `i`; returns the first position that is not white space.
qsizetype skipSpace(QStringView text, qsizetype i)
{
    while (i < text.size()) {
        int units = 1;
        if (!isSpace(codePointAt(text, i, &units)))
            break;
        i += units;
    }
    return i;
}

// The end of the run of name characters ([\w-]) that starts at `i`.
qsizetype nameEnd(QStringView text, qsizetype i)
{
    while (i < text.size()) {
        int units = 1;
        const char32_t c = codePointAt(text, i, &units);
        if (c != u'-' && !isWordCharacter(c))
            break;
        i += units;
    }
    return i;
}

} // namespace

QList<QStringView> HtmlLinkElements::elements(QStringView html)
{
    QList<QStringView> result;
    qsizetype from = 0;
    while (from < html.size()) {
        const qsizetype start = html.indexOf(u'<', from);
        if (start < 0)
            break;
        if (!startsLinkTag(html, start)) {
            from = start + 1;
            continue;
        }
        const qsizetype afterName = start + 5;
        // "\b": the name must not run on into another word character ("<linkage" is no link).
        if (afterName < html.size() && isWordCharacter(codePointAt(html, afterName))) {
            from = start + 1;
            continue;
        }
        const qsizetype close = html.indexOf(u'>', afterName);
        if (close < 0)
            break; // no element can close after this point
        result.append(html.mid(start, close - start + 1));
        from = close + 1;
    }
    return result;
}

QHash<QString, QString> HtmlLinkElements::attributes(QStringView element)
{
    QHash<QString, QString> result;
    // Where the last quote of each kind stands, so that an unclosed quote is recognised
    // without searching the rest of the element again for every attribute.
    const qsizetype lastDouble = element.lastIndexOf(u'"');
    const qsizetype lastSingle = element.lastIndexOf(u'\'');

    qsizetype i = 0;
    while (i < element.size()) {
        int units = 1;
        const char32_t c = codePointAt(element, i, &units);
        const bool startsName = c == u'-' || isWordCharacter(c);
        // A name starts only where no name character precedes it: a match that starts inside
        // a run of name characters fails exactly when the whole run fails.
        if (!startsName || (i > 0 && (codePointBefore(element, i) == u'-'
                                       || isWordCharacter(codePointBefore(element, i))))) {
            i += units;
            continue;
        }
        const qsizetype nameStop = nameEnd(element, i);
        qsizetype p = skipSpace(element, nameStop);
        if (p >= element.size() || element[p] != u'=') {
            i = nameStop;
            continue;
        }
        p = skipSpace(element, p + 1);
        qsizetype valueStart = -1;
        qsizetype valueEnd = -1;
        qsizetype matchEnd = -1;
        if (p < element.size()) {
            const QChar quote = element[p];
            const qsizetype lastQuote = quote == u'"' ? lastDouble : quote == u'\'' ? lastSingle : -1;
            if ((quote == u'"' || quote == u'\'') && lastQuote > p) {
                const qsizetype closing = element.indexOf(quote, p + 1);
                valueStart = p + 1;
                valueEnd = closing;
                matchEnd = closing + 1;
            } else {
                // Unquoted: up to white space or ">" (an unclosed quote is part of the value).
                qsizetype q = p;
                while (q < element.size()) {
                    int n = 1;
                    const char32_t v = codePointAt(element, q, &n);
                    if (v == u'>' || isSpace(v))
                        break;
                    q += n;
                }
                if (q > p) {
                    valueStart = p;
                    valueEnd = q;
                    matchEnd = q;
                }
            }
        }
        if (matchEnd < 0) {
            i = nameStop;
            continue;
        }
        result.insert(element.mid(i, nameStop - i).toString().toLower(),
                      element.mid(valueStart, valueEnd - valueStart).toString());
        i = matchEnd;
    }
    return result;
}

/*
 * Reads URL references. parse() checks the text with uriparser, then splits it itself using the
 * RFC 3986 appendix B rules, so each component stays a substring as written. parseLenient() first
 * repairs text that fails: it percent-encodes the path, query and fragment and writes a non-ASCII
 * host in ACE form, then parses again. plain() recognises simple http(s) addresses by scanning
 * alone. resolved() hands both texts to uriparser's resolver and parses what it writes.
 */
#include "capture/WebAddress.h"

#include "search/TextRules.h"

#include <QByteArray>
#include <QUrl>

#include <uriparser/Uri.h>

#include <array>

namespace {

// Owns a parsed uriparser structure.
struct ParsedUri {
    // ok records whether uriparser filled the members that the destructor must free.
    UriUriA uri{};
    bool ok = false;
    ParsedUri() = default;
    // Copying is deleted so the members are freed exactly once.
    ParsedUri(const ParsedUri&) = delete;
    ParsedUri& operator=(const ParsedUri&) = delete;
    ~ParsedUri()
    {
        if (ok)
            uriFreeUriMembersA(&uri);
    }
    bool parse(const QByteArray& bytes)
    {
        const char* errorPos = nullptr;
        // The whole byte range must form one reference. Anything else leaves ok false.
        ok = uriParseSingleUriExA(&uri, bytes.constData(), bytes.constData() + bytes.size(),
                                  &errorPos)
             == URI_SUCCESS;
        return ok;
    }
};

// The five parts of a reference by the splitting expression of RFC 3986 appendix B, which
// accepts any text.
struct Pieces {
    std::optional<QString> scheme;
    std::optional<QString> authority;
    QString path;
    std::optional<QString> query;
    std::optional<QString> fragment;
};

Pieces split(const QString& text)
{
    Pieces pieces;
    qsizetype i = 0;
    const qsizetype n = text.size();
    // scheme: [^:/?#]+ followed by ":"
    qsizetype j = 0;
    while (j < n && text[j] != u':' && text[j] != u'/' && text[j] != u'?' && text[j] != u'#')
        ++j;
    // j > 0 keeps ":x" from having an empty scheme. A '/', '?' or '#' before the colon means no
    // scheme, so "/a:b" is all path.
    if (j > 0 && j < n && text[j] == u':') {
        pieces.scheme = text.first(j);
        i = j + 1;
    }
    if (n - i >= 2 && text[i] == u'/' && text[i + 1] == u'/') {
        qsizetype k = i + 2;
        while (k < n && text[k] != u'/' && text[k] != u'?' && text[k] != u'#')
            ++k;
        pieces.authority = text.mid(i + 2, k - i - 2);
        i = k;
    }
    qsizetype k = i;
    while (k < n && text[k] != u'?' && text[k] != u'#')
        ++k;
    pieces.path = text.mid(i, k - i);
    i = k;
    if (i < n && text[i] == u'?') {
        k = i + 1;
        while (k < n && text[k] != u'#')
            ++k;
        pieces.query = text.mid(i + 1, k - i - 1);
        i = k;
    }
    if (i < n && text[i] == u'#')
        pieces.fragment = text.mid(i + 1);
    return pieces;
}

bool isAllowedAsIs(uchar c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // unreserved marks, sub-delims and the gen-delims a path, query or fragment may hold
    return QByteArrayView("-._~!$&'()*+,;=:@/?").contains(char(c));
}

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Percent-encodes what a path, query or fragment may not hold.
QString encodePiece(const QString& piece)
{
    const QByteArray bytes = piece.toUtf8();
    QByteArray out;
    out.reserve(bytes.size() + 8);
    static const char hex[] = "0123456789ABCDEF";
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar c = uchar(bytes[i]);
        // A valid escape keeps its "%", and its two digits pass through on the next steps as
        // allowed characters. So "a%20b c" becomes "a%20b%20c" and "100%" becomes "100%25".
        if (c == '%' && i + 2 < bytes.size() && isHex(bytes[i + 1]) && isHex(bytes[i + 2])) {
            out.append('%');
        } else if (c != '%' && isAllowedAsIs(c)) {
            out.append(char(c));
        } else {
            out.append('%');
            // Each UTF-8 byte is escaped by itself, so "é" becomes "%C3%A9".
            out.append(hex[c >> 4]);
            out.append(hex[c & 0xF]);
        }
    }
    // Every output byte is ASCII.
    return QString::fromLatin1(out);
}

} // namespace

namespace {
// isAllowedAsIs for each ASCII character.
const auto kAllowedAsIs = [] {
    // Built once so that plain() checks each character by index.
    std::array<bool, 128> allowed{};
    for (int c = 0; c < 128; ++c)
        allowed[size_t(c)] = isAllowedAsIs(uchar(c));
    return allowed;
}();
} // namespace

std::optional<WebAddress::Plain> WebAddress::plain(QStringView text)
{
    qsizetype i;
    // Only these lower-case prefixes qualify. Other texts answer nothing and must go through
    // parse().
    if (text.startsWith(u"https://"))
        i = 8;
    else if (text.startsWith(u"http://"))
        i = 7;
    else
        return std::nullopt;
    const qsizetype n = text.size();
    const qsizetype hostStart = i;
    while (i < n) {
        const char16_t c = text[i].unicode();
        // The host ends at the first other character. A capital or '@' there then fails, because
        // only ':', '/', '?', '#' or the end may follow.
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'-'))
            break;
        ++i;
    }
    Plain plain;
    plain.host = text.sliced(hostStart, i - hostStart);
    if (plain.host.isEmpty())
        return std::nullopt;
    if (i < n && text[i] == u':') {
        const qsizetype portStart = ++i;
        while (i < n && text[i] >= u'0' && text[i] <= u'9')
            ++i;
        if (i == portStart)
            return std::nullopt;
    }
    if (i == n)
        return plain;
    if (text[i] != u'/' && text[i] != u'?' && text[i] != u'#')
        return std::nullopt;
    plain.rootPath = text[i] == u'/' && (i + 1 == n || text[i + 1] == u'?' || text[i + 1] == u'#');
    bool fragment = false;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'#') {
            if (fragment)
                return std::nullopt;
            fragment = true;
        } else if (c == u'%') {
            const auto hexAt = [&](qsizetype k) { return text[k].unicode() < 0x80 && isHex(char(text[k].unicode())); };
            if (i + 2 >= n || !hexAt(i + 1) || !hexAt(i + 2))
                return std::nullopt;
        } else if (c >= 0x80 || !kAllowedAsIs[c]) {
            return std::nullopt;
        }
    }
    return plain;
}

std::optional<WebAddress> WebAddress::fromValidText(const QString& text)
{
    const Pieces pieces = split(text);
    WebAddress address;
    address.m_text = text;
    address.m_scheme = pieces.scheme;
    address.m_path = pieces.path;
    address.m_query = pieces.query;
    address.m_fragment = pieces.fragment;
    if (pieces.authority) {
        QString rest = *pieces.authority;
        // The first "@" ends the user information.
        const qsizetype at = rest.indexOf(u'@');
        if (at >= 0) {
            address.m_userInfo = rest.first(at);
            rest = rest.mid(at + 1);
        }
        // A port follows the last ":" that is not inside an IP literal.
        const qsizetype colon = rest.lastIndexOf(u':');
        const qsizetype bracket = rest.lastIndexOf(u']');
        // "[::1]:8080" gives port "8080" and host "[::1]". In "[::1]" the last colon lies inside
        // the brackets, so there is no port. "a.b:" gives an empty port.
        if (colon >= 0 && colon > bracket) {
            address.m_port = rest.mid(colon + 1);
            rest.truncate(colon);
        }
        address.m_host = rest;
    }
    return address;
}

std::optional<WebAddress> WebAddress::parse(const QString& text)
{
    // Checked before toLatin1, which cannot carry characters beyond Latin-1.
    if (!TextRules::isAscii(text))
        return std::nullopt; // a URI holds only ASCII characters
    ParsedUri parsed;
    if (!parsed.parse(text.toLatin1()))
        return std::nullopt;
    return fromValidText(text);
}

std::optional<WebAddress> WebAddress::parseLenient(const QString& text)
{
    // Text that is already valid is read unchanged.
    if (auto strict = parse(text))
        return strict;
    Pieces pieces = split(text);
    QString encoded;
    if (pieces.scheme)
        encoded += *pieces.scheme + u':';
    if (pieces.authority) {
        QString authority = *pieces.authority;
        // An ASCII authority is kept as written, and the final parse decides whether it is valid.
        if (!TextRules::isAscii(authority)) {
            // An internationalised host is written in its ASCII-compatible (punycode) form.
            QString userInfo;
            const qsizetype at = authority.indexOf(u'@');
            if (at >= 0) {
                // The user information keeps its "@" and the port keeps its ":", so reassembly
                // only concatenates.
                userInfo = authority.first(at + 1);
                authority = authority.mid(at + 1);
            }
            QString port;
            const qsizetype colon = authority.lastIndexOf(u':');
            if (colon >= 0 && authority.lastIndexOf(u']') < colon) {
                port = authority.mid(colon);
                authority.truncate(colon);
            }
            const QByteArray ace = QUrl::toAce(authority);
            // QUrl::toAce gives an empty result when the host cannot be converted.
            if (ace.isEmpty())
                return std::nullopt;
            authority = userInfo + QString::fromLatin1(ace) + port;
        }
        encoded += QStringLiteral("//") + authority;
    }
    encoded += encodePiece(pieces.path);
    if (pieces.query)
        encoded += u'?' + encodePiece(*pieces.query);
    if (pieces.fragment)
        encoded += u'#' + encodePiece(*pieces.fragment);
    // Can still fail, for example for an ASCII authority holding a space.
    return parse(encoded);
}

QString WebAddress::rebuilt() const
{
    QString text;
    text.reserve(m_text.size());
    if (m_scheme)
        text += *m_scheme + u':';
    // "//" is written only when a host is present, and user information and port only inside it.
    if (m_host) {
        text += QStringLiteral("//");
        if (m_userInfo)
            text += *m_userInfo + u'@';
        text += *m_host;
        if (m_port)
            text += u':' + *m_port;
    }
    text += m_path;
    if (m_query)
        text += u'?' + *m_query;
    if (m_fragment)
        text += u'#' + *m_fragment;
    return text;
}

std::optional<WebAddress> WebAddress::resolved(const QString& reference) const
{
    // Resolution needs an absolute base.
    if (!isAbsolute())
        return std::nullopt;
    // Read leniently, so "page two.html" is encoded before resolving.
    const std::optional<WebAddress> relative = parseLenient(reference);
    if (!relative)
        return std::nullopt;
    ParsedUri base;
    ParsedUri rel;
    const QByteArray baseBytes = rebuilt().toLatin1();
    const QByteArray relBytes = relative->rebuilt().toLatin1();
    if (!base.parse(baseBytes) || !rel.parse(relBytes))
        return std::nullopt;
    UriUriA result{};
    // Strict RFC 3986 resolution: a reference with its own scheme is taken as absolute.
    if (uriAddBaseUriExA(&result, &rel.uri, &base.uri, URI_RESOLVE_STRICTLY) != URI_SUCCESS)
        return std::nullopt;
    std::optional<WebAddress> answer;
    int required = 0;
    if (uriToStringCharsRequiredA(&result, &required) == URI_SUCCESS) {
        // The size is asked for first, and one more byte holds the terminator.
        QByteArray out(required + 1, '\0');
        int written = 0;
        if (uriToStringA(out.data(), &result, required + 1, &written) == URI_SUCCESS) {
            out.truncate(qstrlen(out.constData()));
            answer = parse(QString::fromLatin1(out));
        }
    }
    // Reached after every successful resolution, so the result's members are always freed.
    uriFreeUriMembersA(&result);
    return answer;
}

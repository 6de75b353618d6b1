#pragma once

#include <QString>

#include <optional>

// A URL reference (RFC 3986) read by uriparser, with every component kept exactly as written:
// no case change, no percent-decoding, no default-port removal, no path normalisation.
class WebAddress {
public:
    // Reads the text as an RFC 3986 URI reference; nothing if it is not one.
    static std::optional<WebAddress> parse(const QString& text);

    // Like parse, but first percent-encodes (as UTF-8) the characters a URL may not hold in its
    // path, query and fragment (spaces, non-ASCII letters, a "%" that starts no escape), and
    // writes a non-ASCII host in its ASCII-compatible form. Text that is a valid reference
    // already is read unchanged.
    static std::optional<WebAddress> parseLenient(const QString& text);

    // The text the components were read from (after the lenient encoding, if any).
    const QString& text() const { return m_text; }

    const std::optional<QString>& scheme() const { return m_scheme; }
    // Present when the reference has an authority ("//…"), even an empty one.
    bool hasAuthority() const { return m_host.has_value(); }
    const std::optional<QString>& userInfo() const { return m_userInfo; }
    // The host as written; present (possibly empty) when there is an authority.
    const std::optional<QString>& host() const { return m_host; }
    const std::optional<QString>& port() const { return m_port; }
    const QString& path() const { return m_path; }
    const std::optional<QString>& query() const { return m_query; }
    const std::optional<QString>& fragment() const { return m_fragment; }

    bool isAbsolute() const { return m_scheme.has_value(); }

    // The text made from the components, for callers that changed some of them.
    QString rebuilt() const;

    void setScheme(std::optional<QString> scheme) { m_scheme = std::move(scheme); }
    void setHost(std::optional<QString> host) { m_host = std::move(host); }
    void setPath(QString path) { m_path = std::move(path); }

    // The reference resolved against this address (RFC 3986 section 5.2), or nothing when this
    // address is not absolute or the reference is not a URL reference. The reference is read
    // leniently.
    std::optional<WebAddress> resolved(const QString& reference) const;

    bool operator==(const WebAddress& other) const { return m_text == other.m_text; }

    // What a plain address tells without being read: "http://" or "https://", a host of
    // lower-case letters, digits, dots and hyphens, perhaps a port of digits, then nothing, or
    // "/", "?" or "#" and a rest of characters a URL holds as they are (percent escapes
    // included, one "#" at most). Such a text is always a valid reference, so parse() gives it
    // these very components, at a fraction of the cost.
    struct Plain {
        QStringView host;
        bool rootPath = false; // the path is "/" alone
    };
    static std::optional<Plain> plain(QStringView text);

private:
    static std::optional<WebAddress> fromValidText(const QString& text);

    QString m_text;
    std::optional<QString> m_scheme;
    std::optional<QString> m_userInfo;
    std::optional<QString> m_host;
    std::optional<QString> m_port;
    QString m_path;
    std::optional<QString> m_query;
    std::optional<QString> m_fragment;
};

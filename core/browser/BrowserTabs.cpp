/*
 * Decodes and encodes the tab records exchanged with the browser automation programs. decodeArray
 * parses a whole JSON array and hands each object to the record's fromJson, which reads every
 * member through the typed helpers; one wrong member or entry turns the whole answer into nothing.
 * Identity strings and host-based domains come from two shared helpers, so OpenBrowserTab and
 * BrowserTabSnapshot build them the same way. CapturedTabTarget is also written back out as
 * compact JSON text through JsonLiteral.
 */
#include "browser/BrowserTabs.h"

#include "browser/JsonLiteral.h"
#include "common/JsonNumber.h"
#include "capture/WebAddress.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Typed reads of one member; nothing when it is missing or of another type.
std::optional<QString> stringMember(const QJsonObject& object, const char* key)
{
    // A missing key yields an undefined value, which fails isString like any other wrong type.
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

template <typename Int> std::optional<Int> integerMember(const QJsonObject& object, const char* key)
{
    // What counts as a whole number that fits Int is decided by JsonNumber::whole.
    return JsonNumber::whole<Int>(object.value(QLatin1String(key)));
}

std::optional<bool> boolMember(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

template <typename Record> std::optional<QList<Record>> decodeArray(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // A parse error or a top-level object gives nothing rather than an empty list; an empty array
    // gives an empty list.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<Record> records;
    const QJsonArray array = document.array();
    records.reserve(array.size());
    for (const QJsonValue& entry : array) {
        // All or nothing: records already decoded are discarded along with the whole answer.
        if (!entry.isObject())
            return std::nullopt;
        std::optional<Record> record = Record::fromJson(entry.toObject());
        if (!record)
            return std::nullopt;
        records.append(std::move(*record));
    }
    return records;
}

QString tabIdentity(const QString& browserID, const QString& windowID, const QString& tabID,
                    int index)
{
    // Example: browser "b", window "7", empty tab ID and index 3 give "b:7::3"; the index keeps
    // apart tabs whose tabID is empty.
    return browserID + u':' + windowID + u':' + tabID + u':' + QString::number(index);
}

// The URL's host with every "www." removed; nothing when it does not parse or has no host.
std::optional<QString> hostWithoutWWW(const QString& url)
{
    const std::optional<WebAddress> address = WebAddress::parseLenient(url);
    if (!address || !address->host() || address->host()->isEmpty())
        return std::nullopt;
    QString host = *address->host();
    host.remove(QStringLiteral("www."), Qt::CaseSensitive);
    return host;
}

} // namespace

QString OpenBrowserTab::id() const
{
    return tabIdentity(browserID, windowID, tabID, index);
}

QString OpenBrowserTab::domain() const
{
    // Falls back to the URL text itself when no host can be read.
    return hostWithoutWWW(url).value_or(url);
}

std::optional<OpenBrowserTab> OpenBrowserTab::fromJson(const QJsonObject& object)
{
    const auto browserID = stringMember(object, "browserID");
    const auto browserName = stringMember(object, "browserName");
    const auto windowID = stringMember(object, "windowID");
    const auto tabID = stringMember(object, "tabID");
    const auto index = integerMember<int>(object, "index");
    const auto title = stringMember(object, "title");
    const auto url = stringMember(object, "url");
    // Every member is required; members beyond these seven are ignored.
    if (!browserID || !browserName || !windowID || !tabID || !index || !title || !url)
        return std::nullopt;
    return OpenBrowserTab{*browserID, *browserName, *windowID, *tabID, *index, *title, *url};
}

std::optional<QList<OpenBrowserTab>> OpenBrowserTab::decodeList(const QByteArray& json)
{
    return decodeArray<OpenBrowserTab>(json);
}

QString BrowserTabSnapshot::id() const
{
    return tabIdentity(browserID, windowID, tabID, index);
}

QString BrowserTabSnapshot::domain() const
{
    // Unlike OpenBrowserTab::domain, a URL without a host yields empty text.
    return hostWithoutWWW(url).value_or(QString());
}

QJsonObject BrowserTabSnapshot::toJson() const
{
    // Uses the same member names that fromJson reads.
    return {
        {QStringLiteral("browserID"), browserID}, {QStringLiteral("browserName"), browserName},
        {QStringLiteral("windowID"), windowID},   {QStringLiteral("windowIndex"), windowIndex},
        {QStringLiteral("tabID"), tabID},         {QStringLiteral("index"), index},
        {QStringLiteral("title"), title},         {QStringLiteral("url"), url},
        {QStringLiteral("isActive"), isActive},   {QStringLiteral("isEmpty"), isEmpty},
    };
}

std::optional<BrowserTabSnapshot> BrowserTabSnapshot::fromJson(const QJsonObject& object)
{
    const auto browserID = stringMember(object, "browserID");
    const auto browserName = stringMember(object, "browserName");
    const auto windowID = stringMember(object, "windowID");
    const auto windowIndex = integerMember<int>(object, "windowIndex");
    const auto tabID = stringMember(object, "tabID");
    const auto index = integerMember<int>(object, "index");
    const auto title = stringMember(object, "title");
    const auto url = stringMember(object, "url");
    // The two flags must be JSON booleans; numbers such as 0 or 1 reject the record.
    const auto isActive = boolMember(object, "isActive");
    const auto isEmpty = boolMember(object, "isEmpty");
    if (!browserID || !browserName || !windowID || !windowIndex || !tabID || !index || !title ||
        !url || !isActive || !isEmpty)
        return std::nullopt;
    return BrowserTabSnapshot{*browserID, *browserName, *windowID, *windowIndex, *tabID,
                              *index,     *title,       *url,      *isActive,    *isEmpty};
}

std::optional<QList<BrowserTabSnapshot>> BrowserTabSnapshot::decodeList(const QByteArray& json)
{
    return decodeArray<BrowserTabSnapshot>(json);
}

std::optional<CapturedTabTarget> CapturedTabTarget::fromJson(const QJsonObject& object)
{
    const auto windowID = stringMember(object, "windowID");
    const auto index = integerMember<int>(object, "index");
    const auto url = stringMember(object, "url");
    const auto safari = boolMember(object, "safari");
    const auto browserID = stringMember(object, "browserID");
    const auto processID = integerMember<qint32>(object, "processID");
    if (!windowID || !index || !url || !safari || !browserID || !processID)
        return std::nullopt;
    std::optional<QString> tabID;
    // tabID is optional: missing or null means absent, a string is kept, and any other type, a
    // number for instance, rejects the whole record.
    const QJsonValue tab = object.value(QLatin1String("tabID"));
    if (tab.isString())
        tabID = tab.toString();
    else if (!tab.isUndefined() && !tab.isNull())
        return std::nullopt;
    return CapturedTabTarget{*windowID, *index, tabID, *url, *safari, *browserID, *processID};
}

QString CapturedTabTarget::toJsonLiteral() const
{
    JsonLiteral::Object object;
    // Members are written in the order they are added, and add returns the object so calls chain.
    object.add(QStringLiteral("windowID"), JsonLiteral::string(windowID))
        .add(QStringLiteral("index"), JsonLiteral::number(index));
    // An absent tabID is left out rather than written as null; fromJson accepts either form.
    if (tabID)
        object.add(QStringLiteral("tabID"), JsonLiteral::string(*tabID));
    object.add(QStringLiteral("url"), JsonLiteral::string(url))
        .add(QStringLiteral("safari"), JsonLiteral::boolean(safari))
        .add(QStringLiteral("browserID"), JsonLiteral::string(browserID))
        .add(QStringLiteral("processID"), JsonLiteral::number(processID));
    return object.text();
}

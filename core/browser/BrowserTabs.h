#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// Browser tabs as the rest of the system sees them. All three records come from the JSON
// answers of the automation programs; decoding checks every member's type, and one entry that
// does not fit fails the whole answer.

// One web tab as the open-tab search lists it.
struct OpenBrowserTab {
    QString browserID;
    QString browserName;
    QString windowID;
    QString tabID; // empty for the Safari family
    int index = 0; // 1-based position in its window
    QString title;
    QString url;

    // browserID:windowID:tabID:index
    QString id() const;
    // The host without any "www.", or the URL text when it has no host.
    QString domain() const;

    static std::optional<OpenBrowserTab> fromJson(const QJsonObject& object);
    // A JSON array of tabs; nothing when it is not one or any entry does not fit.
    static std::optional<QList<OpenBrowserTab>> decodeList(const QByteArray& json);

    bool operator==(const OpenBrowserTab&) const = default;
};

// One tab of any kind as the tab cleanup sees it.
struct BrowserTabSnapshot {
    QString browserID;
    QString browserName;
    QString windowID;
    int windowIndex = 0; // 1-based position in the browser's window list
    QString tabID;       // empty for the Safari family
    int index = 0;       // 1-based position in its window
    QString title;
    QString url;
    bool isActive = false;
    bool isEmpty = false;

    // browserID:windowID:tabID:index; the same for two snapshots that differ only in state.
    QString id() const;
    // The host without any "www.", or the empty text when the URL has no host.
    QString domain() const;

    QJsonObject toJson() const;
    static std::optional<BrowserTabSnapshot> fromJson(const QJsonObject& object);
    static std::optional<QList<BrowserTabSnapshot>> decodeList(const QByteArray& json);

    bool operator==(const BrowserTabSnapshot&) const = default;
};

// What a capture remembers about a captured tab so it can be found again and closed.
struct CapturedTabTarget {
    QString windowID;
    int index = -1;               // Safari family: 0-based position; Chromium family: -1
    std::optional<QString> tabID; // Chromium family only
    QString url;                  // exactly as the browser reported it
    bool safari = false;
    QString browserID;
    qint32 processID = 0;

    // tabID may be missing or null; every other member is required.
    static std::optional<CapturedTabTarget> fromJson(const QJsonObject& object);
    // Compact JSON, members in field order, tabID left out when absent; every string goes
    // through the JSON-literal writer, so the text is safe to write into a program.
    QString toJsonLiteral() const;

    bool operator==(const CapturedTabTarget&) const = default;
};

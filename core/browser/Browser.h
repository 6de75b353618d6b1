#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A browser the application can script: its bundle identifier and the display name used in
// saved links, notices and messages.
struct Browser {
    QString id;
    QString name;

    // The ten supported browsers. Every path that walks browsers goes in this order.
    static const QList<Browser>& supported();

    // The supported browser with exactly this identifier.
    static std::optional<Browser> find(const QString& id);

    // True for "com.apple.Safari" and "com.apple.SafariTechnologyPreview" (exact comparison);
    // every other supported browser belongs to the Chromium family.
    static bool isSafariFamily(const QString& id);
    bool isSafariFamily() const { return isSafariFamily(id); }

    // Bundle-identifier prefixes of browsers that are recognised but cannot be captured from,
    // in the order they are tested.
    static const QStringList& unsupportedPrefixes();

    bool operator==(const Browser&) const = default;
};

#pragma once

#include "library/LinkImportance.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// One saved web link. A plain value: copy it, change its fields, compare it field by field.
struct SavedLink {
    QUuid id;
    QString url;
    QString title;
    std::optional<QString> iconURL;
    QString browser;
    double createdAt = 0; // seconds since 2001-01-01 00:00:00 UTC (see ReferenceTime)
    QString collection;
    QString note;
    QStringList tags;
    bool isFavorite = false;
    bool isArchived = false;
    std::optional<LinkImportance> importance;

    // The longest tag, in user-perceived characters.
    static constexpr qsizetype maximumTagLength = 50;

    // An empty record (null id); the library file reader fills it.
    SavedLink() = default;

    // A new record with a random id, made at `createdAt` (the caller passes "now"). The texts
    // are taken unchanged: no trimming, no validation.
    SavedLink(const QString& url, const QString& title, const QString& browser,
              const QString& collection, double createdAt);

    // The one tag normalisation: each tag normalised as normalizedTag does; empty tags dropped;
    // later duplicates under tagKey dropped, keeping the first form and the order of first
    // appearance. Normalising a normalised list changes nothing.
    static QStringList normalizedTags(const QStringList& tags);

    // One tag without blanks and "#" at either end, cut to 50 user-perceived characters, and
    // freed again of any blank or "#" the cut left at its end; empty when nothing is left
    // (normalizedTags then drops it).
    static QString normalizedTag(const QString& tag);

    // The key under which normalizedTags counts two tags as the same: the lower-case form in
    // NFC, so that letter case and canonically equivalent spellings ("é" as one character or
    // as "e" with a combining accent) do not make two tags.
    static QString tagKey(const QString& normalizedTag);

    // The tags of a comma-separated text, normalised.
    static QStringList parseTags(const QString& text);

    // The site name shown for the link: the URL's host with every "www." removed, or the URL
    // text when it has no host.
    QString domain() const;

    // True when LinkSearch::score gives the link a score for the query (an empty query matches).
    bool matches(const QString& query) const;

    bool operator==(const SavedLink&) const = default;
};

// Its members hold no pointers into themselves, so the list may move records with memmove.
Q_DECLARE_TYPEINFO(SavedLink, Q_RELOCATABLE_TYPE);

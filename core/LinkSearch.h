#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// Case- and accent-insensitive folding and the one relevance score of the system.
namespace LinkSearch {

// Folds the text for comparisons that ignore letter case and accents: full Unicode case
// folding (Turkic rules for the dotted and dotless i when the current locale's language is
// Turkish or Azerbaijani), then canonical decomposition, nonspacing and enclosing marks
// removed, then NFC. Nothing else changes: no trimming, no punctuation removal.
QString folded(const QString& text);

// How well a record matches a query typed by the user: nothing when it does not match, 0 for a
// blank query, otherwise 1 or more (larger is better). `extra` is searched with the lowest weight.
std::optional<int> score(const QString& query, const QString& title, const QString& url,
                         const QString& note, const QStringList& tags, const QString& extra);

// The set of adjacent character pairs of a text, hashed into 512 bits. A text can contain
// another only if the other's pairs are all in its set, so comparing the sets rules most
// records out of a search without reading their text.
struct PairSet {
    std::array<quint64, 8> bits{};

    void add(QStringView text);
    bool containsAll(const PairSet& other) const
    {
        quint64 missing = 0;
        for (std::size_t i = 0; i < bits.size(); ++i)
            missing |= other.bits[i] & ~bits[i];
        return missing == 0;
    }
};

// A query trimmed, folded and split into terms once, for scoring many records.
class PreparedQuery {
public:
    explicit PreparedQuery(const QString& query);

    // True when the query is blank: every record scores 0.
    bool isBlank() const { return m_folded.isEmpty(); }
    const QString& folded() const { return m_folded; }
    const QStringList& terms() const { return m_terms; }
    // The character pairs every matching record holds somewhere in its fields.
    const PairSet& requiredPairs() const { return m_requiredPairs; }

private:
    QString m_folded;
    QStringList m_terms;
    PairSet m_requiredPairs;
};

// The folded fields of one record, kept in one buffer so that a term is looked for once.
class FoldedRecord {
public:
    FoldedRecord() = default;
    FoldedRecord(const QString& title, const QString& url, const QString& note,
                 const QStringList& tags, const QString& extra);

    // The score of this record for the query. Without `useExtra` the record is scored as if its
    // extra text were empty.
    std::optional<int> score(const PreparedQuery& query, bool useExtra = true) const;

private:
    QStringView title() const;
    QStringView tagsRegion() const;
    QStringView url() const;
    QStringView note() const;
    QStringView extra() const;
    int pointsForTerm(QStringView term, bool useExtra) const;

    // title SEP tag SEP tag … SEP url SEP note SEP extra, where SEP is kSeparator.
    QString m_text;
    PairSet m_pairs; // of m_text
    quint32 m_titleEnd = 0;
    quint32 m_tagsEnd = 0; // the tags run from m_titleEnd + 1 to here
    quint32 m_urlEnd = 0;
    quint32 m_noteEnd = 0;
};

} // namespace LinkSearch

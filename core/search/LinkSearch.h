#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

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

// --- The compact folded form the search scans -------------------------------------------------
//
// Folded text is held as bytes, one to three per UTF-16 unit (each unit encoded on its own, as
// UTF-8 encodes a code point, surrogates included). A byte search then finds exactly what a
// search over the UTF-16 units finds, in half the memory for most text, and the byte 0xFF,
// which no text encodes to, can end every field: no tag, title or term can hold it.

// True when the current locale folds with the Turkic rules for the dotted and dotless i.
bool usesTurkicCaseRules();

// While one lives, folding on its thread follows the rules it was given rather than looking up
// the current locale for every text (which costs more than folding a short text, and makes
// threads that fold side by side contend for the locale's shared data). For work that folds
// many texts on several threads: the rules are taken once, on the thread that hands out the
// work, and fixed on each thread that does it.
class FixedCaseRules {
public:
    explicit FixedCaseRules(bool turkic);
    ~FixedCaseRules();
    FixedCaseRules(const FixedCaseRules&) = delete;
    FixedCaseRules& operator=(const FixedCaseRules&) = delete;

private:
    int m_previous;
};

// Appends the text, folded, in the compact form.
void appendFolded(QByteArray& out, const QString& text, bool turkic);

// The most bytes the compact form of a folded text takes per UTF-16 unit of the text.
constexpr qsizetype kMostFoldedBytesPerUnit = 9;

// Writes the text, folded, in the compact form at `out`, which has room for
// kMostFoldedBytesPerUnit bytes per unit of the text; answers where the form ends.
char* appendFolded(char* out, const QString& text, bool turkic);

// The bytes of the compact form of a text that is already folded.
QByteArray encoded(QStringView text);

// Where the fields of one record lie in a buffer of compact folded text:
// title FF (FF tag)* url FF note FF extra FF, each field's end given as an offset.
struct RecordLayout {
    quint32 start = 0;
    quint32 titleEnd = 0; // the tags follow, each after its own FF
    quint32 tagsEnd = 0;  // an FF, then the url
    quint32 urlEnd = 0;   // an FF, then the note
    quint32 noteEnd = 0;  // an FF, then the extra text
    quint32 end = 0;      // the record's closing FF
};

// Appends one record to the buffer and answers where its fields lie.
RecordLayout appendRecord(QByteArray& buffer, const QString& title, const QString& url,
                          const QString& note, const QStringList& tags, const QString& extra,
                          bool turkic);

// A query trimmed, folded and split into terms once, for scoring many records.
class PreparedQuery {
public:
    explicit PreparedQuery(const QString& query);

    // True when the query is blank: every record scores 0.
    bool isBlank() const { return m_folded.isEmpty(); }
    const QString& folded() const { return m_folded; }
    const QStringList& terms() const { return m_terms; }

    // True when every record this query matches also matches `earlier` (the query was typed
    // on from it): its folded text goes on from the earlier one, and the earlier one's last
    // term is not a tag term that the new query lengthened.
    bool narrows(const PreparedQuery& earlier) const;

    // --- for the searches over compact folded text
    struct Term {
        QString text;       // folded
        QByteArray bytes;   // compact form; for a tag term, of the name after "#"
        bool isTag = false; // "#name": the name must equal a tag
        bool isWord = false; // every user-perceived character is a letter or a number
    };
    const QList<Term>& compactTerms() const { return m_compactTerms; }
    const QByteArray& foldedBytes() const { return m_foldedBytes; }
    // The bytes every matching record holds, the most telling ones: the longest plain term, or
    // FF name FF for a query of tag terms only.
    const QByteArray& anchor() const { return m_anchor; }

private:
    QString m_folded;
    QStringList m_terms;
    QList<Term> m_compactTerms;
    QByteArray m_foldedBytes;
    QByteArray m_anchor;
};

// Scoring one record of compact folded text.
class RecordView {
public:
    RecordView(const char* buffer, const RecordLayout& layout) : m_data(buffer), m_layout(layout) {}
    // A record whose extra text lies apart, at `extra` (`extraSize` bytes, no closing FF); its
    // layout's `end` is not read.
    RecordView(const char* buffer, const RecordLayout& layout, const char* extra, qsizetype extraSize)
        : m_data(buffer), m_layout(layout), m_extra(extra), m_extraSize(extraSize)
    {
    }

    // True when the record matches the query; without `useExtra` as if the extra text were
    // empty.
    bool matches(const PreparedQuery& query, bool useExtra = true) const;
    // The score, as LinkSearch::score gives it; without `useExtra` as if the extra text were
    // empty.
    std::optional<int> score(const PreparedQuery& query, bool useExtra = true) const;

private:
    int pointsForTerm(const PreparedQuery::Term& term, bool useExtra) const;
    bool hasTag(const QByteArray& name) const;
    bool isTitleWord(const QByteArray& term, qsizetype firstHit) const;

    // The bytes searched before the extra text, and after them the extra text's first hit.
    qsizetype searchedSize(bool useExtra) const
    {
        return (useExtra && !m_extra ? m_layout.end : m_layout.noteEnd) - m_layout.start;
    }
    bool extraApartHolds(const QByteArray& term, bool useExtra) const;

    const char* m_data;
    RecordLayout m_layout;
    const char* m_extra = nullptr;
    qsizetype m_extraSize = 0;
};

// The first position of `needle` in `haystack[from, size)`, or -1.
qsizetype find(const char* haystack, qsizetype size, const QByteArray& needle, qsizetype from = 0);

// The folded fields of one record, kept in one compact buffer so that a term is looked for once.
class FoldedRecord {
public:
    FoldedRecord() = default;
    FoldedRecord(const QString& title, const QString& url, const QString& note,
                 const QStringList& tags, const QString& extra);

    // The score of this record for the query. Without `useExtra` the record is scored as if its
    // extra text were empty.
    std::optional<int> score(const PreparedQuery& query, bool useExtra = true) const;

private:
    QByteArray m_bytes;
    RecordLayout m_layout;
};

} // namespace LinkSearch

#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// How the user writes tags, recognised from their tags and applied to proposed ones.
// Used like an enumeration: TagCaseStyle::lowercase, switch (style) { … }.
class TagCaseStyle {
public:
    enum Value {
        lowercase,        // tags are written in lower case
        leadingUppercase, // tags begin with a capital letter
        preserve,         // tags are left as they are
    };

    constexpr TagCaseStyle(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    // The style of one tag: decided by its first cased character (after trimming) alone;
    // `preserve` when it has none.
    static TagCaseStyle matching(const QString& tag);

    // The style most of the tags follow; `preserve` on a tie or when none is cased.
    static TagCaseStyle inferred(const QStringList& tags);

    // The style of a tally of tags: more lower-case tags give `lowercase`, more capitalised
    // ones `leadingUppercase`, equal counts `preserve`.
    static TagCaseStyle fromCounts(int lowercaseTags, int leadingUppercaseTags);

    // The tag written in this style.
    QString apply(const QString& tag) const;

private:
    Value m_value;
};

// Completions for a tag being typed, written in the style of what is typed.
namespace TagCompletion {

// At most `limit` candidates, in their given order, that no chosen tag already names (ignoring
// case and accents) and that contain the typed text (ignoring case, not accents); every
// unchosen candidate when the typed text is blank.
QStringList matches(const QString& input, const QStringList& selected, const QStringList& suggestions,
                    int limit);

// The first completion; nothing for blank input.
std::optional<QString> firstMatch(const QString& input, const QStringList& selected,
                                  const QStringList& suggestions);

} // namespace TagCompletion

/*
 * Builds JSON text by hand. string escapes a value into a quoted literal; the other helpers write
 * numbers, booleans, null and arrays; Object joins key and literal pairs in insertion order.
 * Values passed to array and Object::add must already be literals, since only keys are escaped
 * here.
 */
#include "browser/JsonLiteral.h"

namespace JsonLiteral {

namespace {

void appendEscape(QString& out, char16_t unit)
{
    static const char hex[] = "0123456789abcdef";
    out += QLatin1String("\\u");
    out += QLatin1Char(hex[(unit >> 12) & 0xF]);
    out += QLatin1Char(hex[(unit >> 8) & 0xF]);
    out += QLatin1Char(hex[(unit >> 4) & 0xF]);
    out += QLatin1Char(hex[unit & 0xF]);
}

} // namespace

QString string(const QString& value)
{
    QString out;
    out.reserve(value.size() + 2);
    out += u'"';
    const qsizetype size = value.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = value.at(i).unicode();
        switch (unit) {
        case u'"':
            out += QLatin1String("\\\"");
            continue;
        case u'\\':
            out += QLatin1String("\\\\");
            continue;
        // Escaping '/' means the output never contains the sequence "</".
        case u'/':
            out += QLatin1String("\\/");
            continue;
        case u'\b':
            out += QLatin1String("\\b");
            continue;
        case u'\f':
            out += QLatin1String("\\f");
            continue;
        case u'\n':
            out += QLatin1String("\\n");
            continue;
        case u'\r':
            out += QLatin1String("\\r");
            continue;
        case u'\t':
            out += QLatin1String("\\t");
            continue;
        default:
            break;
        }
        if (unit < 0x20 || unit == 0x2028 || unit == 0x2029) {
            appendEscape(out, unit);
        } else if (QChar::isHighSurrogate(unit)) {
            // A valid surrogate pair is copied as it stands; a lone surrogate of either kind is
            // escaped, so the output stays well-formed UTF-16.
            if (i + 1 < size && QChar::isLowSurrogate(value.at(i + 1).unicode())) {
                out += QChar(unit);
                out += value.at(++i);
            } else {
                appendEscape(out, unit);
            }
        } else if (QChar::isLowSurrogate(unit)) {
            appendEscape(out, unit);
        } else {
            out += QChar(unit);
        }
    }
    out += u'"';
    return out;
}

QString number(qint64 value)
{
    return QString::number(value);
}

QString boolean(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString null()
{
    return QStringLiteral("null");
}

QString array(const QStringList& literals)
{
    return u'[' + literals.join(u',') + u']';
}

Object& Object::add(const QString& key, const QString& literal)
{
    // Duplicate keys are not merged: each call writes one more member.
    m_members.append({key, literal});
    return *this;
}

QString Object::text() const
{
    QString out = QStringLiteral("{");
    for (qsizetype i = 0; i < m_members.size(); ++i) {
        if (i > 0)
            out += u',';
        // The key is escaped here, while the value is inserted as the literal it already is.
        out += string(m_members[i].first);
        out += u':';
        out += m_members[i].second;
    }
    out += u'}';
    return out;
}

} // namespace JsonLiteral

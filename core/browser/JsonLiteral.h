#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Values written into an automation program. Anything that came from a browser or a saved
// record enters a program only through here, as a JSON literal that JavaScript reads back as
// the same value and never as program text.
//
// Strings are written as JSON writes them, with every "/" escaped (so "</script>" cannot end
// anything), control characters, U+2028, U+2029 and unpaired surrogates as \u escapes (so no
// line terminator or unencodable character reaches the program text).
namespace JsonLiteral {

QString string(const QString& value);
QString number(qint64 value);
QString boolean(bool value);
QString null();

// A JSON array of literals already written by this helper.
QString array(const QStringList& literals);

// A JSON object whose members keep the order they were added in.
class Object {
public:
    // `literal` must come from this helper.
    Object& add(const QString& key, const QString& literal);
    QString text() const;

private:
    QList<QPair<QString, QString>> m_members;
};

} // namespace JsonLiteral

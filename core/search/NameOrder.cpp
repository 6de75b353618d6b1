#include "search/NameOrder.h"

#include <QCollator>
#include <QLocale>

namespace NameOrder {

namespace {

// The locale the names are ordered in: the user's, but en_US when the process runs in the
// C/POSIX locale, whose collation would compare digits one by one.
QLocale collationLocale()
{
    const QLocale locale;
    if (locale.language() == QLocale::C || locale.name() == QLatin1String("C"))
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

QCollator& collator()
{
    thread_local QLocale locale = collationLocale();
    thread_local QCollator collator = [] {
        QCollator c(locale);
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setIgnorePunctuation(false);
        return c;
    }();
    // The user may change the locale while the process runs; follow it.
    const QLocale current = collationLocale();
    if (current != locale) {
        locale = current;
        collator.setLocale(locale);
    }
    return collator;
}

} // namespace

int compare(const QString& a, const QString& b)
{
    return collator().compare(a, b);
}

} // namespace NameOrder

/*
 * Fixed tables of browser bundle identifiers: the supported ones with their display names in a set
 * order, and the prefixes of recognised browsers that cannot be captured from. Both tables are
 * built once on first use and returned by reference, so every caller shares the same list.
 */
#include "browser/Browser.h"

const QList<Browser>& Browser::supported()
{
    // A function-local static is initialised once, thread-safely, and lives until exit, so the
    // returned reference never dangles.
    static const QList<Browser> table = {
        {QStringLiteral("com.apple.Safari"), QStringLiteral("Safari")},
        {QStringLiteral("com.apple.SafariTechnologyPreview"), QStringLiteral("Safari Preview")},
        {QStringLiteral("com.google.Chrome"), QStringLiteral("Chrome")},
        {QStringLiteral("com.google.Chrome.beta"), QStringLiteral("Chrome Beta")},
        {QStringLiteral("com.brave.Browser"), QStringLiteral("Brave")},
        {QStringLiteral("com.microsoft.edgemac"), QStringLiteral("Edge")},
        {QStringLiteral("company.thebrowser.Browser"), QStringLiteral("Arc")},
        {QStringLiteral("com.vivaldi.Vivaldi"), QStringLiteral("Vivaldi")},
        {QStringLiteral("org.chromium.Chromium"), QStringLiteral("Chromium")},
        {QStringLiteral("com.operasoftware.Opera"), QStringLiteral("Opera")},
    };
    return table;
}

std::optional<Browser> Browser::find(const QString& id)
{
    // Linear scan over the table; the comparison is exact and case-sensitive.
    for (const Browser& browser : supported()) {
        if (browser.id == id)
            return browser;
    }
    return std::nullopt;
}

bool Browser::isSafariFamily(const QString& id)
{
    // Exact comparisons only: an identifier with any extra prefix or suffix does not count.
    return id == QLatin1String("com.apple.Safari") ||
           id == QLatin1String("com.apple.SafariTechnologyPreview");
}

const QStringList& Browser::unsupportedPrefixes()
{
    static const QStringList prefixes = {
        QStringLiteral("org.mozilla.firefox"),
        QStringLiteral("app.zen-browser"),
        QStringLiteral("com.kagi.kagimacOS"),
        QStringLiteral("com.openai.codex"),
    };
    return prefixes;
}

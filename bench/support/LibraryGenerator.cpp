/*
 * Builds reproducible fake libraries for benchmarks. The constructor fills pools of title words,
 * tags and host names, and nextLink then draws every field of a link, its id included, from one
 * splitmix64 stream, so a seed fixes the whole sequence. library() gathers links and their
 * collection names into a Library, and json() serializes it through LibraryFile. Adding, dropping
 * or reordering any draw changes every later link for the same seed.
 */
#include "LibraryGenerator.h"

#include "library/LibraryFile.h"

#include <QUrl>
#include <QUuid>

#include <cstring>

namespace {

// Mostly plain English words, plus digits, punctuation, accented and non-Latin words and an emoji,
// so titles, notes, tags and slugs exercise escaping, multi-byte UTF-8 and surrogate pairs.
const char* const kWords[] = {
    "how", "to", "the", "a", "guide", "for", "best", "new", "of", "and", "in", "with", "why",
    "your", "garden", "recipe", "design", "system", "music", "travel", "city", "notes", "review",
    "deep", "learning", "data", "python", "rust", "kitchen", "bread", "coffee", "café", "running",
    "training", "plan", "planning", "budget", "home", "office", "remote", "work", "team",
    "interview", "career", "history", "ancient", "rome", "science", "space", "climate", "energy",
    "solar", "battery", "electric", "car", "bike", "repair", "tips", "tricks", "ideas", "simple",
    "quick", "easy", "complete", "beginner", "advanced", "introduction", "understanding",
    "modern", "classic", "photo", "camera", "lens", "film", "book", "books", "reading", "list",
    "weekend", "trip", "mountain", "hiking", "trail", "ocean", "beach", "winter", "summer",
    "spring", "autumn", "sleep", "health", "food", "diet", "vegetarian", "pasta", "pizza",
    "soup", "salad", "chocolate", "tea", "wine", "beer", "market", "stocks", "investing",
    "startup", "product", "marketing", "writing", "essay", "poetry", "novel", "language",
    "french", "japanese", "spanish", "grammar", "math", "algebra", "geometry", "physics",
    "chemistry", "biology", "medicine", "privacy", "security", "password", "network", "cloud",
    "server", "database", "query", "index", "search", "engine", "browser", "tabs", "keyboard",
    "shortcut", "productivity", "habit", "focus", "meditation", "yoga", "chess", "game", "games",
    "puzzle", "art", "drawing", "painting", "museum", "architecture", "house", "furniture",
    "wood", "garden's", "2024", "2025", "10", "7", "3", "top", "vs", "explained", "–", "&",
    "part", "one", "two", "what", "is", "are", "you", "need", "know", "about", "things", "ways",
    "Straße", "Zürich", "naïve", "résumé", "São", "Paulo", "Tōkyō", "Ελληνικά", "日本語", "😀",
};

const char* const kSyllables[] = {"ka", "lo", "mi", "ne", "ra", "to", "vi", "su", "de", "po",
                                  "an", "el", "or", "un", "is", "ba", "co", "fi", "gu", "ha"};
const char* const kTlds[] = {"com", "org", "net", "io", "dev", "co.uk", "de", "fr", "blog", "app"};
const char* const kSections[] = {"blog", "articles", "news", "wiki", "docs", "posts", "recipes",
                                 "guides", "2024", "2025", "en", "p", "story", "watch", "r"};
const char* const kBrowsers[] = {"Safari", "Google Chrome", "Firefox", "Arc", "Brave Browser",
                                 "Microsoft Edge", "Manual", "Clipboard"};
// Inbox is listed three times, so about three links in seven land in it.
const char* const kCollections[] = {"Inbox", "Inbox", "Inbox", "Read later", "Inspiration",
                                    "Work", "Recipes"};

template <typename T, std::size_t N>
constexpr int countOf(T (&)[N])
{
    return int(N);
}

} // namespace

LibraryGenerator::LibraryGenerator(std::uint64_t seed) : m_state(seed ^ 0x9E3779B97F4A7C15ull)
{
    for (const char* word : kWords)
        m_words.append(QString::fromUtf8(word));
    // A few hundred tags: words, and words joined into longer tags.
    for (int i = 0; i < 260; ++i) {
        QString tag = pick(m_words);
        // Every third tag is two words joined by a hyphen and every seventh starts with a capital;
        // i = 0 is both, e.g. "Garden-tea".
        if (i % 3 == 0)
            tag += u'-' + pick(m_words);
        if (i % 7 == 0)
            tag[0] = tag[0].toUpper();
        // Tags are kept unique ignoring case, so the vocabulary holds at most 260 entries, and
        // fewer when draws collide.
        if (!m_tags.contains(tag, Qt::CaseInsensitive))
            m_tags.append(tag);
    }
    // A few hundred sites.
    for (int i = 0; i < 400; ++i) {
        // Hosts are two to four syllables plus a top-level domain, e.g. "kalomi.io"; they are not
        // deduplicated, so a host can appear more than once and raise its share of links.
        QString host = syllables(2 + below(3)) + u'.' + QString::fromLatin1(kTlds[below(countOf(kTlds))]);
        if (below(3) == 0)
            host.prepend(QStringLiteral("www."));
        else if (below(6) == 0)
            host.prepend(QStringLiteral("blog."));
        m_sites.append(host);
    }
}

// Advances the state by a fixed step and returns a mixed copy of it, so each output depends only
// on the seed and on how many draws came before.
std::uint64_t LibraryGenerator::next()
{
    // splitmix64: small, fast, the same everywhere.
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

QString LibraryGenerator::syllables(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QString::fromLatin1(kSyllables[below(countOf(kSyllables))]);
    return text;
}

SavedLink LibraryGenerator::nextLink()
{
    // Serials start at 1 and only grow, and they end every address, so addresses stay distinct
    // even when a host and a title repeat.
    const std::uint64_t serial = ++m_serial;

    QStringList titleWords;
    const int wordCount = 3 + below(10);
    for (int i = 0; i < wordCount; ++i)
        titleWords.append(pick(m_words));
    titleWords[0][0] = titleWords[0][0].toUpper();
    const QString title = titleWords.join(u' ');

    const QString& site = pick(m_sites);
    // One address in ten uses http and the rest https, followed by zero to three path sections.
    QString url = (below(10) == 0 ? QStringLiteral("http://") : QStringLiteral("https://"))
                  + site + u'/';
    const int depth = below(4);
    for (int i = 0; i < depth; ++i)
        url += QString::fromLatin1(kSections[below(countOf(kSections))]) + u'/';
    // A slug from the title and a serial number keep every address distinct.
    url += QString::fromLatin1(QUrl::toPercentEncoding(titleWords.mid(0, 4).join(u'-').toLower()));
    url += u'-' + QString::number(serial);
    if (below(4) == 0)
        url += QStringLiteral("?utm_source=%1&id=%2").arg(syllables(2)).arg(below(100000));
    if (below(20) == 0)
        url += QStringLiteral("#section-%1").arg(below(9));

    // Each link is 30 seconds to about six hours older than the one before, plus a sub-second
    // fraction, so links come out newest first with strictly decreasing timestamps.
    m_clock -= 30 + below(3600 * 6) + below(1000) / 1000.0;
    SavedLink link(url, title, QString::fromLatin1(kBrowsers[below(countOf(kBrowsers))]),
                   QString::fromLatin1(kCollections[below(countOf(kCollections))]), m_clock);
    // The id comes from the same stream rather than a system random source, so it is reproducible
    // for a seed; the two bit fixes below make it a well-formed random UUID.
    QByteArray idBytes(16, '\0');
    for (int i = 0; i < 16; i += 8) {
        const std::uint64_t bits = next();
        std::memcpy(idBytes.data() + i, &bits, 8);
    }
    idBytes[6] = char((idBytes[6] & 0x0F) | 0x40); // version 4
    idBytes[8] = char((idBytes[8] & 0x3F) | 0x80); // variant
    link.id = QUuid::fromRfc4122(idBytes);

    QStringList tags;
    const int tagCount = below(5);
    for (int i = 0; i < tagCount; ++i)
        tags.append(pick(m_tags));
    link.tags = SavedLink::normalizedTags(tags);
    // One link in five gets a note of 4 to 33 words ending in a period.
    if (below(5) == 0) {
        QStringList note;
        const int noteWords = 4 + below(30);
        for (int i = 0; i < noteWords; ++i)
            note.append(pick(m_words));
        link.note = note.join(u' ') + u'.';
    }
    if (below(2) == 0)
        link.iconURL = QStringLiteral("https://%1/favicon.ico").arg(site);
    link.isFavorite = below(12) == 0;
    link.isArchived = below(8) == 0;
    // One link in ten is important and one in ten notNeeded; the other eight keep the importance a
    // SavedLink starts with.
    const int importance = below(10);
    if (importance == 0)
        link.importance = LinkImportance::important;
    else if (importance == 1)
        link.importance = LinkImportance::notNeeded;
    return link;
}

Library LibraryGenerator::library(int count)
{
    QList<SavedLink> links;
    links.reserve(count);
    Library library;
    // Collections are added in first-use order and skipped when the Library already has them, so
    // each name appears once.
    for (int i = 0; i < count; ++i) {
        links.append(nextLink());
        if (!library.collections.contains(links.back().collection))
            library.collections.append(links.back().collection);
    }
    library.setLinks(std::move(links));
    return library;
}

QByteArray LibraryGenerator::json(const Library& library)
{
    return LibraryFile::encode(library).value();
}

// The library search against a baseline of our own with the semantics of a command-line
// bookmark manager's deep search: an SQLite database (in process, through the C API) built from
// the same generated links, answering an all-words, case-insensitive substring search over the
// address, title, tags and note. Both sides must find the same links; the ratio of their times
// is printed ("x_sqlite": how many times faster the index is).
#include "LibraryGenerator.h"
#include "search/LinkSearchIndex.h"

#include <QSet>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <memory>

namespace {

constexpr int kLinks = 100000;

struct Race {
    Library library;
    LinkSearchIndex index;
    QTemporaryDir dir;
    sqlite3* db = nullptr;

    ~Race()
    {
        if (db)
            sqlite3_close(db);
    }
};

void exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        fprintf(stderr, "sqlite: %s\n", error);
        sqlite3_free(error);
        std::abort();
    }
}

Race& race()
{
    static std::unique_ptr<Race> made;
    if (made)
        return *made;
    made = std::make_unique<Race>();
    Race& r = *made;
    r.library = LibraryGenerator(2001).library(kLinks);
    r.index = LinkSearchIndex(r.library.links());
    const QByteArray path = r.dir.filePath(QStringLiteral("bookmarks.db")).toUtf8();
    if (sqlite3_open(path.constData(), &r.db) != SQLITE_OK)
        std::abort();
    // One row per link: the address, the title, the tags as ",a,b," and the note.
    exec(r.db, "CREATE TABLE bookmarks (id INTEGER PRIMARY KEY, url TEXT NOT NULL UNIQUE, "
               "title TEXT DEFAULT '', tags TEXT DEFAULT ',', note TEXT DEFAULT '')");
    exec(r.db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(r.db, "INSERT INTO bookmarks (id, url, title, tags, note) VALUES (?, ?, ?, ?, ?)",
                       -1, &insert, nullptr);
    const QList<SavedLink>& links = r.library.links();
    for (qsizetype i = 0; i < links.size(); ++i) {
        const SavedLink& link = links[i];
        const QByteArray url = link.url.toUtf8();
        const QByteArray title = link.title.toUtf8();
        const QByteArray tags = (u',' + link.tags.join(u',') + u',').toUtf8();
        const QByteArray note = link.note.toUtf8();
        sqlite3_bind_int64(insert, 1, i);
        sqlite3_bind_text(insert, 2, url.constData(), int(url.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, title.constData(), int(title.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, tags.constData(), int(tags.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, note.constData(), int(note.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE)
            std::abort();
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    exec(r.db, "COMMIT");
    return r;
}

// Every word somewhere in the address, title, tags or note, ignoring ASCII letter case.
QList<qsizetype> sqliteSearch(sqlite3* db, const QStringList& words)
{
    QString sql = QStringLiteral("SELECT id FROM bookmarks WHERE ");
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (i > 0)
            sql += QStringLiteral(" AND ");
        sql += QStringLiteral("(url LIKE ?%1 OR title LIKE ?%1 OR tags LIKE ?%1 OR note LIKE ?%1)")
                   .arg(i + 1);
    }
    sql += QStringLiteral(" ORDER BY id");
    sqlite3_stmt* statement = nullptr;
    const QByteArray text = sql.toUtf8();
    sqlite3_prepare_v2(db, text.constData(), -1, &statement, nullptr);
    QList<QByteArray> patterns;
    for (qsizetype i = 0; i < words.size(); ++i) {
        patterns.append(('%' + words[i] + '%').toUtf8());
        sqlite3_bind_text(statement, int(i + 1), patterns.back().constData(),
                          int(patterns.back().size()), SQLITE_STATIC);
    }
    QList<qsizetype> found;
    while (sqlite3_step(statement) == SQLITE_ROW)
        found.append(qsizetype(sqlite3_column_int64(statement, 0)));
    sqlite3_finalize(statement);
    return found;
}

// The same search through the index: the links the query matches when the collection and
// browser are not searched.
QList<qsizetype> indexSearch(const LinkSearchIndex& index, const QString& query)
{
    return index.matching(query, false);
}

template <typename F>
double seconds(F work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_SearchRace(benchmark::State& state, const QString& query)
{
    Race& r = race();
    const QStringList words = query.split(u' ', Qt::SkipEmptyParts);
    const QList<qsizetype> ours = indexSearch(r.index, query);
    const QList<qsizetype> theirs = sqliteSearch(r.db, words);
    if (ours != theirs) {
        state.SkipWithError("the two searches found different links");
        return;
    }
    // Interleaved: each round times the baseline and the index back to back.
    double sqliteTotal = 0;
    double indexTotal = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sqliteTotal += seconds([&] { benchmark::DoNotOptimize(sqliteSearch(r.db, words).size()); });
        state.ResumeTiming();
        indexTotal += seconds([&] { benchmark::DoNotOptimize(indexSearch(r.index, query).size()); });
    }
    state.counters["found"] = double(ours.size());
    state.counters["sqlite_ms"] = sqliteTotal * 1000 / double(state.iterations());
    state.counters["x_sqlite"] = sqliteTotal / indexTotal;
}
BENCHMARK_CAPTURE(BM_SearchRace, one_common_word, QStringLiteral("garden"))
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_SearchRace, two_words, QStringLiteral("design tips"))
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_SearchRace, short_prefix, QStringLiteral("ga"))
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_SearchRace, rare_word, QStringLiteral("chess puzzle"))
    ->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

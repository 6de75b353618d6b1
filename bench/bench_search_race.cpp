// The library search against SQLite FTS5 with a trigram index (in process, through the C API)
// over the same fields of the same generated links: the address, the title, the tags (as
// ",a,b,") and the note, every word of the query somewhere in them. Words of three characters
// or more are asked of the trigram index (a quoted string is a substring search there); a
// shorter word, which the trigram index cannot answer, by LIKE over the four columns. FTS5 folds
// the case of ASCII letters only, the index folds case and accents: every link FTS5 finds the
// index must find, in the same order, and where the index finds more ("to" is in "Tōkyō" once
// accents are folded) both counts are reported ("found", "found_fts5"), with FTS5's time per
// search and the ratio of the two times ("x_fts5": how many times faster the index is).
#include "LibraryGenerator.h"
#include "search/LinkSearchIndex.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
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
    // One row per link, its rowid the link's position.
    exec(r.db, "CREATE VIRTUAL TABLE bookmarks USING fts5(url, title, tags, note, "
               "tokenize = 'trigram')");
    exec(r.db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(r.db, "INSERT INTO bookmarks (rowid, url, title, tags, note) VALUES (?, ?, ?, ?, ?)",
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
    exec(r.db, "INSERT INTO bookmarks (bookmarks) VALUES ('optimize')");
    return r;
}

// A search prepared once, as an application keeps its statements.
struct Fts5Search {
    sqlite3_stmt* statement = nullptr;

    Fts5Search(sqlite3* db, const QStringList& words)
    {
        QStringList match;
        QStringList conditions;
        for (const QString& word : words) {
            if (word.size() >= 3) {
                match.append(u'"' + QString(word).replace(u'"', QStringLiteral("\"\"")) + u'"');
            } else {
                const QString pattern = QStringLiteral("'%") + word + QStringLiteral("%'");
                conditions.append(QStringLiteral("(url LIKE %1 OR title LIKE %1 OR tags LIKE %1 OR note LIKE %1)")
                                      .arg(pattern));
            }
        }
        if (!match.isEmpty())
            conditions.prepend(QStringLiteral("bookmarks MATCH '%1'").arg(match.join(QStringLiteral(" AND "))));
        const QString sql = QStringLiteral("SELECT rowid FROM bookmarks WHERE ")
                            + conditions.join(QStringLiteral(" AND ")) + QStringLiteral(" ORDER BY rowid");
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK) {
            fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
            std::abort();
        }
    }
    ~Fts5Search() { sqlite3_finalize(statement); }
    Fts5Search(const Fts5Search&) = delete;
    Fts5Search& operator=(const Fts5Search&) = delete;

    QList<qsizetype> run() const
    {
        QList<qsizetype> found;
        while (sqlite3_step(statement) == SQLITE_ROW)
            found.append(qsizetype(sqlite3_column_int64(statement, 0)));
        sqlite3_reset(statement);
        return found;
    }
};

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
    const Fts5Search fts5(r.db, query.split(u' ', Qt::SkipEmptyParts));
    const QList<qsizetype> ours = indexSearch(r.index, query);
    const QList<qsizetype> theirs = fts5.run();
    state.counters["found"] = double(ours.size());
    state.counters["found_fts5"] = double(theirs.size());
    if (!std::includes(ours.cbegin(), ours.cend(), theirs.cbegin(), theirs.cend())) {
        state.SkipWithError("FTS5 found links the index did not");
        return;
    }
    // Interleaved: each round times FTS5 and the index back to back.
    double fts5Total = 0;
    double indexTotal = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fts5Total += seconds([&] { benchmark::DoNotOptimize(fts5.run().size()); });
        state.ResumeTiming();
        indexTotal += seconds([&] { benchmark::DoNotOptimize(indexSearch(r.index, query).size()); });
    }
    state.counters["fts5_ms"] = fts5Total * 1000 / double(state.iterations());
    state.counters["x_fts5"] = fts5Total / indexTotal;
}
BENCHMARK_CAPTURE(BM_SearchRace, garden, QStringLiteral("garden"))
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_SearchRace, recipe, QStringLiteral("recipe"))
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_SearchRace, how_to, QStringLiteral("how to"))
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_SearchRace, garden_tip, QStringLiteral("garden tip"))
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_SearchRace, design_tips, QStringLiteral("design tips"))
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_SearchRace, chess_puzzle, QStringLiteral("chess puzzle"))
    ->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

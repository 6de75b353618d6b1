// Speed of the library core on generated libraries of 1,000, 10,000 and 100,000 links.
#include "library/LibraryFile.h"
#include "LibraryGenerator.h"
#include "search/LinkSearchIndex.h"
#include "tags/TagSummary.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>

namespace {

struct Fixture {
    Library library;
    QByteArray json;
};

// One generated library per size, made once for every benchmark that needs it.
const Fixture& fixture(int count)
{
    static std::map<int, Fixture> fixtures;
    auto it = fixtures.find(count);
    if (it == fixtures.end()) {
        LibraryGenerator generator(7);
        Fixture f;
        f.library = generator.library(count);
        f.json = LibraryGenerator::json(f.library);
        it = fixtures.emplace(count, std::move(f)).first;
    }
    return it->second;
}

QTemporaryDir& scratch()
{
    static QTemporaryDir dir;
    return dir;
}

template <typename F>
double bestSeconds(int runs, F work)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}

// Scoring and filtering every link for a query, with the index built when the library last
// changed.
void filterWithIndex(benchmark::State& state, const QString& query)
{
    const Fixture& f = fixture(int(state.range(0)));
    const LinkSearchIndex index(f.library.links());
    qsizetype matches = 0;
    for (auto _ : state) {
        const QList<qsizetype> found = index.matching(query);
        matches = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["matches"] = double(matches);
}

// A typed two-word query.
void BM_FilterTwoWordQuery(benchmark::State& state)
{
    filterWithIndex(state, QStringLiteral("garden tip"));
}
BENCHMARK(BM_FilterTwoWordQuery)->Apply(sizes);

// Short, common words, for which the pair filter rules out few links.
void BM_FilterCommonWords(benchmark::State& state)
{
    filterWithIndex(state, QStringLiteral("how to"));
}
BENCHMARK(BM_FilterCommonWords)->Apply(sizes);

// The raw index search for one word, beside a plain scan of the same folded bytes (all links'
// compact folded text in one buffer) that only counts where the word occurs, with glibc's
// memmem. "x_scan" is the search's time over the scan's.
void BM_IndexSearchOneWord(benchmark::State& state, const QString& word)
{
    const Fixture& f = fixture(100000);
    const LinkSearchIndex index(f.library.links());
    QByteArray folded;
    for (const SavedLink& link : f.library.links())
        LinkSearch::appendRecord(folded, link.title, link.url, link.note, link.tags,
                                 link.collection + u' ' + link.browser, false);
    const QByteArray needle = LinkSearch::encoded(LinkSearch::folded(word));
    const auto scan = [&] {
        qsizetype hits = 0;
        const char* p = folded.constData();
        const char* const end = p + folded.size();
        while ((p = static_cast<const char*>(memmem(p, size_t(end - p), needle.constData(),
                                                    size_t(needle.size()))))) {
            ++hits;
            ++p;
        }
        return hits;
    };
    double searchTotal = 0;
    double scanTotal = 0;
    qsizetype matches = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scanTotal += bestSeconds(1, [&] { benchmark::DoNotOptimize(scan()); });
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const QList<qsizetype> found = index.matching(word);
        searchTotal += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        matches = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["matches"] = double(matches);
    state.counters["MB_folded"] = double(folded.size()) / 1e6;
    state.counters["scan_ms"] = scanTotal * 1000 / double(state.iterations());
    state.counters["x_scan"] = searchTotal / scanTotal;
    state.counters["index_MB"] = double(index.byteSize()) / 1e6;
}
BENCHMARK_CAPTURE(BM_IndexSearchOneWord, garden, QStringLiteral("garden"))
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_IndexSearchOneWord, how, QStringLiteral("how"))
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_IndexSearchOneWord, e, QStringLiteral("e"))
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// Building the search index: once per library change.
void BM_BuildSearchIndex(benchmark::State& state)
{
    const Fixture& f = fixture(int(state.range(0)));
    for (auto _ : state) {
        LinkSearchIndex index(f.library.links());
        benchmark::DoNotOptimize(&index);
    }
}
BENCHMARK(BM_BuildSearchIndex)->Apply(sizes);

// Updating the index after one link was added: only the new link is folded.
void BM_UpdateSearchIndexAfterInsert(benchmark::State& state)
{
    const Fixture& f = fixture(int(state.range(0)));
    const LinkSearchIndex index(f.library.links());
    Library changed = f.library;
    changed.insert({LibraryGenerator(5).nextLink()});
    for (auto _ : state) {
        LinkSearchIndex next = index.updated(changed.links());
        benchmark::DoNotOptimize(&next);
    }
}
BENCHMARK(BM_UpdateSearchIndexAfterInsert)->Apply(sizes);

// The same query scored without the index, folding every field each time.
void BM_FilterTwoWordQueryUnindexed(benchmark::State& state)
{
    const Fixture& f = fixture(int(state.range(0)));
    for (auto _ : state) {
        qsizetype matches = 0;
        for (const SavedLink& link : f.library.links())
            matches += link.matches(QStringLiteral("garden tip"));
        benchmark::DoNotOptimize(matches);
    }
}
BENCHMARK(BM_FilterTwoWordQueryUnindexed)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_FromJsonOnly(benchmark::State& state)
{
    const Fixture& f = fixture(int(state.range(0)));
    for (auto _ : state) {
        QJsonDocument document = QJsonDocument::fromJson(f.json);
        benchmark::DoNotOptimize(&document);
    }
}
BENCHMARK(BM_FromJsonOnly)->Apply(sizes);

void writeThroughSaveFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    file.commit();
}

// LibraryFile::save; "x_saveFile" is its time over writing the same bytes through QSaveFile.
void BM_Save(benchmark::State& state)
{
    const Fixture& f = fixture(int(state.range(0)));
    const LibraryFile libraryFile(scratch().filePath(QStringLiteral("save-%1.json").arg(state.range(0))));
    const QString rawPath = scratch().filePath(QStringLiteral("raw-%1.json").arg(state.range(0)));
    for (auto _ : state) {
        if (!libraryFile.save(f.library).ok())
            state.SkipWithError("save failed");
    }
    // Interleave the two so that both see the same state of the disk.
    double save = 1e9;
    double raw = 1e9;
    for (int i = 0; i < 5; ++i) {
        raw = std::min(raw, bestSeconds(1, [&] { writeThroughSaveFile(rawPath, f.json); }));
        save = std::min(save, bestSeconds(1, [&] { (void)libraryFile.save(f.library); }));
    }
    state.counters["saveFile_ms"] = raw * 1000;
    state.counters["x_saveFile"] = save / raw;
}
BENCHMARK(BM_Save)->Apply(sizes);

// The library after one link was put in at the front, told as the file of `library` and the
// change: the last link goes, the others are copied from the file.
SplicedLibrary oneLinkPutInFront(const Library& library)
{
    SplicedLibrary next;
    next.collections = library.collections;
    next.fresh = {LibraryGenerator(77).nextLink()};
    next.order.push_back(-1);
    for (qint64 i = 0; i < qint64(library.links().size()) - 1; ++i)
        next.order.push_back(i);
    return next;
}

// The library writer's save after one link was put in at the front: the other links are copied
// out of the file the last save wrote.
void BM_SaveOverEarlierFile(benchmark::State& state)
{
    const Fixture& f = fixture(int(state.range(0)));
    const LibraryFile libraryFile(scratch().filePath(QStringLiteral("over-%1.json").arg(state.range(0))));
    std::optional<StoredLibrary> stored;
    if (!libraryFile.save(f.library, &stored).ok() || !stored) {
        state.SkipWithError("the first save failed");
        return;
    }
    const SplicedLibrary next = oneLinkPutInFront(f.library);
    for (auto _ : state) {
        std::optional<StoredLibrary> written;
        const auto saved = libraryFile.save(*stored, next, &written);
        if (!saved || !saved->ok() || !written) {
            state.SkipWithError("the save failed");
            return;
        }
        // The next save starts from the file just written, as the writer's does.
        state.PauseTiming();
        stored = std::move(written);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SaveOverEarlierFile)->Apply(sizes);

// The first such save after a load: the places the load told are checked as links are copied
// from them.
void BM_FirstSaveOverALoadedFile(benchmark::State& state)
{
    const Fixture& f = fixture(int(state.range(0)));
    const LibraryFile libraryFile(scratch().filePath(QStringLiteral("loaded-%1.json").arg(state.range(0))));
    if (!libraryFile.save(f.library).ok()) {
        state.SkipWithError("the first save failed");
        return;
    }
    const SplicedLibrary next = oneLinkPutInFront(f.library);
    for (auto _ : state) {
        state.PauseTiming();
        // Each save starts from the file as the last load told it, as the writer's first does.
        if (!libraryFile.save(f.library).ok()) {
            state.SkipWithError("the save failed");
            return;
        }
        std::optional<StoredLibrary> loaded;
        if (!libraryFile.load(&loaded).ok() || !loaded) {
            state.SkipWithError("the load told no places (a library read in one pass)");
            return;
        }
        state.ResumeTiming();
        const auto saved = libraryFile.save(*loaded, next);
        if (!saved || !saved->ok()) {
            state.SkipWithError("the save failed");
            return;
        }
    }
}
BENCHMARK(BM_FirstSaveOverALoadedFile)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_QSaveFileWriteOnly(benchmark::State& state)
{
    const Fixture& f = fixture(int(state.range(0)));
    const QString rawPath = scratch().filePath(QStringLiteral("raw-%1.json").arg(state.range(0)));
    for (auto _ : state)
        writeThroughSaveFile(rawPath, f.json);
}
BENCHMARK(BM_QSaveFileWriteOnly)->Apply(sizes);

// Encoding alone, without the disk.
void BM_Encode(benchmark::State& state)
{
    const Fixture& f = fixture(int(state.range(0)));
    for (auto _ : state) {
        auto bytes = LibraryFile::encode(f.library);
        benchmark::DoNotOptimize(&bytes);
    }
}
BENCHMARK(BM_Encode)->Apply(sizes);

// Library::insert of one new link into a library whose identity index is built.
void BM_InsertOne(benchmark::State& state)
{
    Library library = fixture(int(state.range(0))).library;
    LibraryGenerator generator(99);
    library.insert({generator.nextLink()}); // builds the index
    int serial = 0;
    for (auto _ : state) {
        SavedLink link(QStringLiteral("https://new.example/page-%1").arg(++serial), "New page",
                       "Safari", "Inbox", 1);
        benchmark::DoNotOptimize(library.insert({link}));
    }
    state.SetLabel("in place");
    state.counters["links"] = double(library.links().size());
}
BENCHMARK(BM_InsertOne)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The App model's pattern: copy the library (the copy is the undo snapshot), then insert.
void BM_InsertOneIntoCopy(benchmark::State& state)
{
    Library library = fixture(int(state.range(0))).library;
    library.insert({LibraryGenerator(99).nextLink()});
    int serial = 0;
    for (auto _ : state) {
        Library next = library;
        SavedLink link(QStringLiteral("https://new.example/page-%1").arg(++serial), "New page",
                       "Safari", "Inbox", 1);
        benchmark::DoNotOptimize(next.insert({link}));
        library = std::move(next);
    }
}
BENCHMARK(BM_InsertOneIntoCopy)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_TagSummarize(benchmark::State& state)
{
    const Fixture& f = fixture(int(state.range(0)));
    for (auto _ : state) {
        QList<TagSummary> rows = TagSummary::summarize(f.library.links());
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_TagSummarize)->Apply(sizes);

} // namespace

// The search index alone over a library file: what building it costs and what it holds.
//
//   bench_searchindex --index-child <data folder>
// loads <data folder>/Tuckery/library.json in a fresh process and prints one line:
//   held_bytes byte_size parallel_wall_s held_after_changes_bytes
// "held_bytes" is the heap the index holds once built on one thread, "byte_size" what it says
// it holds, "parallel_wall_s" the best of five builds on four pool threads and the calling
// thread (as the application starts), "held_after_changes_bytes" the heap the index holds
// once updated after each of 36 changes. Run under callgrind (scripts/... or by hand:
//   valgrind --tool=callgrind bench_searchindex --index-child <folder>
// ) it dumps the instructions of the build on one thread ("build") and of each update
// ("update"), and of a series of queries ("query"), steady where wall time is not, and skips
// the parallel builds.
//
// Without the flag it runs the Google Benchmark cases: the parallel build and an update after
// one changed link, over a generated library of 100,000 links.
#include "LibraryGenerator.h"

#include "library/LibraryFile.h"
#include "search/LinkSearchIndex.h"

#include <QCoreApplication>
#include <QDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include <malloc.h>
#include <valgrind/callgrind.h>

namespace {

constexpr int kThreads = 4;

double heapInUse()
{
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

// Marks the sections whose instructions callgrind counts: each section's figures are dumped
// under its name (callgrind_annotate, or the "totals:" line of the dump). Nothing without it.
void startSection()
{
    CALLGRIND_ZERO_STATS;
}
void endSection(const char* name)
{
    CALLGRIND_DUMP_STATS_AT(name);
}

// The kinds of change a user makes, one after another, each over the list the last one left.
void change(QList<SavedLink>& links, int step)
{
    const qsizetype at = (qsizetype(step) * 7919) % links.size();
    switch (step % 5) {
    case 0:
        links[at].title = links[at].title + QStringLiteral(" (read)");
        break;
    case 1:
        links[at].note.append(QStringLiteral(" — worth a second look"));
        break;
    case 2:
        links[at].tags.append(QStringLiteral("later"));
        break;
    case 3: {
        SavedLink link(QStringLiteral("https://example.org/new/%1").arg(step),
                       QStringLiteral("A new page %1").arg(step), QStringLiteral("Safari"),
                       QStringLiteral("Inbox"), step);
        links.prepend(link);
        break;
    }
    case 4:
        links.removeAt(at);
        break;
    }
}

int runChild(const QString& folderPath)
{
    int argc = 1;
    char name[] = "bench_searchindex";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QThreadPool::globalInstance()->setMaxThreadCount(kThreads);
    const auto loaded = LibraryFile(QDir(folderPath).filePath(QStringLiteral("Tuckery/library.json"))).load();
    if (!loaded.ok()) {
        std::fprintf(stderr, "cannot load the library\n");
        return 1;
    }
    QList<SavedLink> links = loaded.value().links();
    // The heap an index holds: what freeing it gives back.
    const auto heldBy = [](std::unique_ptr<LinkSearchIndex>& index) {
        const double with = heapInUse();
        index.reset();
        return with - heapInUse();
    };
    double held = 0;
    double byteSize = 0;
    {
        startSection();
        auto index = std::make_unique<LinkSearchIndex>(links);
        endSection("build");
        byteSize = double(index->byteSize());
        // What typing asks of it: each keystroke's matches, with and without the extra text,
        // and the scores of the matches.
        startSection();
        qsizetype found = 0;
        for (const char* query : {"g", "ga", "gar", "gard", "garde", "garden", "garden t", "garden ti",
                                  "garden tip", "garden tips", "e", "q", "#", "#garden", "how to",
                                  "recipe", "10", "-", "caf\u00E9"}) {
            const LinkSearch::PreparedQuery prepared(QString::fromUtf8(query));
            for (bool useExtra : {true, false}) {
                const QList<qsizetype> matches = index->matching(prepared, useExtra);
                found += matches.size();
                for (qsizetype position : matches)
                    found += index->score(position, prepared, useExtra).value_or(0) > 0;
            }
        }
        endSection("query");
        if (found == 0)
            std::fprintf(stderr, "no query found anything\n");
        held = heldBy(index);
    }
    double parallelWall = 1e9;
    for (int round = 0; round < (RUNNING_ON_VALGRIND ? 0 : 5); ++round) {
        const auto start = std::chrono::steady_clock::now();
        const LinkSearchIndex index = LinkSearchIndex::built(links, QThreadPool::globalInstance());
        parallelWall = std::min(parallelWall,
                                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    double heldAfterChanges = 0;
    {
        auto index = std::make_unique<LinkSearchIndex>(links);
        for (int step = 0; step < 36; ++step) {
            change(links, step);
            startSection();
            auto next = std::make_unique<LinkSearchIndex>(index->updated(links));
            endSection("update");
            index = std::move(next);
        }
        heldAfterChanges = heldBy(index);
    }
    std::printf("%.0f %.0f %f %.0f\n", held, byteSize, parallelWall, heldAfterChanges);
    return 0;
}

const Library& generated()
{
    static const Library library = LibraryGenerator(2001).library(100000);
    return library;
}

void BM_BuildSearchIndexInParallel(benchmark::State& state)
{
    QThreadPool::globalInstance()->setMaxThreadCount(kThreads);
    const QList<SavedLink>& links = generated().links();
    for (auto _ : state) {
        LinkSearchIndex index = LinkSearchIndex::built(links, QThreadPool::globalInstance());
        benchmark::DoNotOptimize(&index);
    }
}
BENCHMARK(BM_BuildSearchIndexInParallel)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UpdateSearchIndexAfterAnEdit(benchmark::State& state)
{
    QList<SavedLink> links = generated().links();
    const LinkSearchIndex index(links);
    links[links.size() / 2].title += QStringLiteral(" (read)");
    for (auto _ : state) {
        LinkSearchIndex next = index.updated(links);
        benchmark::DoNotOptimize(&next);
    }
}
BENCHMARK(BM_UpdateSearchIndexAfterAnEdit)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--index-child") == 0)
        return runChild(QString::fromLocal8Bit(argv[2]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

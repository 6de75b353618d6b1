// Links with a great many tags, as a crafted backup may hold: normalising them, reading them
// from a library document, summarising them, and starting the app model on such a library.
// Every step must stay linear in the number of tags.
#include "library/LibraryFile.h"
#include "tags/TagSummary.h"

#include "model/AppEnvironment.h"
#include "model/AppModel.h"

#include "HotKeys.h"
#include "Pasteboard.h"
#include "UserDefaults.h"
#include "WindowServer.h"
#include "Workspace.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// `count` tags, every one written twice in another letter case ("tag7", "TAG7").
QStringList manyTags(int count)
{
    QStringList tags;
    tags.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString tag = QStringLiteral("tag") + QString::number(i / 2);
        tags.append(i % 2 ? tag.toUpper() : tag);
    }
    return tags;
}

Library libraryWithManyTags(int count)
{
    Library library;
    SavedLink link(QStringLiteral("https://crafted.example/"), QStringLiteral("Crafted"),
                   QStringLiteral("Safari"), QStringLiteral("Inbox"), 800000000.0);
    link.tags = manyTags(count);
    library.insert({link});
    return library;
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(10000)->Arg(80000)->Unit(benchmark::kMillisecond);
}

void BM_NormalizeManyTags(benchmark::State& state)
{
    const QStringList tags = manyTags(int(state.range(0)));
    for (auto _ : state) {
        QStringList normal = SavedLink::normalizedTags(tags);
        benchmark::DoNotOptimize(normal.data());
    }
}
BENCHMARK(BM_NormalizeManyTags)->Apply(sizes);

// Reading a document whose one link carries the tags (the tags are normalised on reading).
void BM_DecodeLinkWithManyTags(benchmark::State& state)
{
    const QByteArray document =
        LibraryFile::encode(libraryWithManyTags(int(state.range(0)))).value();
    for (auto _ : state) {
        auto decoded = LibraryFile::decode(document);
        if (!decoded.ok())
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(&decoded);
    }
    state.counters["MB"] = double(document.size()) / 1e6;
}
BENCHMARK(BM_DecodeLinkWithManyTags)->Apply(sizes);

void BM_SummarizeLinkWithManyTags(benchmark::State& state)
{
    SavedLink link(QStringLiteral("https://crafted.example/"), QStringLiteral("Crafted"),
                   QStringLiteral("Safari"), QStringLiteral("Inbox"), 800000000.0);
    link.tags = manyTags(int(state.range(0)));
    const QList<SavedLink> links{link};
    for (auto _ : state) {
        QList<TagSummary> rows = TagSummary::summarize(links);
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_SummarizeLinkWithManyTags)->Apply(sizes);

// The app model started on a library file holding such a link, up to the list, its tag
// summaries and the derived state a first keystroke needs.
void BM_StartModelOnLinkWithManyTags(benchmark::State& state)
{
    static int argc = 1;
    static char name[] = "bench_tags";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tuckery/library.json"));
    if (!LibraryFile(path).save(libraryWithManyTags(int(state.range(0)))).ok())
        state.SkipWithError("save failed");
    const QString desktop = dir.filePath(QStringLiteral("desktop.json"));
    for (auto _ : state) {
        AppEnvironment environment;
        environment.defaults = std::make_shared<UserDefaults>();
        environment.libraryPath = path;
        environment.workspace = std::make_shared<DesktopWorkspace>(desktop);
        environment.windowServer = std::make_shared<DesktopWindowServer>(desktop);
        environment.pasteboard = std::make_shared<MemoryPasteboard>();
        environment.hotKeys = std::make_shared<HotKeys>();
        environment.now = [] { return 820000000.0; };
        AppModel model(std::move(environment));
        model.prepareDerivedState();
        benchmark::DoNotOptimize(model.visibleLinks().size());
        benchmark::DoNotOptimize(model.tagSummaries().size());
    }
}
BENCHMARK(BM_StartModelOnLinkWithManyTags)->Apply(sizes)->Iterations(1);

} // namespace

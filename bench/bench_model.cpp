// The app model on a library of 1,000 to 100,000 links: the list views per keystroke or
// filter change, and saving one captured tab (compared with the library file write alone).
#include "LibraryGenerator.h"

#include "model/AppEnvironment.h"
#include "model/AppModel.h"

#include "HotKeys.h"
#include "LibraryFile.h"
#include "Pasteboard.h"
#include "UserDefaults.h"
#include "WindowServer.h"
#include "Workspace.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

// One started model per library size, kept for every benchmark of that size.
struct Bench {
    QTemporaryDir dir;
    std::unique_ptr<AppModel> model;
    LibraryGenerator generator{77};
    QStringList tags;
    QStringList words;
};

QApplication& application()
{
    static int argc = 1;
    static char name[] = "bench_model";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

Bench& bench(int size)
{
    static std::map<int, std::unique_ptr<Bench>> benches;
    auto& slot = benches[size];
    if (!slot) {
        application();
        slot = std::make_unique<Bench>();
        const QString path = slot->dir.filePath(QStringLiteral("Tuckery/library.json"));
        LibraryGenerator generator(2001);
        const Library library = generator.library(size);
        LibraryFile(path).save(library);
        slot->tags = generator.tagVocabulary();
        slot->words = generator.titleWords();

        AppEnvironment environment;
        environment.defaults = std::make_shared<UserDefaults>();
        environment.libraryPath = path;
        const QString desktop = slot->dir.filePath(QStringLiteral("desktop.json"));
        environment.workspace = std::make_shared<DesktopWorkspace>(desktop);
        environment.windowServer = std::make_shared<DesktopWindowServer>(desktop);
        environment.pasteboard = std::make_shared<MemoryPasteboard>();
        environment.hotKeys = std::make_shared<HotKeys>();
        environment.now = [] { return 820000000.0; };
        slot->model = std::make_unique<AppModel>(std::move(environment));
        slot->model->prepareDerivedState();
    }
    return *slot;
}

// Two words of titles, typed one letter at a time: "w", "wo", … "words x", "words xy", …
QString typedText(const Bench& b)
{
    QString typed;
    for (const QString& word : b.words) {
        if (word.size() >= 5) {
            typed += (typed.isEmpty() ? QString() : QStringLiteral(" ")) + word;
            if (typed.contains(u' '))
                break;
        }
    }
    return typed;
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}

// Typing a query letter by letter: each keystroke asks for the visible links once.
void BM_VisibleLinksTypedQuery(benchmark::State& state)
{
    Bench& b = bench(int(state.range(0)));
    AppModel& model = *b.model;
    model.clearFilters();
    const QString typed = typedText(b);
    qsizetype length = 0;
    qsizetype shown = 0;
    for (auto _ : state) {
        length = length % typed.size() + 1;
        model.setQuery(typed.left(length));
        shown = model.visibleLinks().size();
        benchmark::DoNotOptimize(shown);
    }
    model.setQuery(QString());
    state.counters["shown"] = double(shown);
}
BENCHMARK(BM_VisibleLinksTypedQuery)->Apply(sizes);

// The same typing, answered as positions in the library (no link copied).
void BM_VisiblePositionsTypedQuery(benchmark::State& state)
{
    Bench& b = bench(int(state.range(0)));
    AppModel& model = *b.model;
    model.clearFilters();
    const QString typed = typedText(b);
    qsizetype length = 0;
    for (auto _ : state) {
        length = length % typed.size() + 1;
        model.setQuery(typed.left(length));
        benchmark::DoNotOptimize(model.visibleLinkPositions().size());
    }
    model.setQuery(QString());
}
BENCHMARK(BM_VisiblePositionsTypedQuery)->Apply(sizes);

// Switching scope and tag refinement: the list and the tag menu of the new scope.
void BM_FilterChange(benchmark::State& state)
{
    Bench& b = bench(int(state.range(0)));
    AppModel& model = *b.model;
    model.clearFilters();
    const QStringList scopes{QStringLiteral("All links"), QStringLiteral("Favorites"),
                             QStringLiteral("Archive"), QStringLiteral("Inbox")};
    int step = 0;
    for (auto _ : state) {
        model.setFilter(scopes[step % scopes.size()]);
        model.setSelectedTag(step % 2 ? std::optional(b.tags[step % b.tags.size()]) : std::nullopt);
        ++step;
        benchmark::DoNotOptimize(model.visibleLinks().size());
        benchmark::DoNotOptimize(model.tagSummaries().size());
    }
    model.clearFilters();
    model.setFilter(QStringLiteral("All links"));
}
BENCHMARK(BM_FilterChange)->Apply(sizes);

void BM_DomainOptions(benchmark::State& state)
{
    AppModel& model = *bench(int(state.range(0))).model;
    for (auto _ : state)
        benchmark::DoNotOptimize(model.domainOptions().size());
}
BENCHMARK(BM_DomainOptions)->Apply(sizes);

void BM_AllTags(benchmark::State& state)
{
    AppModel& model = *bench(int(state.range(0))).model;
    for (auto _ : state)
        benchmark::DoNotOptimize(model.allTags().size());
}
BENCHMARK(BM_AllTags)->Apply(sizes);

// What the model prepares once after each library change (done on first use, or ahead).
void BM_PrepareAfterChange(benchmark::State& state)
{
    Bench& b = bench(int(state.range(0)));
    AppModel& model = *b.model;
    for (auto _ : state) {
        state.PauseTiming();
        model.add(b.generator.nextLink().url, QStringLiteral("Fresh"), QStringLiteral("Inbox"), {}, {});
        state.ResumeTiming();
        model.prepareDerivedState();
    }
}
BENCHMARK(BM_PrepareAfterChange)->Apply(sizes)->Iterations(5);

// Saving one captured tab through the model (the tab search's save: suggestions, duplicate
// check, insert, write, undo, count, notice), with the derived state prepared.
void BM_SaveCapturedTab(benchmark::State& state)
{
    Bench& b = bench(int(state.range(0)));
    AppModel& model = *b.model;
    // The first save after start builds the library's own index of addresses; the figure here
    // is every later save.
    model.add(b.generator.nextLink().url, QStringLiteral("Warm-up"), QStringLiteral("Inbox"), {}, {});
    for (auto _ : state) {
        state.PauseTiming();
        const SavedLink next = b.generator.nextLink();
        const QJsonObject tabJson{{"browserID", "com.apple.Safari"}, {"browserName", "Safari"},
                                  {"windowID", "1"}, {"tabID", ""}, {"index", 1},
                                  {"title", next.title}, {"url", next.url}};
        const OpenBrowserTab tab = *OpenBrowserTab::fromJson(tabJson);
        model.prepareDerivedState();
        state.ResumeTiming();
        model.tabSearch().saveTab(tab);
    }

}
BENCHMARK(BM_SaveCapturedTab)->Apply(sizes)->Iterations(20);

// The library file write alone, for the same library sizes.
void BM_LibraryFileWrite(benchmark::State& state)
{
    Bench& b = bench(int(state.range(0)));
    const LibraryFile file(b.dir.filePath(QStringLiteral("copy.json")));
    for (auto _ : state)
        benchmark::DoNotOptimize(file.save(b.model->library()).ok());
}
BENCHMARK(BM_LibraryFileWrite)->Apply(sizes)->Iterations(20);

} // namespace

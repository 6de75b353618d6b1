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

// A query typed one letter at a time: "g", "ga", … "garden t", … "garden tips".
const QString kTyped = QStringLiteral("garden tips");

void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}

// One keystroke of the typed query: the list asks for its rows once, as positions. The letters
// before it were typed (and answered) untimed just before, so the answer is never one kept from
// an earlier round; the first keystroke is the one that starts from no query at all.
void BM_TypedKeystroke(benchmark::State& state)
{
    Bench& b = bench(int(state.range(0)));
    AppModel& model = *b.model;
    model.clearFilters();
    const qsizetype length = state.range(1);
    const QString before = kTyped.left(length - 1);
    const QString typed = kTyped.left(length);
    qsizetype shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        model.setQuery(QString());
        benchmark::DoNotOptimize(model.visibleLinkPositions().size());
        for (qsizetype k = 1; k < length; ++k) {
            model.setQuery(kTyped.left(k));
            benchmark::DoNotOptimize(model.visibleLinkPositions().size());
        }
        state.ResumeTiming();
        model.setQuery(typed);
        shown = model.visibleLinkPositions().size();
        benchmark::DoNotOptimize(shown);
    }
    model.setQuery(QString());
    state.SetLabel(QStringLiteral("\"%1\"").arg(typed).toStdString());
    state.counters["shown"] = double(shown);
}
BENCHMARK(BM_TypedKeystroke)
    ->ArgsProduct({{100000}, benchmark::CreateDenseRange(1, int(kTyped.size()), 1)})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The first keystroke alone, for a few letters: a common one matches nearly every link.
void BM_FirstKeystroke(benchmark::State& state, const QString& letter)
{
    Bench& b = bench(100000);
    AppModel& model = *b.model;
    model.clearFilters();
    qsizetype shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        model.setQuery(QString());
        benchmark::DoNotOptimize(model.visibleLinkPositions().size());
        state.ResumeTiming();
        model.setQuery(letter);
        shown = model.visibleLinkPositions().size();
        benchmark::DoNotOptimize(shown);
    }
    model.setQuery(QString());
    state.counters["shown"] = double(shown);
}
BENCHMARK_CAPTURE(BM_FirstKeystroke, e, QStringLiteral("e"))
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_FirstKeystroke, q, QStringLiteral("q"))
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_FirstKeystroke, hash, QStringLiteral("#"))
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The whole typed query, letter after letter and back: the mean keystroke.
void BM_VisiblePositionsTypedQuery(benchmark::State& state)
{
    Bench& b = bench(int(state.range(0)));
    AppModel& model = *b.model;
    model.clearFilters();
    qsizetype length = 0;
    for (auto _ : state) {
        length = length % kTyped.size() + 1;
        model.setQuery(kTyped.left(length));
        benchmark::DoNotOptimize(model.visibleLinkPositions().size());
    }
    model.setQuery(QString());
}
BENCHMARK(BM_VisiblePositionsTypedQuery)->Apply(sizes)->UseRealTime()->MeasureProcessCPUTime();

// The same typing answered as copies of the links (visibleLinks), which a list should not ask
// for: every matching link is copied.
void BM_VisibleLinksTypedQuery(benchmark::State& state)
{
    Bench& b = bench(int(state.range(0)));
    AppModel& model = *b.model;
    model.clearFilters();
    qsizetype length = 0;
    qsizetype shown = 0;
    for (auto _ : state) {
        length = length % kTyped.size() + 1;
        model.setQuery(kTyped.left(length));
        shown = model.visibleLinks().size();
        benchmark::DoNotOptimize(shown);
    }
    model.setQuery(QString());
    state.counters["shown"] = double(shown);
}
BENCHMARK(BM_VisibleLinksTypedQuery)->Apply(sizes)->UseRealTime()->MeasureProcessCPUTime();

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

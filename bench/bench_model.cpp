// The app model on a library of 1,000 to 100,000 links: the list views per keystroke or
// filter change, changes of the library (one, and two in a row) and the start.
#include "LibraryGenerator.h"

#include "model/AppEnvironment.h"
#include "model/AppModel.h"

#include "HotKeys.h"
#include "library/LibraryFile.h"
#include "Pasteboard.h"
#include "UserDefaults.h"
#include "WindowServer.h"
#include "Workspace.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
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
        const Library library = generator.library(std::abs(size));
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

// A model of its own for the changes, on the same library, so that the typing benchmarks keep
// their library as it is.
Bench& changeBench()
{
    static Bench* made = nullptr;
    if (!made) {
        bench(100000);
        // Keyed apart from the sizes.
        made = &bench(-100000);
    }
    return *made;
}

// A change as the user makes it: a copied link saved, or a link in the middle of the library
// edited.
enum class Change { capture, edit };

struct Timed {
    double mainSeconds = 0; // the model taking the change and the list asking for its rows
};

template <typename F>
double wallSeconds(F work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Makes one change of the kind, with a link never seen before; answers how to take it back.
std::function<void()> makeChange(AppModel& model, Bench& b, Change kind)
{
    if (kind == Change::capture) {
        // "Save Copied Link": the capture path (suggestions, duplicate check, insert, undo
        // snapshot, count, notice), on the event loop's next turn.
        model.saveClipboard(b.generator.nextLink().url, false);
        QCoreApplication::processEvents();
        const QUuid id = model.library().links().front().id;
        return [&model, id] {
            for (const SavedLink& link : model.library().links()) {
                if (link.id == id) {
                    model.deleteLink(link);
                    return;
                }
            }
        };
    }
    const qsizetype middle = model.library().links().size() / 2;
    const SavedLink before = model.library().links().at(middle);
    SavedLink edited = before;
    edited.title = b.generator.nextLink().title;
    model.update(edited);
    return [&model, before] { model.update(before); };
}

// One change: "main_ms" is how long the main thread was held (the change, and the list asking
// for its rows afterwards, as the window redraws); "disk_ms" how long from the change until the
// file holds it. Each change is taken back, untimed, once it is on disk, so the library keeps
// its size; every change brings a link never seen before.
void BM_OneChange(benchmark::State& state, Change kind)
{
    Bench& b = changeBench();
    AppModel& model = *b.model;
    model.clearFilters();
    double main = 0;
    double disk = 0;
    for (auto _ : state) {
        state.PauseTiming();
        model.prepareDerivedState();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        std::function<void()> undo;
        main += wallSeconds([&] {
            undo = makeChange(model, b, kind);
            benchmark::DoNotOptimize(model.visibleLinkPositions().size());
        });
        state.PauseTiming();
        model.flush();
        disk += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        undo();
        model.flush();
        state.ResumeTiming();
    }
    state.counters["main_ms"] = main * 1000 / double(state.iterations());
    state.counters["disk_ms"] = disk * 1000 / double(state.iterations());
    state.counters["links"] = double(model.library().links().size());
}
BENCHMARK_CAPTURE(BM_OneChange, capture, Change::capture)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK_CAPTURE(BM_OneChange, edit, Change::edit)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// Two changes in a row, the second while the first is being written: "first_ms" and
// "second_ms" are each one's time on the main thread, "disk_ms" how long until the file holds
// both.
void BM_TwoChangesInARow(benchmark::State& state, Change kind)
{
    Bench& b = changeBench();
    AppModel& model = *b.model;
    model.clearFilters();
    double first = 0;
    double second = 0;
    double disk = 0;
    for (auto _ : state) {
        state.PauseTiming();
        model.prepareDerivedState();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        std::function<void()> undoFirst;
        std::function<void()> undoSecond;
        first += wallSeconds([&] {
            undoFirst = makeChange(model, b, kind);
            benchmark::DoNotOptimize(model.visibleLinkPositions().size());
        });
        second += wallSeconds([&] {
            undoSecond = makeChange(model, b, kind);
            benchmark::DoNotOptimize(model.visibleLinkPositions().size());
        });
        state.PauseTiming();
        model.flush();
        disk += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        undoSecond();
        undoFirst();
        model.flush();
        state.ResumeTiming();
    }
    state.counters["first_ms"] = first * 1000 / double(state.iterations());
    state.counters["second_ms"] = second * 1000 / double(state.iterations());
    state.counters["disk_ms"] = disk * 1000 / double(state.iterations());
}
BENCHMARK_CAPTURE(BM_TwoChangesInARow, capture, Change::capture)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK_CAPTURE(BM_TwoChangesInARow, edit, Change::edit)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// What a sheet asks for as it opens right after a change: every tag of the library, by name
// (the tag field's completions), and the list's rows for the current scope.
void BM_SheetRightAfterChange(benchmark::State& state, Change kind)
{
    Bench& b = changeBench();
    AppModel& model = *b.model;
    model.clearFilters();
    qsizetype tags = 0;
    for (auto _ : state) {
        state.PauseTiming();
        model.prepareDerivedState();
        const std::function<void()> undo = makeChange(model, b, kind);
        state.ResumeTiming();
        tags = model.allTags().size();
        benchmark::DoNotOptimize(tags);
        benchmark::DoNotOptimize(model.visibleLinkPositions().size());
        state.PauseTiming();
        model.flush();
        undo();
        model.flush();
        state.ResumeTiming();
    }
    state.counters["tags"] = double(tags);
    state.counters["links"] = double(model.library().links().size());
}
BENCHMARK_CAPTURE(BM_SheetRightAfterChange, capture, Change::capture)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK_CAPTURE(BM_SheetRightAfterChange, edit, Change::edit)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// Start: from building the model on the 100,000-link file until it is fully usable (the list
// answers, the search index, the tag suggestions and the rest of the derived state are ready).
// "main_ms": how long building the model held the main thread; "first_keystroke_ms": a letter
// typed the moment the model is built, before the derived state is ready.
void BM_StartUp(benchmark::State& state)
{
    Bench& b = bench(100000);
    AppEnvironment environment = b.model->environment();
    double main = 0;
    double keystroke = 0;
    for (auto _ : state) {
        std::unique_ptr<AppModel> model;
        main += wallSeconds([&] { model = std::make_unique<AppModel>(environment); });
        keystroke += wallSeconds([&] {
            model->setQuery(QStringLiteral("g"));
            benchmark::DoNotOptimize(model->visibleLinkPositions().size());
        });
        model->prepareDerivedState();
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
    state.counters["main_ms"] = main * 1000 / double(state.iterations());
    state.counters["first_keystroke_ms"] = keystroke * 1000 / double(state.iterations());
}
BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(5);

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

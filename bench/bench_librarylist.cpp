// What the user waits for in the library list, through the list model the window reads
// (LibraryListModel), on the generated library of 100,000 links: a keystroke in the search
// until the list's rows hold its answer, and a change (a capture, an edit) from the command
// until the list's rows show it.
//
// "Time" is wall time, "CPU" the CPU time of the whole process over the same span (worker
// threads included), so work moved off the main thread still shows; "main_cpu_ms" is the main
// thread's own CPU time, which a machine busy with other work disturbs less than wall time.
#include "LibraryGenerator.h"

#include "librarywindow/LibraryListModel.h"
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
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

#include <time.h>

namespace {

constexpr int kLinks = 100000;
// The rows one screen of the list shows.
constexpr int kScreenRows = 30;

QApplication& application()
{
    static int argc = 1;
    static char name[] = "bench_librarylist";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// The started model with its list, its derived state prepared once (the model has loaded).
struct Bench {
    QTemporaryDir dir;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<LibraryListModel> list;
    LibraryGenerator generator{77};
};

Bench& bench()
{
    static std::unique_ptr<Bench> made;
    if (!made) {
        application();
        made = std::make_unique<Bench>();
        const QString path = made->dir.filePath(QStringLiteral("Tuckery/library.json"));
        LibraryGenerator generator(2001);
        LibraryFile(path).save(generator.library(kLinks));
        AppEnvironment environment;
        environment.defaults = std::make_shared<UserDefaults>();
        environment.defaults->setBool(QStringLiteral("hasCompletedOnboarding"), true);
        environment.defaults->setBool(QStringLiteral("hasSeenUsageNotice"), true);
        environment.libraryPath = path;
        const QString desktop = made->dir.filePath(QStringLiteral("desktop.json"));
        environment.workspace = std::make_shared<DesktopWorkspace>(desktop);
        environment.windowServer = std::make_shared<DesktopWindowServer>(desktop);
        environment.pasteboard = std::make_shared<MemoryPasteboard>();
        environment.hotKeys = std::make_shared<HotKeys>();
        environment.now = [] { return 820000000.0; };
        made->model = std::make_unique<AppModel>(std::move(environment));
        made->model->prepareDerivedState();
        made->list = std::make_unique<LibraryListModel>(*made->model);
    }
    return *made;
}

// The CPU time of the calling thread.
double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Adds the main thread's CPU time per iteration to the figures.
void reportMainCpu(benchmark::State& state, double seconds)
{
    state.counters["main_cpu_ms"] = benchmark::Counter(seconds * 1000, benchmark::Counter::kAvgIterations);
}

// What the window does before its next frame: the waiting rebuild, the row count, and the text
// of one screen of rows from `first`. Answers the number of rows.
int show(LibraryListModel& list, int first = 0)
{
    list.refreshNow();
    const int count = list.rowCount();
    for (int row = std::max(0, first); row < std::min(count, first + kScreenRows); ++row)
        benchmark::DoNotOptimize(list.data(list.index(row), Qt::DisplayRole));
    return count;
}

// The user stops: the library writer and every worker the model started finish.
void settle(AppModel& model)
{
    model.flush();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

// A query typed one letter at a time: "g", "ga", … "garden t", … "garden tips".
const QString kTyped = QStringLiteral("garden tips");

// Empties the search field as the user does before typing anew. A query that shares nothing
// with what comes next is shown first, so that no answer of the last round (the same letters
// typed before) is still kept.
void clearSearch(Bench& b)
{
    b.model->setQuery(QStringLiteral("\u00b6"));
    show(*b.list);
    b.model->setQuery(QString());
    show(*b.list);
}

// One keystroke of the typed query, through the list. The letters before it were typed and
// shown untimed just before, from an empty field, so the keystroke starts from the state the
// previous one left and never from an answer kept from an earlier round.
void BM_ListKeystroke(benchmark::State& state)
{
    Bench& b = bench();
    AppModel& model = *b.model;
    model.clearFilters();
    show(*b.list);
    const qsizetype length = state.range(0);
    int rows = 0;
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clearSearch(b);
        for (qsizetype k = 1; k < length; ++k) {
            model.setQuery(kTyped.left(k));
            show(*b.list);
        }
        state.ResumeTiming();
        cpu -= threadCpuSeconds();
        model.setQuery(kTyped.left(length));
        rows = show(*b.list);
        cpu += threadCpuSeconds();
    }
    reportMainCpu(state, cpu);
    model.setQuery(QString());
    show(*b.list);
    state.SetLabel(QStringLiteral("\"%1\"").arg(kTyped.left(length)).toStdString());
    state.counters["rows"] = rows;
}
BENCHMARK(BM_ListKeystroke)
    ->DenseRange(1, int(kTyped.size()), 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The first keystroke alone, from an empty field, for letters that match nearly every link
// ("e"), few ("q"), and a tag search's start ("#").
void BM_ListFirstKeystroke(benchmark::State& state, const QString& letter)
{
    Bench& b = bench();
    AppModel& model = *b.model;
    model.clearFilters();
    show(*b.list);
    int rows = 0;
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clearSearch(b);
        state.ResumeTiming();
        cpu -= threadCpuSeconds();
        model.setQuery(letter);
        rows = show(*b.list);
        cpu += threadCpuSeconds();
    }
    reportMainCpu(state, cpu);
    model.setQuery(QString());
    show(*b.list);
    state.counters["rows"] = rows;
}
BENCHMARK_CAPTURE(BM_ListFirstKeystroke, e, QStringLiteral("e"))
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_ListFirstKeystroke, q, QStringLiteral("q"))
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_ListFirstKeystroke, hash, QStringLiteral("#"))
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// A change as the user makes it, with a link never seen before: "Save Copied Link" (the
// capture path on the event loop's next turn: suggestions, duplicate check, insert, undo,
// notice) or an edit of a link in the middle of the library. It is done once the list's rows
// show it: the new link in the first row under "Today", or the edited title in the edited
// link's row. Answers how to take the change back.
enum class Change { capture, edit };

struct Made {
    std::function<void()> undo;
    bool shown = false;
};

Made makeChange(Bench& b, Change kind)
{
    AppModel& model = *b.model;
    LibraryListModel& list = *b.list;
    if (kind == Change::capture) {
        const QString url = b.generator.nextLink().url;
        model.saveClipboard(url, false);
        QCoreApplication::processEvents();
        show(list);
        const QUuid id = model.library().links().front().id;
        Made made;
        made.shown = list.link(1).url == url && list.group(0).label == u"Today";
        made.undo = [&model, id] {
            for (const SavedLink& link : model.library().links()) {
                if (link.id == id) {
                    model.deleteLink(link);
                    return;
                }
            }
        };
        return made;
    }
    const qsizetype middle = model.library().links().size() / 2;
    const SavedLink before = model.library().links().at(middle);
    SavedLink edited = before;
    edited.title = b.generator.nextLink().title;
    model.update(edited);
    // The window looks its rows up by link, as it does to keep its place.
    const int row = list.rowOfLink(before.id);
    show(list, row - kScreenRows / 2);
    Made made;
    made.shown = row >= 0 && list.link(row).title == edited.title;
    made.undo = [&model, before] { model.update(before); };
    return made;
}

// One change after the user stopped: everything the last change started has finished.
void BM_ListChangeSettled(benchmark::State& state, Change kind)
{
    Bench& b = bench();
    AppModel& model = *b.model;
    model.clearFilters();
    show(*b.list);
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        settle(model);
        state.ResumeTiming();
        cpu -= threadCpuSeconds();
        const Made made = makeChange(b, kind);
        cpu += threadCpuSeconds();
        state.PauseTiming();
        if (!made.shown) {
            state.SkipWithError("the list does not show the change");
            break;
        }
        model.flush();
        made.undo();
        show(*b.list);
        state.ResumeTiming();
    }
    reportMainCpu(state, cpu);
    state.counters["links"] = double(model.library().links().size());
}
BENCHMARK_CAPTURE(BM_ListChangeSettled, capture, Change::capture)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(20);
BENCHMARK_CAPTURE(BM_ListChangeSettled, edit, Change::edit)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(20);

// A change right after another one the list has just shown (what the first started is still
// running): the second change is timed.
void BM_ListChangeBackToBack(benchmark::State& state, Change kind)
{
    Bench& b = bench();
    AppModel& model = *b.model;
    model.clearFilters();
    show(*b.list);
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        settle(model);
        const Made first = makeChange(b, kind);
        state.ResumeTiming();
        cpu -= threadCpuSeconds();
        const Made second = makeChange(b, kind);
        cpu += threadCpuSeconds();
        state.PauseTiming();
        if (!first.shown || !second.shown) {
            state.SkipWithError("the list does not show the change");
            break;
        }
        model.flush();
        second.undo();
        first.undo();
        show(*b.list);
        state.ResumeTiming();
    }
    reportMainCpu(state, cpu);
    state.counters["links"] = double(model.library().links().size());
}
BENCHMARK_CAPTURE(BM_ListChangeBackToBack, capture, Change::capture)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(20);
BENCHMARK_CAPTURE(BM_ListChangeBackToBack, edit, Change::edit)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(20);

} // namespace

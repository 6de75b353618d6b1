// The library window's own speed on the real widgets, offscreen, over libraries of 1,000 to
// 100,000 links: a keystroke in the search field to the repainted list, a scope or refinement
// change, scrolling one screen of rows, the first paint once the model has loaded, and the
// memory the window's own structures take per link.
#include "LibraryGenerator.h"

#include "librarywindow/AppRootView.h"
#include "librarywindow/FilterRow.h"
#include "librarywindow/LibraryControls.h"
#include "librarywindow/LibraryListModel.h"
#include "librarywindow/LibraryListView.h"
#include "librarywindow/LibraryToolbar.h"
#include "librarywindow/LibraryView.h"
#include "model/AppEnvironment.h"
#include "model/AppModel.h"

#include "icons/SiteIconLoader.h"

#include "HotKeys.h"
#include "library/LibraryFile.h"
#include "Pasteboard.h"
#include "UserDefaults.h"
#include "WindowServer.h"
#include "Workspace.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QWindow>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <functional>
#include <map>
#include <memory>

namespace {

QApplication& application()
{
    static int argc = 1;
    static char name[] = "bench_librarywindow";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// One started model per library size, with its derived state prepared (the model has loaded).
struct Bench {
    QTemporaryDir dir;
    std::unique_ptr<AppModel> model;
    QStringList words;
    QStringList tags;
    std::unique_ptr<SiteIconLoader> icons;
};

Bench& bench(int size)
{
    static std::map<int, std::unique_ptr<Bench>> benches;
    auto& slot = benches[size];
    if (!slot) {
        application();
        slot = std::make_unique<Bench>();
        const QString path = slot->dir.filePath(QStringLiteral("Tuckery/library.json"));
        LibraryGenerator generator(2001);
        LibraryFile(path).save(generator.library(size));
        slot->words = generator.titleWords();
        slot->tags = generator.tagVocabulary();
        AppEnvironment environment;
        environment.defaults = std::make_shared<UserDefaults>();
        environment.defaults->setBool(QStringLiteral("hasCompletedOnboarding"), true);
        environment.defaults->setBool(QStringLiteral("hasSeenUsageNotice"), true);
        environment.libraryPath = path;
        const QString desktop = slot->dir.filePath(QStringLiteral("desktop.json"));
        environment.workspace = std::make_shared<DesktopWorkspace>(desktop);
        environment.windowServer = std::make_shared<DesktopWindowServer>(desktop);
        environment.pasteboard = std::make_shared<MemoryPasteboard>();
        environment.hotKeys = std::make_shared<HotKeys>();
        environment.now = [] { return 820000000.0; };
        slot->model = std::make_unique<AppModel>(std::move(environment));
        slot->model->prepareDerivedState();
        // Icons come from an empty cache folder and never from the network: no row waits long
        // enough on screen for its icon to be asked for during a measurement.
        SiteIconLoader::Options options = SiteIconLoader::defaultOptions();
        options.directory = slot->dir.filePath(QStringLiteral("icons"));
        slot->icons = std::make_unique<SiteIconLoader>(options);
    }
    return *slot;
}

// Counts the paints of a widget, so a figure is known to include them.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// The library window at its usual size, shown offscreen and painted once.
struct Window {
    explicit Window(Bench& b) : root(std::make_unique<AppRootView>(*b.model))
    {
        root->libraryView()->list()->setIconLoader(b.icons.get());
        root->resize(750, 680);
        root->show();
        // Painting needs the window on the (offscreen) screen.
        while (!root->windowHandle() || !root->windowHandle()->isExposed())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        paint();
    }
    LibraryView& library() const { return *root->libraryView(); }
    LibraryListView& list() const { return *library().list(); }
    // What the window does before the next frame: the coalesced rebuild, layout, then a paint of
    // the list (synchronous, as a frame would be).
    void paint() const
    {
        QCoreApplication::sendPostedEvents();
        list().viewport()->repaint();
    }
    std::unique_ptr<AppRootView> root;
};

void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}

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

// A keystroke in the search field to the repainted list: the field's text, the model's query,
// the rows ranked for it, and the list painted.
void BM_KeystrokeToRepaintedList(benchmark::State& state)
{
    Bench& b = bench(int(state.range(0)));
    b.model->clearFilters();
    Window window(b);
    QLineEdit* field = window.library().toolbar()->searchField();
    const QString typed = typedText(b);
    qsizetype length = 0;
    QElapsedTimer clock;
    qint64 modelNs = 0;
    for (auto _ : state) {
        length = length % typed.size() + 1;
        field->setText(typed.left(length));
        Q_EMIT field->textEdited(field->text());
        // The model's own share: its ranked answer, which the list then reads from its cache.
        clock.start();
        benchmark::DoNotOptimize(b.model->bestMatchPositions());
        modelNs += clock.nsecsElapsed();
        window.paint();
    }
    state.counters["shown"] = double(window.library().listModel()->linkCount());
    state.counters["model_ms"] = benchmark::Counter(double(modelNs) / 1e6, benchmark::Counter::kAvgIterations);
    b.model->clearFilters();
}
BENCHMARK(BM_KeystrokeToRepaintedList)->Apply(sizes);

// A scope chip or a refinement from the filters menu, to the repainted list.
void BM_ScopeOrRefinementChange(benchmark::State& state)
{
    Bench& b = bench(int(state.range(0)));
    b.model->clearFilters();
    Window window(b);
    FilterRow& row = *window.library().filterRow();
    const QStringList chips{QStringLiteral("Favorites"), QStringLiteral("Archive"), QStringLiteral("Library")};
    int step = 0;
    QElapsedTimer clock;
    qint64 modelNs = 0;
    for (auto _ : state) {
        switch (step % 5) {
        case 3: b.model->setSelectedTag(b.tags.at(step % b.tags.size())); break;
        case 4: b.model->setNotesOnly(true); break;
        default: row.chip(chips.at(step % 5))->click(); break;
        }
        ++step;
        // The model's own share: the scope's links, which the list then reads from its cache.
        clock.start();
        benchmark::DoNotOptimize(b.model->visibleLinkPositions());
        modelNs += clock.nsecsElapsed();
        window.paint();
    }
    state.counters["model_ms"] = benchmark::Counter(double(modelNs) / 1e6, benchmark::Counter::kAvgIterations);
    b.model->clearFilters();
    b.model->setFilter(QStringLiteral("All links"));
}
BENCHMARK(BM_ScopeOrRefinementChange)->Apply(sizes);

// One screen of rows scrolled and painted, through the day-grouped list.
void BM_ScrollOneScreen(benchmark::State& state)
{
    Bench& b = bench(int(state.range(0)));
    b.model->clearFilters();
    Window window(b);
    LibraryListView& list = window.list();
    const qreal screen = list.viewport()->height();
    PaintCounter counter;
    list.viewport()->installEventFilter(&counter);
    for (auto _ : state) {
        list.scrollByPixels(screen);
        if (list.anchorRow() + 40 > window.library().listModel()->rowCount())
            list.scrollToTop();
        list.viewport()->repaint();
    }
    state.counters["paints"] = counter.paints;
}
BENCHMARK(BM_ScrollOneScreen)->Apply(sizes);

// A touchpad frame: 40 pixels of smooth scrolling and the paint.
void BM_ScrollFrame(benchmark::State& state)
{
    Bench& b = bench(int(state.range(0)));
    b.model->clearFilters();
    Window window(b);
    LibraryListView& list = window.list();
    PaintCounter counter;
    list.viewport()->installEventFilter(&counter);
    for (auto _ : state) {
        list.scrollByPixels(40);
        if (list.anchorRow() + 40 > window.library().listModel()->rowCount())
            list.scrollToTop();
        list.viewport()->repaint();
    }
    state.counters["paints"] = counter.paints;
}
BENCHMARK(BM_ScrollFrame)->Apply(sizes);

// The window built and painted for the first time once the model has loaded.
void BM_FirstPaint(benchmark::State& state)
{
    Bench& b = bench(int(state.range(0)));
    b.model->clearFilters();
    for (auto _ : state) {
        Window window(b);
        state.PauseTiming();
        window.root.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstPaint)->Apply(sizes)->Iterations(10);

// The heap the window holds on top of the loaded model. The model's own answers for the same
// states (the visible positions, the ranked matches) are asked for first, so what is counted is
// the window's: its widgets (the same for any library) and its rows (which grow with it). The
// per-link figure is the growth between two library sizes.
void BM_WindowMemory(benchmark::State& state)
{
    Bench& b = bench(int(state.range(0)));
    AppModel& model = *b.model;
    const auto visit = [&model](const std::function<void()>& paint) {
        model.setQuery(QStringLiteral("a"));
        model.bestMatchPositions();
        paint();
        model.clearFilters();
        model.setFilter(QStringLiteral("Favorites"));
        model.visibleLinkPositions();
        paint();
        model.setFilter(QStringLiteral("All links"));
        model.visibleLinkPositions();
        paint();
    };
    double total = 0;
    for (auto _ : state) {
        visit([] {});
        malloc_trim(0);
        const size_t before = mallinfo2().uordblks;
        auto window = std::make_unique<Window>(b);
        visit([&window] { window->paint(); });
        window->list().scrollByPixels(20000);
        window->paint();
        const size_t after = mallinfo2().uordblks;
        total = double(after) - double(before);
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["window_kib"] = total / 1024.0;
    state.counters["bytes_per_link_overall"] = total / double(state.range(0));
}
BENCHMARK(BM_WindowMemory)->Apply(sizes)->Iterations(1);

} // namespace

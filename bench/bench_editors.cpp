// Opening the link editors (add-link sheet, link-detail sheet, capture editor) and the sheets of
// the tab tools (e-mail share, tab selection, cleanup review) on a library of
// 1,000 to 100,000 links: from building the real widgets to their first paint, offscreen, with
// the tag editor's completions over every tag of the library. "Warm": the model's derived
// state (its list of all tags) is prepared. "AfterChange": the library changed just before, so
// opening also pays for gathering the tags again.
#include "LibraryGenerator.h"

#include "editors/AddLinkView.h"
#include "editors/EmailShareView.h"
#include "editors/LinkDetailView.h"
#include "editors/QuickCaptureView.h"
#include "editors/TabCleanupReviewView.h"
#include "editors/TabSelectionView.h"
#include "model/AppEnvironment.h"
#include "model/AppModel.h"
#include "theme/Theme.h"

#include "HotKeys.h"
#include "library/LibraryFile.h"
#include "Pasteboard.h"
#include "UserDefaults.h"
#include "WindowServer.h"
#include "Workspace.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <memory>

namespace {

struct Bench {
    QTemporaryDir dir;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<QWidget> window; // the library window the sheets sit on
    LibraryGenerator generator{91};
};

// One started model and library window per library size, kept for every benchmark of that size
// and released by main() while the window system is still there.
std::map<int, std::unique_ptr<Bench>>& benches()
{
    static std::map<int, std::unique_ptr<Bench>> kept;
    return kept;
}

Bench& bench(int size)
{
    auto& slot = benches()[size];
    if (!slot) {
        slot = std::make_unique<Bench>();
        const QString path = slot->dir.filePath(QStringLiteral("Tuckery/library.json"));
        LibraryGenerator generator(2001);
        LibraryFile(path).save(generator.library(size));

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
        slot->window = std::make_unique<QWidget>();
        slot->window->resize(750, 680);
        slot->window->show();
        QCoreApplication::processEvents();
    }
    return *slot;
}

// Notes the first paint of the widget it watches.
class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// Builds the view, shows it and runs the event loop until it has painted once; the view is
// closed and destroyed outside the timing.
void openToFirstPaint(benchmark::State& state, const std::function<QWidget*()>& make,
                      const std::function<void()>& beforeEach = {})
{
    for (auto _ : state) {
        if (beforeEach) {
            state.PauseTiming();
            beforeEach();
            state.ResumeTiming();
        }
        std::unique_ptr<QWidget> view(make());
        PaintWatch watch;
        view->installEventFilter(&watch);
        if (auto* dialog = qobject_cast<QDialog*>(view.get()))
            dialog->open();
        else
            view->show();
        while (!watch.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.PauseTiming();
        view->removeEventFilter(&watch);
        view->close();
        view.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// A change of one link, so the model gathers its derived state (all tags) again on first use.
std::function<void()> changeOneLink(Bench& b)
{
    return [&b] {
        SavedLink link = b.model->library().links().first();
        link.title = link.title == u"Edited" ? QStringLiteral("Edited again") : QStringLiteral("Edited");
        b.model->update(link);
    };
}

// Wall-clock time: the first paint waits for everything the opening needs.
void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_OpenAddLink(benchmark::State& state)
{
    Bench& b = bench(int(state.range(0)));
    b.model->prepareDerivedState();
    openToFirstPaint(state, [&b] { return new AddLinkView(*b.model, b.window.get()); });
    state.counters["tags"] = double(b.model->allTags().size());
}
BENCHMARK(BM_OpenAddLink)->Apply(sizes);

void BM_OpenAddLinkAfterChange(benchmark::State& state)
{
    Bench& b = bench(int(state.range(0)));
    openToFirstPaint(state, [&b] { return new AddLinkView(*b.model, b.window.get()); }, changeOneLink(b));
}
BENCHMARK(BM_OpenAddLinkAfterChange)->Apply(sizes);

void BM_OpenLinkDetail(benchmark::State& state)
{
    Bench& b = bench(int(state.range(0)));
    b.model->prepareDerivedState();
    const SavedLink link = b.model->library().links().at(b.model->library().links().size() / 2);
    openToFirstPaint(state, [&] { return new LinkDetailView(*b.model, link, b.window.get()); });
}
BENCHMARK(BM_OpenLinkDetail)->Apply(sizes);

void BM_OpenLinkDetailAfterChange(benchmark::State& state)
{
    Bench& b = bench(int(state.range(0)));
    const SavedLink link = b.model->library().links().at(b.model->library().links().size() / 2);
    openToFirstPaint(state, [&] { return new LinkDetailView(*b.model, link, b.window.get()); }, changeOneLink(b));
}
BENCHMARK(BM_OpenLinkDetailAfterChange)->Apply(sizes);

void BM_OpenQuickCapture(benchmark::State& state)
{
    Bench& b = bench(int(state.range(0)));
    b.model->prepareDerivedState();
    const CaptureDraft draft{b.generator.nextLink(), CaptureAction::note, std::nullopt};
    openToFirstPaint(state, [&] { return new QuickCaptureView(*b.model, draft); });
}
BENCHMARK(BM_OpenQuickCapture)->Apply(sizes);

void BM_OpenQuickCaptureAfterChange(benchmark::State& state)
{
    Bench& b = bench(int(state.range(0)));
    const CaptureDraft draft{b.generator.nextLink(), CaptureAction::note, std::nullopt};
    openToFirstPaint(state, [&] { return new QuickCaptureView(*b.model, draft); }, changeOneLink(b));
}
BENCHMARK(BM_OpenQuickCaptureAfterChange)->Apply(sizes);

// The model's share of opening after a change: gathering every tag of the library again.
void BM_AllTagsAfterChange(benchmark::State& state)
{
    Bench& b = bench(int(state.range(0)));
    const auto change = changeOneLink(b);
    for (auto _ : state) {
        state.PauseTiming();
        change();
        state.ResumeTiming();
        benchmark::DoNotOptimize(b.model->allTags().size());
    }
}
BENCHMARK(BM_AllTagsAfterChange)->Apply(sizes);

void BM_OpenEmailShare(benchmark::State& state)
{
    Bench& b = bench(int(state.range(0)));
    const SavedLink link = b.model->library().links().at(b.model->library().links().size() / 2);
    openToFirstPaint(state, [&] { return new EmailShareView(*b.model, link, b.window.get()); });
}
BENCHMARK(BM_OpenEmailShare)->Apply(sizes);

// The choice of the tabs of one window of 20 tabs.
void BM_OpenTabSelection(benchmark::State& state)
{
    Bench& b = bench(int(state.range(0)));
    QList<SavedLink> links;
    for (int i = 0; i < 20; ++i)
        links.append(b.generator.nextLink());
    const TabSelectionDraft draft(links);
    b.model->setTabSelection(draft);
    openToFirstPaint(state, [&] { return new TabSelectionView(*b.model, draft.id); });
    b.model->setTabSelection(std::nullopt);
}
BENCHMARK(BM_OpenTabSelection)->Apply(sizes);

// A review of 40 tabs of 8 websites.
void BM_OpenTabCleanupReview(benchmark::State& state)
{
    Bench& b = bench(int(state.range(0)));
    QList<BrowserTabSnapshot> tabs;
    for (int i = 0; i < 40; ++i) {
        BrowserTabSnapshot tab;
        tab.browserID = QStringLiteral("com.google.Chrome");
        tab.browserName = QStringLiteral("Google Chrome");
        tab.windowID = QStringLiteral("7");
        tab.windowIndex = 1;
        tab.tabID = QString::number(100 + i);
        tab.index = i + 1;
        tab.title = QStringLiteral("Story number %1").arg(i);
        tab.url = QStringLiteral("https://site%1.example/story/%2").arg(i % 8).arg(i);
        tabs.append(tab);
    }
    const TabCleanupDraft draft(tabs);
    b.model->setCleanupReview(draft);
    openToFirstPaint(state, [&] { return new TabCleanupReviewView(*b.model, draft.id, b.window.get()); });
    b.model->setCleanupReview(std::nullopt);
}
BENCHMARK(BM_OpenTabCleanupReview)->Apply(sizes);

} // namespace

// Google Benchmark's own main inside a running application (offscreen unless a platform is
// named); the windows and the application go before the process's static teardown.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    Theme::setApplicationAppearance(AppAppearance::black);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benches().clear();
    return 0;
}

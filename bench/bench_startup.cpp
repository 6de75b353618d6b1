// Start-up to the library window's first paint: the launch sequence with the model (the library
// load included), the window with its content, the menus and the status item, until the window
// has painted once. With an empty library and with 100,000 links.
//
// The platform is the one QT_QPA_PLATFORM names, offscreen when it names none.
#include "LibraryGenerator.h"

#include "shell/AppDelegate.h"
#include "shell/LibraryWindow.h"

#include "model/AppModel.h"

#include "HotKeys.h"
#include "library/LibraryFile.h"
#include "Pasteboard.h"
#include "UserDefaults.h"
#include "WindowServer.h"
#include "Workspace.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

QApplication& application()
{
    static int argc = 1;
    static char name[] = "bench_startup";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

// A data folder holding a library of `size` links, made once per size.
const QTemporaryDir& dataFolder(int size)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> folders;
    auto& slot = folders[size];
    if (!slot) {
        slot = std::make_unique<QTemporaryDir>();
        if (size > 0)
            LibraryFile(slot->filePath(QStringLiteral("Tuckery/library.json"))).save(LibraryGenerator(2001).library(size));
    }
    return *slot;
}

ShellEnvironment environment(const QTemporaryDir& folder)
{
    ShellEnvironment shell;
    AppEnvironment& model = shell.model;
    model.defaults = std::make_shared<UserDefaults>();
    model.defaults->setBool(QStringLiteral("hasCompletedOnboarding"), true);
    model.libraryPath = folder.filePath(QStringLiteral("Tuckery/library.json"));
    const QString desktop = folder.filePath(QStringLiteral("desktop.json"));
    model.workspace = std::make_shared<DesktopWorkspace>(desktop);
    model.windowServer = std::make_shared<DesktopWindowServer>(desktop);
    model.pasteboard = std::make_shared<MemoryPasteboard>();
    model.hotKeys = std::make_shared<HotKeys>();
    model.now = [] { return 820000000.0; };
    model.usageServiceURL = QUrl(QStringLiteral("http://127.0.0.1:9/"));
    return shell;
}

// Stops the clock at the library window's first paint.
class FirstPaint : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

void BM_StartToFirstPaint(benchmark::State& state)
{
    application();
    const QTemporaryDir& folder = dataFolder(int(state.range(0)));
    for (auto _ : state) {
        auto delegate = std::make_unique<AppDelegate>(environment(folder));
        FirstPaint watcher;
        delegate->applicationDidFinishLaunching();
        delegate->libraryWindow()->installEventFilter(&watcher);
        while (!watcher.painted)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.PauseTiming();
        delegate.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToFirstPaint)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The model's own share of the start: its construction with the library load, nothing shown.
void BM_ModelStart(benchmark::State& state)
{
    application();
    const QTemporaryDir& folder = dataFolder(int(state.range(0)));
    for (auto _ : state) {
        auto model = std::make_unique<AppModel>(environment(folder).model);
        benchmark::DoNotOptimize(model.get());
        state.PauseTiming();
        model.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ModelStart)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

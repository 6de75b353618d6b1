// Start-up to the library window's first paint: the launch sequence with the model (the library
// load included), the window with its content, the menus and the status item, until the window
// has painted once. With an empty library and with 100,000 links.
//
// The start until the model is fully usable, each time in a fresh process (no warm caches, no
// pool threads or loaded tables a user's start lacks) limited to four worker threads: the wall
// and processor time from the model's construction until every piece of derived state is ready
// (the library load, the search index, the per-link facts, the tag suggestions), the time until
// a typed query is answered, and the heap the usable model holds, measured against the library
// file's size, once started and again after a series of changes.
//
// The platform is the one QT_QPA_PLATFORM names, offscreen when it names none.
#include "LibraryGenerator.h"

#include "shell/AppDelegate.h"
#include "shell/LibraryWindow.h"

#include "model/AppModel.h"
#include "system/HugePageHeap.h"

#include "HotKeys.h"
#include "library/LibraryFile.h"
#include "Pasteboard.h"
#include "UserDefaults.h"
#include "WindowServer.h"
#include "Workspace.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <memory>

#include <malloc.h>
#include <sys/resource.h>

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

// --- The start in a fresh process ---------------------------------------------------------------

constexpr int kThreads = 4;
const char* const kChildFlag = "--start-child";

double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The heap's bytes in use once freed memory went back to the system, mapped blocks included.
double heapInUse()
{
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

// The resident set of the process, in bytes.
double residentBytes()
{
    malloc_trim(0);
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    double bytes = 0;
    while (std::fgets(line, sizeof line, status)) {
        long kilobytes = 0;
        if (std::sscanf(line, "VmRSS: %ld kB", &kilobytes) == 1)
            bytes = double(kilobytes) * 1024;
    }
    std::fclose(status);
    return bytes;
}

// A series of 36 changes through the model, as a user makes them: links added, edited, archived
// and deleted, the derived state brought up to date after each.
void changeLibrary(AppModel& model)
{
    LibraryGenerator generator(909);
    for (int i = 0; i < 36; ++i) {
        const QList<SavedLink>& links = model.library().links();
        switch (i % 4) {
        case 0: {
            const SavedLink link = generator.nextLink();
            model.add(link.url, link.title, link.collection, link.note, link.tags);
            break;
        }
        case 1: {
            SavedLink edited = links.at(links.size() / 3 + i);
            edited.title += QStringLiteral(" (read)");
            edited.tags.append(QStringLiteral("later"));
            model.update(edited);
            break;
        }
        case 2:
            model.setArchived(true, {links.at(links.size() / 2 + i).id});
            break;
        case 3:
            model.deleteLink(links.at(links.size() / 4 + i));
            break;
        }
        model.prepareDerivedState();
        QCoreApplication::processEvents();
    }
    model.flush();
}

// Runs one start in this (fresh) process and prints its figures on one line: "usable" (the
// memory measured too), "query", or "start" (the start alone, for a profiler).
int runChild(const QString& mode, const QString& folderPath)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "bench_startup";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QThreadPool::globalInstance()->setMaxThreadCount(kThreads);
    QTemporaryDir unused; // the data folder is the parent's
    ShellEnvironment shell = environment(unused);
    shell.model.libraryPath = QDir(folderPath).filePath(QStringLiteral("Tuckery/library.json"));
    const double fileBytes = double(QFileInfo(shell.model.libraryPath).size());

    const double heapBefore = heapInUse();
    const double rssBefore = residentBytes();
    const double cpuStart = processorSeconds();
    const auto start = std::chrono::steady_clock::now();
    auto model = std::make_unique<AppModel>(shell.model);
    qsizetype found = 0;
    if (mode == u"query") {
        model->setQuery(QStringLiteral("garden tip"));
        found = model->visibleLinkPositions().size();
    } else {
        model->prepareDerivedState();
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = processorSeconds() - cpuStart;
    double held = 0;
    double rss = 0;
    double heldAfterChanges = 0;
    if (mode == u"usable") {
        held = heapInUse() - heapBefore;
        rss = residentBytes() - rssBefore;
        changeLibrary(*model);
        heldAfterChanges = heapInUse() - heapBefore;
    }
    std::printf("%f %f %f %f %f %f %lld\n", wall, cpu, fileBytes, held, rss, heldAfterChanges,
                static_cast<long long>(found));
    std::fflush(stdout);
    model.reset();
    return 0;
}

struct ChildFigures {
    double wall = 0, cpu = 0, fileBytes = 0, held = 0, rss = 0, heldAfterChanges = 0;
    long long found = 0;
};

std::optional<ChildFigures> startChild(const QString& mode, const QTemporaryDir& folder)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(kChildFlag), mode, folder.path()});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return std::nullopt;
    ChildFigures f;
    const QByteArray line = child.readAllStandardOutput();
    if (std::sscanf(line.constData(), "%lf %lf %lf %lf %lf %lf %lld", &f.wall, &f.cpu, &f.fileBytes,
                    &f.held, &f.rss, &f.heldAfterChanges, &f.found) != 7)
        return std::nullopt;
    return f;
}

// The start until the model is fully usable: "cpu_s" is the processor time over all threads,
// "held_x_file" the heap the usable model holds over the library file's size, "changed_x_file"
// the same after 36 changes, "rss_MB" the growth of the resident set.
void BM_UsableModel(benchmark::State& state)
{
    application();
    const QTemporaryDir& folder = dataFolder(int(state.range(0)));
    ChildFigures total;
    for (auto _ : state) {
        const std::optional<ChildFigures> f = startChild(QStringLiteral("usable"), folder);
        if (!f) {
            state.SkipWithError("the start in a fresh process failed");
            return;
        }
        state.SetIterationTime(f->wall);
        total.cpu += f->cpu;
        total.held += f->held;
        total.rss += f->rss;
        total.heldAfterChanges += f->heldAfterChanges;
        total.fileBytes = f->fileBytes;
    }
    const double n = double(state.iterations());
    state.counters["cpu_s"] = total.cpu / n;
    state.counters["file_MB"] = total.fileBytes / 1e6;
    state.counters["held_MB"] = total.held / n / 1e6;
    state.counters["rss_MB"] = total.rss / n / 1e6;
    if (total.fileBytes > 0) {
        state.counters["held_x_file"] = total.held / n / total.fileBytes;
        state.counters["changed_x_file"] = total.heldAfterChanges / n / total.fileBytes;
    }
}
BENCHMARK(BM_UsableModel)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The start until a query typed at once ("garden tip") is answered by the list views.
void BM_FirstQueryAnswered(benchmark::State& state)
{
    application();
    const QTemporaryDir& folder = dataFolder(int(state.range(0)));
    double cpu = 0;
    long long found = 0;
    for (auto _ : state) {
        const std::optional<ChildFigures> f = startChild(QStringLiteral("query"), folder);
        if (!f) {
            state.SkipWithError("the start in a fresh process failed");
            return;
        }
        state.SetIterationTime(f->wall);
        cpu += f->cpu;
        found = f->found;
    }
    state.counters["cpu_s"] = cpu / double(state.iterations());
    state.counters["found"] = double(found);
}
BENCHMARK(BM_FirstQueryAnswered)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], kChildFlag) == 0) {
        // Started as the app starts itself.
        HugePageHeap::restartWithHugePages(argv);
        return runChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

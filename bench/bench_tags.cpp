// Links with a great many tags, as a crafted backup may hold: normalising them, reading them
// from a library document, summarising them, and starting the app model on such a library.
// Every step must stay linear in the number of tags. Then the tags screen over a library of many
// distinct tags: entering it and a click on a row's rename button.
#include "library/LibraryFile.h"
#include "librarywindow/TagsView.h"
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

#include <memory>

namespace {

QApplication& application()
{
    static int argc = 1;
    static char name[] = "bench_tags";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

AppEnvironment environmentFor(const QString& libraryPath, const QString& desktop)
{
    AppEnvironment environment;
    environment.defaults = std::make_shared<UserDefaults>();
    environment.libraryPath = libraryPath;
    environment.workspace = std::make_shared<DesktopWorkspace>(desktop);
    environment.windowServer = std::make_shared<DesktopWindowServer>(desktop);
    environment.pasteboard = std::make_shared<MemoryPasteboard>();
    environment.hotKeys = std::make_shared<HotKeys>();
    environment.now = [] { return 820000000.0; };
    return environment;
}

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
    application();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tuckery/library.json"));
    if (!LibraryFile(path).save(libraryWithManyTags(int(state.range(0)))).ok())
        state.SkipWithError("save failed");
    const QString desktop = dir.filePath(QStringLiteral("desktop.json"));
    for (auto _ : state) {
        AppModel model(environmentFor(path, desktop));
        model.prepareDerivedState();
        benchmark::DoNotOptimize(model.visibleLinks().size());
        benchmark::DoNotOptimize(model.tagSummaries().size());
    }
}
BENCHMARK(BM_StartModelOnLinkWithManyTags)->Apply(sizes)->Iterations(1);

// A library of `count` distinct tags over count / 2 links; tag t is on 1 to 3 links.
Library libraryWithDistinctTags(int count)
{
    const int linkCount = qMax(1, count / 2);
    QList<QStringList> tagsOf(linkCount);
    for (int t = 0; t < count; ++t) {
        for (int m = 0; m <= t % 3; ++m)
            tagsOf[(t * 7 + m) % linkCount].append(QStringLiteral("topic-") + QString::number(t));
    }
    QList<SavedLink> links;
    links.reserve(linkCount);
    for (int i = 0; i < linkCount; ++i) {
        SavedLink link(QStringLiteral("https://site%1.example/page").arg(i % 300), QStringLiteral("Page %1").arg(i),
                       QStringLiteral("Safari"), QStringLiteral("Inbox"), 800000000.0 - i * 60.0);
        link.tags = tagsOf.at(i);
        links.append(link);
    }
    Library library;
    library.setLinks(links);
    return library;
}

// The tags screen, offscreen at the window's usual size, over a started model.
struct TagsScreen {
    explicit TagsScreen(int count)
    {
        application();
        const QString path = dir.filePath(QStringLiteral("Tuckery/library.json"));
        LibraryFile(path).save(libraryWithDistinctTags(count));
        model = std::make_unique<AppModel>(environmentFor(path, dir.filePath(QStringLiteral("desktop.json"))));
        model->prepareDerivedState();
        view = std::make_unique<TagsView>(*model);
        view->resize(744, 760);
    }

    QTemporaryDir dir;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<TagsView> view;
};

// Painted and done: what the event loop does before the user sees the screen, including the
// deletion of widgets let go.
void settle(QWidget& view)
{
    view.repaint();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void tagScreenSizes(benchmark::internal::Benchmark* b)
{
    b->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
}

// Entering the tags screen: the screen starts afresh, is shown and painted.
void BM_OpenTagsScreen(benchmark::State& state)
{
    TagsScreen screen(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        screen.view->hide();
        QApplication::processEvents();
        state.ResumeTiming();
        screen.view->resetView();
        screen.view->show();
        settle(*screen.view);
    }
    state.counters["tags"] = double(screen.view->shownTags().size());
}
BENCHMARK(BM_OpenTagsScreen)->Apply(tagScreenSizes);

// A click on a rename button: rename mode moves to that row, with its name in the field.
void BM_TagsScreenRenameClick(benchmark::State& state)
{
    TagsScreen screen(int(state.range(0)));
    screen.view->resetView();
    screen.view->show();
    settle(*screen.view);
    const QList<TagSummary> tags = screen.view->shownTags();
    int clicks = 0;
    for (auto _ : state) {
        screen.view->beginRename(tags.at(clicks++ % 3));
        settle(*screen.view);
    }
    screen.view->cancelRename();
}
BENCHMARK(BM_TagsScreenRenameClick)->Apply(tagScreenSizes);

} // namespace

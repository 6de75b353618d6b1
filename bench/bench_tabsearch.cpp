// The tab-search panel over 2,000 open tabs: what one keystroke in its search field costs, from
// the key event to the panel painted again (filter, sort, the list's reset and the repaint of
// the rows on screen), with the real widgets on the offscreen platform. Wall-clock time.
#include "HotKeys.h"
#include "LibraryGenerator.h"
#include "Pasteboard.h"
#include "UserDefaults.h"
#include "WindowServer.h"
#include "Workspace.h"
#include "editors/TabSearchView.h"
#include "model/AppEnvironment.h"
#include "model/AppModel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int tabCount = 2000;

QApplication& application()
{
    static int argc = 1;
    static char name[] = "bench_tabsearch";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

// 2,000 tabs with the titles and addresses of generated links: Safari in three windows, Chrome
// in two.
QJsonObject desktopOf(const QList<SavedLink>& links)
{
    const QString safari = QStringLiteral("com.apple.Safari");
    const QString chrome = QStringLiteral("com.google.Chrome");
    QJsonArray safariWindows;
    QJsonArray chromeWindows;
    const int perWindow = tabCount / 5;
    for (int w = 0; w < 5; ++w) {
        QJsonArray tabs;
        for (int i = 0; i < perWindow; ++i) {
            const SavedLink& link = links[w * perWindow + i];
            QJsonObject tab{{"url", link.url}, {"title", link.title}};
            if (w >= 3)
                tab.insert(QStringLiteral("id"), 1000 + w * perWindow + i);
            tabs.append(tab);
        }
        QJsonObject window{{"id", 100 + w}, {"tabs", tabs}};
        (w < 3 ? safariWindows : chromeWindows).append(window);
    }
    return QJsonObject{
        {"applications",
         QJsonArray{QJsonObject{{"bundleID", safari}, {"name", "Safari"}, {"pid", 501}},
                    QJsonObject{{"bundleID", chrome}, {"name", "Google Chrome"}, {"pid", 502}}}},
        {"browsers", QJsonObject{{safari, QJsonObject{{"windows", safariWindows}}},
                                 {chrome, QJsonObject{{"windows", chromeWindows}}}}},
    };
}

struct Bench {
    QTemporaryDir dir;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<TabSearchView> view;
    QLineEdit* field = nullptr;
    QString typed; // two words of the tabs' titles
};

Bench& bench()
{
    static std::unique_ptr<Bench> b;
    if (b)
        return *b;
    application();
    b = std::make_unique<Bench>();
    LibraryGenerator generator(2001);
    QList<SavedLink> links;
    for (int i = 0; i < tabCount; ++i)
        links.append(generator.nextLink());
    const QString desktop = b->dir.filePath(QStringLiteral("desktop.json"));
    QFile file(desktop);
    file.open(QIODevice::WriteOnly);
    file.write(QJsonDocument(desktopOf(links)).toJson(QJsonDocument::Compact));
    file.close();
    qputenv("TUCKERY_DESKTOP", desktop.toUtf8());

    AppEnvironment environment;
    environment.defaults = std::make_shared<UserDefaults>();
    environment.libraryPath = b->dir.filePath(QStringLiteral("Tuckery/library.json"));
    environment.workspace = std::make_shared<DesktopWorkspace>(desktop);
    environment.windowServer = std::make_shared<DesktopWindowServer>(desktop);
    environment.pasteboard = std::make_shared<MemoryPasteboard>();
    environment.hotKeys = std::make_shared<HotKeys>();
    environment.now = [] { return 820000000.0; };
    environment.scriptTimeLimitMs = 60000;
    b->model = std::make_unique<AppModel>(std::move(environment));
    b->view = std::make_unique<TabSearchView>(*b->model);
    b->view->show();
    b->field = b->view->findChild<QLineEdit*>(QStringLiteral("searchLineEdit"));
    b->model->tabSearch().refresh();
    while (b->model->tabSearch().loading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);

    // Two words of the first title with at least two, typed letter by letter.
    for (const SavedLink& link : links) {
        const QStringList words = link.title.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() >= 2 && words[0].size() >= 4 && words[1].size() >= 4) {
            b->typed = words[0] + QLatin1Char(' ') + words[1];
            break;
        }
    }
    return *b;
}

// One key press in the field, then everything the event loop has queued and the panel's
// paint, as the window system would ask for it.
void press(Bench& b, Qt::Key key, const QString& text)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(b.field, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(b.field, &up);
    QCoreApplication::sendPostedEvents();
    b.view->repaint();
}

void typeLetter(Bench& b, QChar letter)
{
    press(b, letter == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_A, QString(letter));
}

// Typing the two words and deleting them again, one keystroke per iteration: every prefix of
// the query, each letter typed and each one deleted.
void BM_TabSearchKeystroke(benchmark::State& state)
{
    Bench& b = bench();
    b.field->clear();
    b.model->tabSearch().setQuery(QString());
    int step = 0;
    const int length = int(b.typed.size());
    qsizetype shown = 0;
    for (auto _ : state) {
        const int position = step % (2 * length);
        if (position < length)
            typeLetter(b, b.typed.at(position));
        else
            press(b, Qt::Key_Backspace, QString());
        shown += b.model->tabSearch().results().size();
        ++step;
    }
    state.counters["tabs"] = double(b.model->tabSearch().tabs().size());
    state.counters["shown"] = benchmark::Counter(double(shown), benchmark::Counter::kAvgIterations);
    state.SetLabel(("typing \"" + b.typed + "\" and deleting it").toStdString());
}
BENCHMARK(BM_TabSearchKeystroke)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same keystrokes through the tab-search model alone, no widget: the filter and the sort.
void BM_TabSearchRankingOnly(benchmark::State& state)
{
    Bench& b = bench();
    TabSearchModel& search = b.model->tabSearch();
    int step = 0;
    const int length = int(b.typed.size());
    for (auto _ : state) {
        const int position = step % (2 * length);
        search.setQuery(b.typed.left(position < length ? position + 1 : 2 * length - position - 1));
        benchmark::DoNotOptimize(search.results().size());
        ++step;
    }
    search.setQuery(QString());
}
BENCHMARK(BM_TabSearchRankingOnly)->UseRealTime()->Unit(benchmark::kMillisecond);

// The first letter alone: it matches the most tabs, so it sorts the most.
void BM_TabSearchFirstLetter(benchmark::State& state)
{
    Bench& b = bench();
    for (auto _ : state) {
        state.PauseTiming();
        b.model->tabSearch().setQuery(QString());
        QCoreApplication::sendPostedEvents();
        b.view->repaint();
        state.ResumeTiming();
        typeLetter(b, b.typed.at(0));
    }
    state.counters["shown"] = double(b.model->tabSearch().results().size());
}
BENCHMARK(BM_TabSearchFirstLetter)->UseRealTime()->Unit(benchmark::kMillisecond);

// Escape after a query (its button, which the key presses): every tab listed again, in name
// order.
void BM_TabSearchClearQuery(benchmark::State& state)
{
    Bench& b = bench();
    auto* dismiss = b.view->findChild<QAbstractButton*>(QStringLiteral("dismissButton"));
    for (auto _ : state) {
        state.PauseTiming();
        b.model->tabSearch().setQuery(b.typed.left(3));
        QCoreApplication::sendPostedEvents();
        b.view->repaint();
        state.ResumeTiming();
        dismiss->click();
        QCoreApplication::sendPostedEvents();
        b.view->repaint();
    }
    state.counters["shown"] = double(b.model->tabSearch().results().size());
}
BENCHMARK(BM_TabSearchClearQuery)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

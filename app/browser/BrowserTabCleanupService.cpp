#include "BrowserTabCleanupService.h"

#include "browser/Browser.h"
#include "BrowserPrograms.h"
#include "InTurn.h"
#include "browser/JsonLiteral.h"
#include "RunningBrowsers.h"
#include "ScriptProcess.h"
#include "search/TextRules.h"
#include "Workspace.h"

#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <memory>

namespace {

// The most text one close program may have. The system refuses a single argument of 128 KiB
// or more, and the program is one argument of the script host.
constexpr qsizetype kCloseProgramBytes = 120 * 1024;

// One tab as a close program's target.
QString closePayload(const BrowserTabSnapshot& tab)
{
    return JsonLiteral::Object()
        .add(QStringLiteral("windowID"), JsonLiteral::string(tab.windowID))
        .add(QStringLiteral("tabID"), JsonLiteral::string(tab.tabID))
        .add(QStringLiteral("index"), JsonLiteral::number(tab.index))
        .add(QStringLiteral("url"), JsonLiteral::string(tab.url))
        .add(QStringLiteral("safari"), JsonLiteral::boolean(Browser::isSafariFamily(tab.browserID)))
        .text();
}

// The programs that close a browser's tabs, run one after another: as many as the size of a
// program needs. The tabs go window by window, in the order the windows first appear, and each
// window's from its last position down, so that the positions a later program closes by are
// still where they were read after an earlier one closed tabs. A tab whose target alone would
// not fit a program is left open.
QStringList closePrograms(const Browser& browser, QList<BrowserTabSnapshot> tabs)
{
    QHash<QString, qsizetype> windowOrder;
    for (const BrowserTabSnapshot& tab : tabs)
        windowOrder.insert(tab.windowID, windowOrder.value(tab.windowID, windowOrder.size()));
    std::stable_sort(tabs.begin(), tabs.end(),
                     [&windowOrder](const BrowserTabSnapshot& a, const BrowserTabSnapshot& b) {
                         const qsizetype wa = windowOrder.value(a.windowID);
                         const qsizetype wb = windowOrder.value(b.windowID);
                         return wa != wb ? wa < wb : a.index > b.index;
                     });
    const qsizetype frame = BrowserPrograms::closeTabs(browser, JsonLiteral::array({})).toUtf8().size();
    QStringList programs;
    QStringList batch;
    qsizetype size = frame;
    for (const BrowserTabSnapshot& tab : tabs) {
        QString payload = closePayload(tab);
        const qsizetype bytes = payload.toUtf8().size() + 1; // and its comma
        if (frame + bytes > kCloseProgramBytes)
            continue;
        if (size + bytes > kCloseProgramBytes) {
            programs.append(BrowserPrograms::closeTabs(browser, JsonLiteral::array(batch)));
            batch.clear();
            size = frame;
        }
        batch.append(std::move(payload));
        size += bytes;
    }
    if (!batch.isEmpty())
        programs.append(BrowserPrograms::closeTabs(browser, JsonLiteral::array(batch)));
    return programs;
}

// Calls the completion later, on this thread, when the context still exists.
template <typename Value>
void answerLater(QObject* context, std::function<void(const Value&)> completion, Value value)
{
    QMetaObject::invokeMethod(
        context,
        [completion = std::move(completion), value = std::move(value)] { completion(value); },
        Qt::QueuedConnection);
}

} // namespace

BrowserTabCleanupService::BrowserTabCleanupService(Workspace& workspace, ScriptHost host,
                                                   QObject* parent)
    : QObject(parent), m_workspace(workspace), m_script(std::move(host))
{
}

int BrowserTabCleanupService::closedCount(const QByteArray& answer)
{
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    const QString text = TextRules::trimmed(ScriptProcess::utf8Text(answer));
    if (!integer.match(text).hasMatch())
        return 0;
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

void BrowserTabCleanupService::readTabs(QObject* context, ReadCompletion completion)
{
    const QList<Browser> browsers = runningSupportedBrowsers(m_workspace);
    if (browsers.isEmpty()) {
        answerLater(context, std::move(completion), TabCleanupReadResult{});
        return;
    }

    auto result = std::make_shared<TabCleanupReadResult>();
    result->hasRunningBrowser = true;
    const BrowserScript script = m_script;
    QPointer<QObject> guard(context);
    inTurn<Browser>(
        browsers,
        [script, guard, result](const Browser& browser, std::function<void()> next) {
            if (!guard)
                return;
            script.run(BrowserPrograms::cleanupRead(browser), guard,
                       [result, browser, next](const Result<QByteArray, CaptureFailure>& run) {
                           std::optional<QList<BrowserTabSnapshot>> tabs;
                           if (run.ok())
                               tabs = BrowserTabSnapshot::decodeList(run.value());
                           if (tabs)
                               result->tabs.append(*tabs);
                           else
                               result->failedBrowsers.append(browser.name);
                           next();
                       });
        },
        [result, completion = std::move(completion)] { completion(*result); });
}

void BrowserTabCleanupService::close(const QList<BrowserTabSnapshot>& tabs, QObject* context,
                                     CloseCompletion completion)
{
    // One group per browser, in the order the browsers first appear, so that the list of
    // failed browsers is the same on every run.
    QStringList browserOrder;
    QHash<QString, QList<BrowserTabSnapshot>> groups;
    for (const BrowserTabSnapshot& tab : tabs) {
        if (!groups.contains(tab.browserID))
            browserOrder.append(tab.browserID);
        groups[tab.browserID].append(tab);
    }
    // Every program of every browser, in turn; a browser whose program failed is named once and
    // runs no more of its programs.
    struct Run {
        qsizetype browser = 0;
        QString name;
        QString program;
    };
    QList<Run> work;
    for (const QString& id : browserOrder) {
        // Tabs of a browser outside the table are never closed, and nothing is reported.
        if (const std::optional<Browser> browser = Browser::find(id)) {
            const qsizetype index = browserOrder.indexOf(id);
            for (QString& program : closePrograms(*browser, groups.value(id)))
                work.append({index, browser->name, std::move(program)});
        }
    }

    auto result = std::make_shared<TabCleanupCloseResult>();
    result->requested = int(tabs.size());
    if (work.isEmpty()) {
        answerLater(context, std::move(completion), *result);
        return;
    }
    const BrowserScript script = m_script;
    QPointer<QObject> guard(context);
    auto failed = std::make_shared<QSet<qsizetype>>();
    inTurn<Run>(
        work,
        [script, guard, result, failed](const Run& run, std::function<void()> next) {
            if (!guard)
                return;
            if (failed->contains(run.browser)) {
                next();
                return;
            }
            script.run(run.program, guard,
                       [result, failed, run, next](const Result<QByteArray, CaptureFailure>& answer) {
                           if (answer.ok()) {
                               result->closed += closedCount(answer.value());
                           } else {
                               failed->insert(run.browser);
                               result->failedBrowsers.append(run.name);
                           }
                           next();
                       });
        },
        [result, completion = std::move(completion)] { completion(*result); });
}

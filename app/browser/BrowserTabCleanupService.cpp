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
#include <memory>

namespace {

// The close program's targets: one payload per tab, in the given order.
QString closePayloads(const QList<BrowserTabSnapshot>& tabs)
{
    QStringList payloads;
    for (const BrowserTabSnapshot& tab : tabs) {
        payloads.append(JsonLiteral::Object()
                            .add(QStringLiteral("windowID"), JsonLiteral::string(tab.windowID))
                            .add(QStringLiteral("tabID"), JsonLiteral::string(tab.tabID))
                            .add(QStringLiteral("index"), JsonLiteral::number(tab.index))
                            .add(QStringLiteral("url"), JsonLiteral::string(tab.url))
                            .add(QStringLiteral("safari"),
                                 JsonLiteral::boolean(Browser::isSafariFamily(tab.browserID)))
                            .text());
    }
    return JsonLiteral::array(payloads);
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
    struct Group {
        Browser browser;
        QList<BrowserTabSnapshot> tabs;
    };
    QList<Group> work;
    for (const QString& id : browserOrder) {
        // Tabs of a browser outside the table are never closed, and nothing is reported.
        if (const std::optional<Browser> browser = Browser::find(id))
            work.append({*browser, groups.value(id)});
    }

    auto result = std::make_shared<TabCleanupCloseResult>();
    result->requested = int(tabs.size());
    if (work.isEmpty()) {
        answerLater(context, std::move(completion), *result);
        return;
    }
    const BrowserScript script = m_script;
    QPointer<QObject> guard(context);
    inTurn<Group>(
        work,
        [script, guard, result](const Group& group, std::function<void()> next) {
            if (!guard)
                return;
            script.run(BrowserPrograms::closeTabs(group.browser, closePayloads(group.tabs)), guard,
                       [result, name = group.browser.name,
                        next](const Result<QByteArray, CaptureFailure>& run) {
                           if (run.ok())
                               result->closed += closedCount(run.value());
                           else
                               result->failedBrowsers.append(name);
                           next();
                       });
        },
        [result, completion = std::move(completion)] { completion(*result); });
}

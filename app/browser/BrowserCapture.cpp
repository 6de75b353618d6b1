/*
 * Chooses which browser a capture talks to, runs that browser's capture program, turns its JSON
 * answer into saved links, and later closes a captured tab. target weighs the frontmost
 * application, the running applications and the remembered last browser, and consults on-screen
 * windows only when those are not enough. capture hands the program's output to capturedTabs.
 * closeSavedTab first checks that the recorded process is still running. The last browser is kept
 * in memory and in the user defaults, and is updated whenever a supported browser becomes active
 * or is chosen.
 */
#include "BrowserCapture.h"

#include "BrowserPrograms.h"
#include "browser/BrowserTarget.h"
#include "library/Library.h"
#include "capture/LinkTitle.h"
#include "days/ReferenceTime.h"
#include "ScriptProcess.h"
#include "browser/SiteIcon.h"
#include "search/TextRules.h"
#include "UserDefaults.h"
#include "WindowServer.h"
#include "Workspace.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QSet>

namespace {

const QString lastBrowserKey = QStringLiteral("lastCaptureBrowser");

// One entry of the capture program's answer.
struct TabEntry {
    QString url;
    QString title;
    // Absent unless the entry's metadata was an object whose values are all strings.
    std::optional<QHash<QString, QString>> metadata;
    // Absent unless the entry had a closeTarget object that CapturedTabTarget::fromJson accepted.
    std::optional<CapturedTabTarget> closeTarget;
};

// The answer as entries; nothing when it is not an array of entries that fit (a missing url or
// title, a metadata value that is not a string, a close target missing a member).
std::optional<QList<TabEntry>> decodeAnswer(const QByteArray& answer)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(answer, &error);
    // A parse error, or any top level other than an array, rejects the whole answer.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<TabEntry> entries;
    for (const QJsonValue& value : document.array()) {
        // One entry that does not fit rejects the whole answer; it is not skipped.
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject object = value.toObject();
        const QJsonValue url = object.value(QLatin1String("url"));
        const QJsonValue title = object.value(QLatin1String("title"));
        if (!url.isString() || !title.isString())
            return std::nullopt;
        TabEntry entry{url.toString(), title.toString(), std::nullopt, std::nullopt};

        // Missing or null metadata is allowed; any other non-object value, such as a string,
        // rejects the answer. closeTarget below follows the same rule.
        const QJsonValue metadata = object.value(QLatin1String("metadata"));
        if (metadata.isObject()) {
            QHash<QString, QString> values;
            const QJsonObject members = metadata.toObject();
            for (auto it = members.begin(); it != members.end(); ++it) {
                if (!it.value().isString())
                    return std::nullopt;
                values.insert(it.key(), it.value().toString());
            }
            entry.metadata = std::move(values);
        } else if (!metadata.isUndefined() && !metadata.isNull()) {
            return std::nullopt;
        }

        const QJsonValue target = object.value(QLatin1String("closeTarget"));
        if (target.isObject()) {
            entry.closeTarget = CapturedTabTarget::fromJson(target.toObject());
            if (!entry.closeTarget)
                return std::nullopt;
        } else if (!target.isUndefined() && !target.isNull()) {
            return std::nullopt;
        }
        entries.append(std::move(entry));
    }
    return entries;
}

// The generic failure for a program that ran but did not succeed and gave no sign of a permission
// problem.
CaptureFailure captureFailed()
{
    return CaptureFailure::browser(CaptureError::failed(
        QStringLiteral("Check that the browser has an open window and try again.")));
}

} // namespace

BrowserCapture::BrowserCapture(Workspace& workspace, const WindowServer& windowServer,
                               UserDefaults& defaults, QString ownBundleID, ScriptHost host,
                               QObject* parent)
    : QObject(parent), m_workspace(workspace), m_windowServer(windowServer), m_defaults(defaults),
      m_ownBundleID(std::move(ownBundleID)), m_host(host), m_script(std::move(host)),
      m_clock([] { return ReferenceTime::fromDateTime(QDateTime::currentDateTimeUtc()); })
{
    // The stored browser is loaded first, so it survives when the frontmost application at startup
    // is not a browser.
    m_lastBrowserID = m_defaults.stringValue(lastBrowserKey);
    remember(m_workspace.frontmostApplication());
    connect(&m_workspace, &Workspace::applicationActivated, this,
            [this](const RunningApplication& application) { remember(application); });
}

void BrowserCapture::remember(const std::optional<RunningApplication>& application)
{
    // Only an application whose bundle id names a known browser is remembered; anything else
    // leaves the last browser unchanged.
    if (!application || !application->bundleID)
        return;
    if (!Browser::find(*application->bundleID))
        return;
    setLastBrowserID(*application->bundleID);
}

void BrowserCapture::setLastBrowserID(const QString& id)
{
    m_lastBrowserID = id;
    // Writes through to the user defaults so the choice outlasts a restart.
    m_defaults.setString(lastBrowserKey, id);
}

Result<Browser, CaptureError> BrowserCapture::target()
{
    const std::optional<RunningApplication> front = m_workspace.frontmostApplication();
    QSet<QString> supported;
    for (const Browser& browser : Browser::supported())
        supported.insert(browser.id);

    std::optional<QString> frontID;
    if (front && front->bundleID) {
        frontID = front->bundleID;
        // A frontmost application that is neither supported nor this application is checked
        // against the unsupported prefixes. A match gets its own error naming the application, or
        // "this browser" when it has no name.
        if (!supported.contains(*frontID) && *frontID != m_ownBundleID) {
            for (const QString& prefix : Browser::unsupportedPrefixes()) {
                if (frontID->startsWith(prefix, Qt::CaseSensitive)) {
                    return CaptureError::unsupported(
                        front->localizedName.value_or(QStringLiteral("this browser")));
                }
            }
        }
    }

    QList<RunningApplication> running;
    QSet<QString> runningIDs;
    for (const RunningApplication& application : m_workspace.runningApplications()) {
        if (application.terminated)
            continue;
        running.append(application);
        if (application.bundleID)
            runningIDs.insert(*application.bundleID);
    }

    // The first attempt passes no visible windows; the window list is fetched only when that
    // attempt finds nothing.
    std::optional<QString> chosen =
        BrowserTarget::resolve(frontID, supported, runningIDs, m_lastBrowserID, {});
    if (!chosen) {
        QStringList visible;
        // A failed window query counts as no windows.
        const QList<WindowInfo> windows =
            m_windowServer.onScreenWindows().value_or(QList<WindowInfo>());
        for (const WindowInfo& window : windows) {
            // Only windows on layer 0 with a known owner count, and each is mapped to the bundle
            // id of the live process that owns it.
            if (window.layer != 0 || !window.ownerPID)
                continue;
            for (const RunningApplication& application : running) {
                if (application.processID != *window.ownerPID)
                    continue;
                if (application.bundleID)
                    visible.append(*application.bundleID);
                break;
            }
        }
        chosen = BrowserTarget::resolve(frontID, supported, runningIDs, m_lastBrowserID, visible);
    }
    if (!chosen)
        return CaptureError::noBrowser();
    const std::optional<Browser> browser = Browser::find(*chosen);
    if (!browser)
        return CaptureError::noBrowser();
    setLastBrowserID(browser->id);
    return *browser;
}

// The process id of the first live copy with this bundle id, or 0 when none is running; it is
// passed to the capture program.
qint64 BrowserCapture::processIDOf(const QString& bundleID) const
{
    // A copy that has quit may still be listed, even before the live one.
    for (const RunningApplication& application : m_workspace.runningApplications()) {
        if (!application.terminated && application.bundleID == bundleID)
            return application.processID;
    }
    return 0;
}

void BrowserCapture::capture(bool allTabs, bool prepareClose, QObject* context,
                             CaptureCompletion completion)
{
    const Result<Browser, CaptureError> chosen = target();
    // A target failure completes synchronously, before capture returns.
    if (!chosen) {
        completion(CaptureFailure::browser(chosen.error()));
        return;
    }
    const Browser browser = chosen.value();
    const QString program =
        BrowserPrograms::capture(browser, allTabs, prepareClose, processIDOf(browser.id));

    // The clock is copied now, so a later setClock does not affect a capture already running. It
    // is called only when the answer arrives, so links are stamped with that time.
    ScriptProcess::start(
        m_host, program, m_captureTimeLimitMs, context,
        [clock = m_clock, browser,
         completion = std::move(completion)](const ScriptOutcome& outcome) {
            if (!outcome.launched) {
                completion(CaptureFailure::launch(outcome.launchError));
                return;
            }
            if (!outcome.succeeded()) {
                const QString errorText = ScriptProcess::utf8Text(outcome.errorOutput);
                // Error output containing 1743 or "not authorized" (in any case) is reported as a
                // permission problem for this browser; any other failure gets the generic message.
                if (errorText.contains(QLatin1String("1743")) ||
                    errorText.contains(QLatin1String("not authorized"), Qt::CaseInsensitive)) {
                    completion(CaptureFailure::browser(CaptureError::permission(browser.name)));
                } else {
                    completion(captureFailed());
                }
                return;
            }
            completion(capturedTabs(outcome.output, browser, clock()));
        });
}

Result<CapturedTabs, CaptureFailure>
BrowserCapture::capturedTabs(const QByteArray& answer, const Browser& browser, double now)
{
    // An undecodable answer fails as a whole, whereas entries whose address does not validate are
    // only skipped.
    const std::optional<QList<TabEntry>> entries = decodeAnswer(answer);
    if (!entries)
        return CaptureFailure::decoding(QStringLiteral("The browser’s answer could not be read."));

    CapturedTabs captured;
    // first turns false only after a kept entry. If entry 0 is skipped and entry 1 kept, entry 1's
    // close target is used.
    bool first = true;
    for (const TabEntry& entry : *entries) {
        const std::optional<WebAddress> page = Library::validatedURL(entry.url);
        if (!page)
            continue;
        const QHash<QString, QString> metadata = entry.metadata.value_or(QHash<QString, QString>());
        // Every link goes to the "Inbox" collection, carrying the browser's name and the title
        // chosen from the url, title and metadata.
        SavedLink link(entry.url, LinkTitle::best(entry.url, entry.title, metadata), browser.name,
                       QStringLiteral("Inbox"), now);
        std::optional<QString> hint;
        // The metadata's iconURL, when present, is only a hint for SiteIcon::resolve; the icon is
        // set only when resolving yields an address.
        if (const auto found = metadata.constFind(QStringLiteral("iconURL"));
            found != metadata.cend())
            hint = *found;
        if (const std::optional<WebAddress> icon = SiteIcon::resolve(hint, *page))
            link.iconURL = icon->text();
        captured.links.append(std::move(link));
        // The close target belongs to the tab that was kept, never to a dropped entry.
        if (first)
            captured.closeTarget = entry.closeTarget;
        first = false;
    }
    // When every entry was skipped, the result is reported as no tabs rather than as a decoding
    // failure.
    if (captured.links.isEmpty())
        return CaptureFailure::browser(CaptureError::noTabs());
    return captured;
}

void BrowserCapture::closeSavedTab(const CapturedTabTarget& target, QObject* context,
                                   CloseCompletion completion)
{
    // Every answer is queued through the context, so completion never runs before closeSavedTab
    // returns.
    const auto answerLater = [context, completion](bool closed) {
        QMetaObject::invokeMethod(
            context, [completion, closed] { completion(closed); }, Qt::QueuedConnection);
    };

    const std::optional<Browser> browser = Browser::find(target.browserID);
    if (!browser) {
        answerLater(false);
        return;
    }
    // Both the bundle id and the recorded process id must match a live application, so a browser
    // relaunched since the capture is not asked to close anything.
    bool sameInstance = false;
    for (const RunningApplication& application : m_workspace.runningApplications()) {
        if (!application.terminated && application.bundleID == target.browserID &&
            application.processID == target.processID) {
            sameInstance = true;
            break;
        }
    }
    if (!sameInstance) {
        answerLater(false);
        return;
    }
    m_script.run(BrowserPrograms::closeCaptured(*browser, target), context,
                 [completion](const Result<QByteArray, CaptureFailure>& result) {
                     // Only output that trims to exactly "true" counts as closed; a failed run or
                     // any other text answers false.
                     completion(result.ok() && TextRules::trimmed(ScriptProcess::utf8Text(
                                                   result.value())) == QLatin1String("true"));
                 });
}

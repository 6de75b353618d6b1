/*
 * Keeps a simulated desktop as a JSON file and a call log in a temporary folder, and points two
 * environment variables at them for as long as the object lives. Tests build the desktop from the
 * static builders and store it with write. They change parts of it through editBrowser and
 * editTabs, which read the whole file, edit copies and write the result back. They then read what
 * the script host did through calls. The destructor gives both variables back the values they had
 * before construction.
 */
#include "TestDesktop.h"

#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

TestDesktop::TestDesktop()
    : m_previousDesktop(qgetenv("TUCKERY_DESKTOP")), m_previousLog(qgetenv("TUCKERY_DESKTOP_LOG"))
{
    // Starts from a desktop with no applications and no browsers, so the file holds valid JSON
    // before the test writes its own.
    write(QJsonObject{{QStringLiteral("applications"), QJsonArray()},
                      {QStringLiteral("browsers"), QJsonObject()}});
    // Set after the file was written, so the variables point at a file that already holds the
    // empty desktop.
    qputenv("TUCKERY_DESKTOP", path().toLocal8Bit());
    qputenv("TUCKERY_DESKTOP_LOG", logPath().toLocal8Bit());
}

TestDesktop::~TestDesktop()
{
    // A variable that was unset and one that was set to an empty value both end unset, because
    // qgetenv returns an empty array for either.
    if (m_previousDesktop.isEmpty())
        qunsetenv("TUCKERY_DESKTOP");
    else
        qputenv("TUCKERY_DESKTOP", m_previousDesktop);
    if (m_previousLog.isEmpty())
        qunsetenv("TUCKERY_DESKTOP_LOG");
    else
        qputenv("TUCKERY_DESKTOP_LOG", m_previousLog);
}

QString TestDesktop::scriptHost()
{
    // TUCKERY_SOURCE_DIR has to be a string literal macro, because it is joined to the suffix at
    // compile time.
    return QStringLiteral(TUCKERY_SOURCE_DIR "/tools/script-host/osascript");
}

QString TestDesktop::path() const
{
    return m_dir.filePath(QStringLiteral("desktop.json"));
}

QString TestDesktop::logPath() const
{
    return m_dir.filePath(QStringLiteral("calls.jsonl"));
}

void TestDesktop::write(const QJsonObject& desktop) const
{
    // QSaveFile writes a temporary file and replaces desktop.json only on commit, so a reader in
    // another process sees the old file or the new one whole; if open fails, nothing is written
    // and nothing is reported.
    QSaveFile file(path());
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(desktop).toJson());
        file.commit();
    }
}

QJsonObject TestDesktop::read() const
{
    QFile file(path());
    // A missing or unreadable file, and text that is not a JSON object, both give an empty object.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

void TestDesktop::editBrowser(const QString& bundleID,
                              const std::function<void(QJsonObject&)>& edit) const
{
    // QJsonObject values are copies, so each level is written back into its parent before the
    // state is saved; a browser that is missing starts as an empty object and is created by the
    // write-back.
    QJsonObject state = read();
    QJsonObject browsers = state[QStringLiteral("browsers")].toObject();
    QJsonObject browser = browsers[bundleID].toObject();
    edit(browser);
    browsers[bundleID] = browser;
    state[QStringLiteral("browsers")] = browsers;
    write(state);
}

void TestDesktop::editTabs(const QString& bundleID, int window,
                           const std::function<void(QJsonArray&)>& edit) const
{
    editBrowser(bundleID, [&](QJsonObject& browser) {
        QJsonArray windows = browser[QStringLiteral("windows")].toArray();
        // window must be an existing index into windows; the entry, its tabs and the windows array
        // are copies, written back in turn from the innermost outward.
        QJsonObject entry = windows[window].toObject();
        QJsonArray tabs = entry[QStringLiteral("tabs")].toArray();
        edit(tabs);
        entry[QStringLiteral("tabs")] = tabs;
        windows[window] = entry;
        browser[QStringLiteral("windows")] = windows;
    });
}

QList<QJsonObject> TestDesktop::calls() const
{
    QList<QJsonObject> lines;
    QFile file(logPath());
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    // Reads the log as JSON Lines: blank lines are skipped, and a line that is not a JSON object
    // still adds an empty object, so each nonblank line gives one entry.
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.trimmed().isEmpty())
            lines.append(QJsonDocument::fromJson(line).object());
    }
    return lines;
}

QJsonObject TestDesktop::application(const QString& bundleID, const QString& name, int pid)
{
    return {{QStringLiteral("bundleID"), bundleID},
            {QStringLiteral("name"), name},
            {QStringLiteral("pid"), pid}};
}

QJsonObject TestDesktop::browser(const QJsonArray& windows, bool allowed)
{
    return {{QStringLiteral("automation"),
             allowed ? QStringLiteral("allowed") : QStringLiteral("denied")},
            {QStringLiteral("windows"), windows}};
}

QJsonObject TestDesktop::window(int id, const QJsonArray& tabs, int activeTab)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("activeTab"), activeTab},
            {QStringLiteral("tabs"), tabs}};
}

QJsonObject TestDesktop::tab(const QString& url, const QString& title, const QString& html, int id)
{
    QJsonObject object{{QStringLiteral("url"), url}, {QStringLiteral("title"), title}};
    // An empty html and a zero id leave their keys out entirely, so a tab without a page or
    // without an id has no such entry.
    if (!html.isEmpty())
        object.insert(QStringLiteral("html"), html);
    if (id != 0)
        object.insert(QStringLiteral("id"), id);
    return object;
}

QString TestDesktop::page(const QString& title, const QString& head, const QString& body)
{
    // Joins raw markup without escaping; for example page("A") gives <!doctype
    // html><html><head><title>A</title></head><body></body></html>.
    return QStringLiteral("<!doctype html><html><head><title>") + title +
           QStringLiteral("</title>") + head + QStringLiteral("</head><body>") + body +
           QStringLiteral("</body></html>");
}

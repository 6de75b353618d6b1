#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <functional>

// A simulated desktop written by a test: a private folder holding desktop.json and the script
// host's call log. While it lives, TUCKERY_DESKTOP and TUCKERY_DESKTOP_LOG name its files, so
// the workspace, the window server and the script host all see it.
class TestDesktop {
public:
    // An empty desktop: nothing runs.
    TestDesktop();
    ~TestDesktop();
    TestDesktop(const TestDesktop&) = delete;
    TestDesktop& operator=(const TestDesktop&) = delete;

    // The script-host stand-in of this source tree.
    static QString scriptHost();

    QString path() const;
    QString logPath() const;

    // Writes the desktop file.
    void write(const QJsonObject& desktop) const;
    // The desktop file as it is now (after the script host wrote back its changes).
    QJsonObject read() const;
    // Changes one browser's entry of the desktop file in place.
    void editBrowser(const QString& bundleID, const std::function<void(QJsonObject&)>& edit) const;
    // Changes the tabs of one of the browser's windows (0-based, front to back) in place.
    void editTabs(const QString& bundleID, int window,
                  const std::function<void(QJsonArray&)>& edit) const;
    // One entry per program the script host ran.
    QList<QJsonObject> calls() const;

    // Builders for the desktop's parts.
    static QJsonObject application(const QString& bundleID, const QString& name, int pid);
    // A browser whose windows are given front to back.
    static QJsonObject browser(const QJsonArray& windows, bool allowed = true);
    static QJsonObject window(int id, const QJsonArray& tabs, int activeTab = 1);
    // A tab; a Chromium-family tab also gets `id` (pass 0 to leave it out).
    static QJsonObject tab(const QString& url, const QString& title, const QString& html = {},
                           int id = 0);
    // A small page with a title and whatever head and body markup is given.
    static QString page(const QString& title, const QString& head = {}, const QString& body = {});

private:
    QTemporaryDir m_dir;
    QByteArray m_previousDesktop;
    QByteArray m_previousLog;
};

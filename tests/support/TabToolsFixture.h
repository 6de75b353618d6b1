#pragma once

// Simulated desktops for the tab tools' views: browsers with windows of tabs, written for the
// model of a ModelFixture, and a few waits on that model.

#include "ModelFixture.h"
#include "TestDesktop.h"

#include <QJsonArray>
#include <QJsonObject>

namespace TabTools {

inline const QString safari = QStringLiteral("com.apple.Safari");
inline const QString chrome = QStringLiteral("com.google.Chrome");

// A Safari tab (no id) or, with an id, a Chromium tab.
inline QJsonObject tab(const QString& url, const QString& title, int id = 0)
{
    return TestDesktop::tab(url, title, {}, id);
}

// Safari and/or Chrome running with the given windows (front to back); a browser without
// windows is left out unless it refuses automation.
inline QJsonObject desktop(const QJsonArray& safariWindows, const QJsonArray& chromeWindows,
                           bool chromeAllowed = true)
{
    QJsonArray applications;
    QJsonObject browsers;
    if (!safariWindows.isEmpty()) {
        applications.append(TestDesktop::application(safari, QStringLiteral("Safari"), 501));
        browsers.insert(safari, TestDesktop::browser(safariWindows));
    }
    if (!chromeWindows.isEmpty() || !chromeAllowed) {
        applications.append(TestDesktop::application(chrome, QStringLiteral("Google Chrome"), 502));
        browsers.insert(chrome, TestDesktop::browser(chromeWindows, chromeAllowed));
    }
    return QJsonObject{{QStringLiteral("frontmost"), QJsonValue::Null},
                       {QStringLiteral("applications"), applications},
                       {QStringLiteral("windowServer"), QJsonArray()},
                       {QStringLiteral("browsers"), browsers}};
}

// Safari in front with one window of these tabs (each with a small page), for the captures
// that read the front window.
inline QJsonObject safariInFront(const QList<std::pair<QString, QString>>& urlsAndTitles)
{
    QJsonArray tabs;
    for (const auto& [url, title] : urlsAndTitles)
        tabs.append(TestDesktop::tab(url, title, TestDesktop::page(title)));
    QJsonObject state = desktop({TestDesktop::window(4101, tabs)}, {});
    state[QStringLiteral("frontmost")] = safari;
    state[QStringLiteral("windowServer")] =
        QJsonArray{QJsonObject{{QStringLiteral("layer"), 0}, {QStringLiteral("ownerPID"), 501}}};
    return state;
}

// Five tabs: three in one Safari window, two in one Chrome window.
inline QJsonObject fiveTabs()
{
    return desktop({TestDesktop::window(11, {tab("https://www.alpha.example/a", "Alpha notes"),
                                             tab("https://bravo.example/b", "Bravo recipes"),
                                             tab("https://charlie.example/c", "Charlie plans")})},
                   {TestDesktop::window(21, {tab("https://delta.example/d", "Delta report", 5),
                                             tab("https://echo.example/e", "Echo chamber", 6)})});
}

// `count` Safari tabs in one window, titled "Tab 01", "Tab 02", …
inline QJsonObject manyTabs(int count)
{
    QJsonArray tabs;
    for (int i = 1; i <= count; ++i) {
        const QString number = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        tabs.append(tab(QStringLiteral("https://site%1.example/").arg(number),
                        QStringLiteral("Tab ") + number));
    }
    return desktop({TestDesktop::window(31, tabs)}, {});
}

// The tabs of one browser window of the desktop file as it is now: their addresses.
inline QStringList urlsOf(const ModelFixture& fixture, const QString& browser, int window = 0)
{
    QStringList found;
    const QJsonArray tabs =
        fixture
            .readDesktop()[QStringLiteral("browsers")][browser][QStringLiteral("windows")][window]
                          [QStringLiteral("tabs")]
            .toArray();
    for (const QJsonValue& entry : tabs)
        found.append(entry[QStringLiteral("url")].toString());
    return found;
}

// The 1-based active tab of one browser window of the desktop file as it is now.
inline int activeTabOf(const ModelFixture& fixture, const QString& browser, int window = 0)
{
    return fixture
        .readDesktop()[QStringLiteral("browsers")][browser][QStringLiteral("windows")][window]
                      [QStringLiteral("activeTab")]
        .toInt();
}

// Refreshes the tab search and waits for the browsers to be read.
inline bool refreshTabSearch(AppModel& model)
{
    model.tabSearch().refresh();
    return QTest::qWaitFor([&] { return !model.tabSearch().loading(); }, 30000);
}

} // namespace TabTools

#pragma once

#include "BrowserScript.h"
#include "browser/BrowserTabs.h"
#include "search/LinkSearch.h"
#include "ScriptHost.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

class Workspace;

// The state behind the open-tab search panel: reads the open tabs of every running supported
// browser, ranks them against the typed query, keeps the highlighted row, switches a browser to
// a chosen tab and saves a tab through the owner's hook. Main thread only.
//
// The panel clears `query` and calls refresh() each time it is shown, binds to the properties
// and calls move(), activate(), saveTab() and refresh().
class TabSearchModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool switching READ switching NOTIFY switchingChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    Q_PROPERTY(
        int selectedIndex READ selectedIndex WRITE setSelectedIndex NOTIFY selectedIndexChanged)
public:
    // Saves a tab into the library and answers through the continuation: true when saved.
    using SaveHook =
        std::function<void(const OpenBrowserTab& tab, std::function<void(bool saved)> answer)>;

    explicit TabSearchModel(Workspace& workspace, ScriptHost host = ScriptHost::standard(),
                            QObject* parent = nullptr);

    const QString& query() const { return m_query; }
    void setQuery(const QString& query);

    // The tabs read so far by the latest refresh.
    const QList<OpenBrowserTab>& tabs() const { return m_tabs; }
    bool loading() const { return m_loading; }
    bool switching() const { return m_switching; }
    bool saving() const { return m_saving; }
    // The panel's status or error line.
    const std::optional<QString>& message() const { return m_message; }
    // The highlighted row of results(). A list that shrinks (a refresh, a narrower query)
    // leaves it where it is, so it can point past the last row: then no row is highlighted and
    // nothing may act on it until move() or the panel (0 on a new query) brings it back.
    int selectedIndex() const { return m_selectedIndex; }
    // Highlights the row the panel names, as it is given.
    void setSelectedIndex(int index);

    // The tabs that match the query, best first; equal scores by title in name order, then in
    // reading order. A blank query lists every tab. Computed once per query and list of tabs
    // (the tabs are folded and put in name order once per list), so a list that draws its rows
    // from here can read it as often as it likes.
    const QList<OpenBrowserTab>& results() const;

    // Reads the tabs of every running supported browser, one browser after another; the list
    // grows browser by browser. A newer refresh overtakes an older one, which then publishes
    // nothing more.
    void refresh();
    // Moves the highlight by `step` rows, staying inside the results (0 when there are none).
    void move(int step);
    // Switches the tab's browser to it; calls the close hook after a successful switch.
    void activate(const OpenBrowserTab& tab);
    // Saves the tab through the save hook.
    void saveTab(const OpenBrowserTab& tab);

    // Hides the panel; called after a successful switch.
    void setClose(std::function<void()> close) { m_close = std::move(close); }
    const std::function<void()>& close() const { return m_close; }
    void setSave(SaveHook save) { m_save = std::move(save); }

    // For tests: a shorter time limit for each browser's program.
    void setScriptTimeLimitMs(int ms) { m_script.setTimeLimitMs(ms); }

Q_SIGNALS:
    void queryChanged();
    void tabsChanged();
    void loadingChanged();
    void switchingChanged();
    void savingChanged();
    void messageChanged();
    void selectedIndexChanged();
    // The query or the tabs changed, so results() may answer differently.
    void resultsChanged();

private:
    void setTabs(QList<OpenBrowserTab> tabs);
    void setLoading(bool loading);
    void setSwitching(bool switching);
    void setSaving(bool saving);
    void setMessage(std::optional<QString> message);
    void prepareIndex() const;

    Workspace& m_workspace;
    BrowserScript m_script;
    QString m_query;
    QList<OpenBrowserTab> m_tabs;
    bool m_loading = false;
    bool m_switching = false;
    std::optional<QString> m_message;
    int m_selectedIndex = 0;
    std::function<void()> m_close;
    SaveHook m_save;
    bool m_saving = false;
    QUuid m_generation = QUuid::createUuid();

    // What results() derives, dropped whenever the query or the tabs change.
    mutable bool m_indexed = false;
    mutable QList<LinkSearch::FoldedRecord> m_folded; // one per tab
    mutable QList<int> m_titleRank; // each tab's place in the name order of titles; equal titles tie
    mutable std::optional<QList<OpenBrowserTab>> m_results;
};

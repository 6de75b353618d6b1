/*
 * Keeps the search panel's state. A refresh reads the browsers one after another through inTurn
 * and BrowserScript and republishes the growing tab list after each browser, while a generation
 * UUID silences the callbacks of older refreshes. results() folds the tabs and ranks their titles
 * once per list, then scores them against the query and caches the ranked list until setQuery or
 * setTabs drops it. activate and saveTab refuse overlapping work through the switching and saving
 * flags and report through the message line.
 */
#include "TabSearchModel.h"

#include "browser/Browser.h"
#include "BrowserPrograms.h"
#include "InTurn.h"
#include "search/LinkSearch.h"
#include "search/NameOrder.h"
#include "RunningBrowsers.h"
#include "ScriptProcess.h"
#include "search/TextRules.h"
#include "Workspace.h"

#include <QMetaObject>
#include <QPointer>
#include <algorithm>
#include <numeric>
#include <memory>

TabSearchModel::TabSearchModel(Workspace& workspace, ScriptHost host, QObject* parent)
    : QObject(parent), m_workspace(workspace), m_script(std::move(host))
{
}

void TabSearchModel::setQuery(const QString& query)
{
    if (query == m_query)
        return;
    m_query = query;
    // The cache is dropped before the signals, so any listener that reads results() rebuilds it
    // against the new query.
    m_results.reset();
    Q_EMIT resultsChanged();
    Q_EMIT queryChanged();
}

void TabSearchModel::setSelectedIndex(int index)
{
    if (index == m_selectedIndex)
        return;
    m_selectedIndex = index;
    Q_EMIT selectedIndexChanged();
}

void TabSearchModel::setTabs(QList<OpenBrowserTab> tabs)
{
    m_tabs = std::move(tabs);
    // The folded records and title ranks belong to the old list, so the next results() rebuilds
    // them.
    m_indexed = false;
    m_results.reset();
    Q_EMIT resultsChanged();
    Q_EMIT tabsChanged();
}

void TabSearchModel::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void TabSearchModel::setSwitching(bool switching)
{
    if (switching == m_switching)
        return;
    m_switching = switching;
    Q_EMIT switchingChanged();
}

void TabSearchModel::setSaving(bool saving)
{
    if (saving == m_saving)
        return;
    m_saving = saving;
    Q_EMIT savingChanged();
}

void TabSearchModel::setMessage(std::optional<QString> message)
{
    if (message == m_message)
        return;
    m_message = std::move(message);
    Q_EMIT messageChanged();
}

void TabSearchModel::prepareIndex() const
{
    if (m_indexed)
        return;
    m_folded.clear();
    m_folded.reserve(m_tabs.size());
    for (const OpenBrowserTab& tab : m_tabs)
        m_folded.append(LinkSearch::FoldedRecord(tab.title, tab.url, QString(), {}, tab.browserName));

    // byTitle holds tab positions sorted by title; stable_sort keeps reading order among equal
    // titles.
    QList<qsizetype> byTitle(m_tabs.size());
    std::iota(byTitle.begin(), byTitle.end(), 0);
    std::stable_sort(byTitle.begin(), byTitle.end(), [this](qsizetype a, qsizetype b) {
        return NameOrder::compare(m_tabs[a].title, m_tabs[b].title) < 0;
    });
    m_titleRank = QList<int>(m_tabs.size(), 0);
    // Equal titles share the rank of the first tab in their run, and the others take their sorted
    // position; e.g. titles B, A, A sort to positions 1, 2, 0 and get ranks 2, 0, 0.
    for (qsizetype k = 1; k < byTitle.size(); ++k) {
        const bool tie = NameOrder::compare(m_tabs[byTitle[k - 1]].title, m_tabs[byTitle[k]].title) == 0;
        m_titleRank[byTitle[k]] = tie ? m_titleRank[byTitle[k - 1]] : int(k);
    }
    m_indexed = true;
}

const QList<OpenBrowserTab>& TabSearchModel::results() const
{
    if (m_results)
        return *m_results;
    prepareIndex();
    struct Scored {
        int score;
        int rank;
        qsizetype position;
    };
    const LinkSearch::PreparedQuery query(m_query);
    QList<Scored> scored;
    scored.reserve(m_tabs.size());
    for (qsizetype i = 0; i < m_tabs.size(); ++i) {
        // A tab whose folded record gives no score for the query is left out of the results.
        if (const std::optional<int> score = m_folded[i].score(query))
            scored.append({*score, m_titleRank[i], i});
    }
    // Higher scores first; equal scores by title, then in reading order.
    std::sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) {
        if (a.score != b.score)
            return a.score > b.score;
        if (a.rank != b.rank)
            return a.rank < b.rank;
        // Position makes the order total, so std::sort, which is not stable, still gives one fixed
        // order.
        return a.position < b.position;
    });
    QList<OpenBrowserTab> ranked;
    ranked.reserve(scored.size());
    for (const Scored& entry : scored)
        ranked.append(m_tabs[entry.position]);
    m_results = std::move(ranked);
    return *m_results;
}

void TabSearchModel::move(int step)
{
    // Limited to the last row first, then to the first, so an index left beyond the rows by a
    // shorter list comes back onto them, and with no rows at all it is 0.
    const int last = int(results().size()) - 1;
    // With three rows and the index at 1, move(5) gives min(6, 2) = 2, and move(-5) gives max(0,
    // -4) = 0.
    setSelectedIndex(std::max(0, std::min(m_selectedIndex + step, last)));
}

void TabSearchModel::refresh()
{
    // A fresh generation marks this refresh; each callback of an older refresh compares against it
    // and stops.
    const QUuid generation = QUuid::createUuid();
    m_generation = generation;
    setLoading(true);
    setMessage(std::nullopt);
    setSelectedIndex(0);

    const QList<Browser> browsers = runningSupportedBrowsers(m_workspace);
    struct Reading {
        QList<OpenBrowserTab> tabs;
        QStringList failed;
    };
    // Shared by all callbacks of this refresh, so tabs and failures accumulate across browsers
    // while the model is handed copies.
    auto reading = std::make_shared<Reading>();
    QPointer<TabSearchModel> self(this);

    // The reading runs as a task of its own: refresh() returns before the first browser starts.
    const auto read = [self, generation, reading, browsers] {
        inTurn<Browser>(
            browsers,
            [self, generation, reading](const Browser& browser, std::function<void()> next) {
                // A destroyed model or a newer refresh ends the walk here by never calling next.
                if (!self || self->m_generation != generation)
                    return;
                self->m_script.run(BrowserPrograms::searchRead(browser), self,
                                   [self, generation, reading, browser,
                                    next](const Result<QByteArray, CaptureFailure>& result) {
                                       std::optional<QList<OpenBrowserTab>> tabs;
                                       // A failed script run and an answer that does not decode
                                       // both count the browser as failed.
                                       if (result.ok())
                                           tabs = OpenBrowserTab::decodeList(result.value());
                                       if (tabs)
                                           reading->tabs.append(*tabs);
                                       else
                                           reading->failed.append(browser.name);
                                       // The result is recorded first; only the current refresh
                                       // publishes it and moves on to the next browser.
                                       if (self->m_generation != generation)
                                           return;
                                       self->setTabs(reading->tabs);
                                       next();
                                   });
            },
            [self, generation, reading, anyRunning = !browsers.isEmpty()] {
                if (!self || self->m_generation != generation)
                    return;
                // Publishes the list once more, which also covers the case of no running browsers,
                // where no step ran.
                self->setTabs(reading->tabs);
                self->setLoading(false);
                // A read failure takes precedence over the no-browser hint; with neither, the
                // message stays as cleared at the start of the refresh.
                if (!reading->failed.isEmpty()) {
                    self->setMessage(
                        QStringLiteral("Couldn’t read ") +
                        reading->failed.join(QStringLiteral(", ")) +
                        QStringLiteral(". Check Automation access in Settings, then refresh."));
                } else if (!anyRunning) {
                    self->setMessage(QStringLiteral(
                        "Open Safari or a supported Chromium browser to search its tabs."));
                }
            });
    };
    QMetaObject::invokeMethod(this, read, Qt::QueuedConnection);
}

void TabSearchModel::activate(const OpenBrowserTab& tab)
{
    // One switch at a time; an activate while another is running is dropped.
    if (m_switching)
        return;
    const std::optional<Browser> browser = Browser::find(tab.browserID);
    if (!browser)
        return;
    setSwitching(true);
    m_script.run(
        BrowserPrograms::activation(*browser, tab), this,
        [this](const Result<QByteArray, CaptureFailure>& result) {
            // Success needs both a finished run and the trimmed answer "true"; a run that answered
            // anything else is reported as a moved or closed tab.
            if (!result.ok()) {
                setMessage(QStringLiteral(
                    "Couldn’t switch tabs. Check browser Automation access and try again."));
            } else if (TextRules::trimmed(ScriptProcess::utf8Text(result.value())) ==
                       QLatin1String("true")) {
                if (m_close)
                    m_close();
            } else {
                setMessage(
                    QStringLiteral("That tab moved or closed. Refresh to see what’s open now."));
            }
            // Cleared on every path, after the close hook has run, so that another switch can
            // start.
            setSwitching(false);
        });
}

void TabSearchModel::saveTab(const OpenBrowserTab& tab)
{
    if (m_saving || !m_save)
        return;
    setSaving(true);
    QPointer<TabSearchModel> self(this);
    m_save(tab, [self](bool saved) {
        // The answer can arrive after the model is gone, so the QPointer guards it.
        if (!self)
            return;
        self->setMessage(
            saved ? QStringLiteral("Saved to your library.")
                  : QStringLiteral(
                        "Couldn’t save this tab. Check the Tuckery notification for details."));
        self->setSaving(false);
    });
}

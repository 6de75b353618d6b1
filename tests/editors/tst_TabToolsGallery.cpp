// Renders the tab tools' views (tab search, tab selection, cleanup review, e-mail share) on the
// real model in both appearances to PNG files in the gallery folder, for review by eye.
#include "Gallery.h"
#include "TabToolsFixture.h"
#include "editors/EmailShareView.h"
#include "editors/TabCleanupReviewView.h"
#include "editors/TabSearchView.h"
#include "editors/TabSelectionView.h"
#include "theme/Screenshot.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QtTest>

using namespace TabTools;

namespace {

// Tabs a reader might have open on a weekday morning.
QJsonObject morningTabs()
{
    // The first list holds two windows and the second one window. Every tab in the second list
    // passes a third argument that the first-list tabs leave out. Two Bread Forum titles and the
    // "knead" title give the later "bread" search more than one match.
    return desktop(
        {TestDesktop::window(
             11, {tab("https://www.breadforum.net/t/sourdough-starter-too-runny",
                      "Sourdough starter too runny after feeding? – Bread Forum"),
                  tab("https://kitchenscience.org/articles/maillard",
                      "The Maillard reaction, explained with toast"),
                  tab("https://cityweather.example/forecast/lisbon", "Lisbon · 10-day forecast"),
                  tab("https://docs.example.dev/guide/layouts",
                      "Layouts and size policies | Developer guide")}),
         TestDesktop::window(12, {tab("https://mail.example.com/inbox", "Inbox (3) — Mail"),
                                  tab("https://www.breadforum.net/t/rye-ratios",
                                      "Rye ratios for a dense loaf – Bread Forum")})},
        {TestDesktop::window(
            21, {tab("https://trains.example/timetable/porto", "Porto → Lisbon timetable", 5),
                 tab("https://recipes.example/focaccia", "Overnight focaccia with rosemary", 6),
                 tab("https://papers.example.org/abs/2403.1121",
                     "Sparse attention for long documents", 7),
                 tab("https://video.example/watch?v=knead", "How to knead without a mixer", 8),
                 tab("https://shop.example/cart", "Your cart (2 items)", 9)})});
}

// The tabs of one window as a capture of selected tabs finds them.
QList<SavedLink> capturedWindow()
{
    // Most of these title/address pairs repeat tabs from morningTabs, so the gallery's images show
    // the same pages across views.
    const QList<std::pair<QString, QString>> pages{
        {"https://www.breadforum.net/t/sourdough-starter-too-runny",
         "Sourdough starter too runny after feeding? – Bread Forum"},
        {"https://kitchenscience.org/articles/maillard",
         "The Maillard reaction, explained with toast"},
        {"https://recipes.example/focaccia", "Overnight focaccia with rosemary"},
        {"https://video.example/watch?v=knead", "How to knead without a mixer"},
        {"https://www.breadforum.net/t/rye-ratios", "Rye ratios for a dense loaf – Bread Forum"},
    };
    // Every link gets the same browser, folder and number, so only the address and title differ
    // from row to row.
    QList<SavedLink> links;
    for (const auto& [url, title] : pages)
        links.append(
            SavedLink(url, title, QStringLiteral("Safari"), QStringLiteral("Inbox"), 800000000.0));
    return links;
}

// Any browser name other than "Safari" maps to chrome. All tabs share window "41" and window index
// 1. Safari tabs get an empty tabID, and Chrome tabs get 900 plus their index, e.g. index 3 gives
// "903".
BrowserTabSnapshot newsTab(const QString& browser, int index, const QString& url,
                           const QString& title)
{
    BrowserTabSnapshot tab;
    tab.browserID = browser == QLatin1String("Safari") ? safari : chrome;
    tab.browserName = browser;
    tab.windowID = QStringLiteral("41");
    tab.windowIndex = 1;
    tab.tabID = browser == QLatin1String("Safari") ? QString() : QString::number(900 + index);
    tab.index = index;
    tab.title = title;
    tab.url = url;
    return tab;
}

// The tabs a website cleanup of three news and video sites proposes to close.
QList<BrowserTabSnapshot> cleanupCandidates()
{
    // Two Safari tabs and four Chrome tabs. The Chrome tab at index 3 has an empty title, so the
    // review image includes a row with no title.
    return {
        newsTab("Safari", 1, "https://www.dailynews.example/world/2024/elections-live",
                "Live: election results as they come in"),
        newsTab("Safari", 2, "https://dailynews.example/opinion/cities",
                "Opinion | Our cities need more trees"),
        newsTab("Chrome", 1, "https://video.example/watch?v=knead", "How to knead without a mixer"),
        newsTab("Chrome", 2, "https://sportsdesk.example/football/table",
                "League table and fixtures"),
        newsTab("Chrome", 3, "https://www.dailynews.example/weather", ""),
        newsTab("Chrome", 4, "https://video.example/watch?v=proof", "Proofing baskets, compared"),
    };
}

} // namespace

// Each slot builds its own ModelFixture and model, so no view's screenshots depend on an earlier
// slot's state.
class TabToolsGallery : public QObject {
    Q_OBJECT

private:
    // Writes one PNG per appearance in AppAppearance::allCases(), named "<name>-<rawValue>.png" in
    // galleryDir(), so a slot's single call gives one image for each appearance. QVERIFY2 puts the
    // path in the failure message. Because QVERIFY2 returns only from this helper, the calling
    // slot still goes on to its later screenshots after a failed save.
    void save(QWidget* widget, const QString& name)
    {
        for (const AppAppearance appearance : AppAppearance::allCases()) {
            const QString path = galleryDir() + QStringLiteral("/") + name + QLatin1Char('-') +
                                 appearance.rawValue() + QStringLiteral(".png");
            QVERIFY2(Screenshot::save(widget, appearance, path), qPrintable(path));
        }
    }

private Q_SLOTS:
    void tabSearch()
    {
        ModelFixture fixture;
        // The desktop is written before start(), so the model finds these tabs when it starts.
        // refreshTabSearch must then succeed before the first image is taken.
        fixture.writeDesktop(morningTabs());
        AppModel& model = fixture.start();
        TabSearchView view(model);
        QVERIFY(refreshTabSearch(model));
        save(&view, QStringLiteral("tab-search-open-tabs"));

        // The search field is found by its object name, so the view must keep naming it
        // "searchLineEdit".
        auto* field = view.findChild<QLineEdit*>(QStringLiteral("searchLineEdit"));
        // Typing goes through the real field, so the image shows the view's reaction to key input,
        // not to a value set directly. move(1) is then applied to the model's tab search before
        // the second image.
        QTest::keyClicks(field, QStringLiteral("bread"));
        model.tabSearch().move(1);
        save(&view, QStringLiteral("tab-search-best-matches"));

        // keyClicks appends, so the field now reads "bread zebra", which no title or address in
        // morningTabs contains.
        QTest::keyClicks(field, QStringLiteral(" zebra"));
        save(&view, QStringLiteral("tab-search-no-match"));
    }

    void tabSelection()
    {
        ModelFixture fixture;
        AppModel& model = fixture.start();
        // The draft is registered with the model before the view is built from its id.
        const TabSelectionDraft draft(capturedWindow());
        model.setTabSelection(draft);
        TabSelectionView view(model, draft.id);
        save(&view, QStringLiteral("tab-selection-all"));

        // Starting from the draft's own selection, the second and fourth links are removed: the
        // Maillard article and the kneading video.
        QSet<QUuid> some = draft.selected;
        some.remove(draft.links[1].id);
        some.remove(draft.links[3].id);
        model.updateTabSelection(some);
        save(&view, QStringLiteral("tab-selection-some"));

        // An empty set leaves no link selected for the third image.
        model.updateTabSelection({});
        save(&view, QStringLiteral("tab-selection-none"));
    }

    void tabCleanupReview()
    {
        ModelFixture fixture;
        AppModel& model = fixture.start();
        // Removing the third candidate's id deselects the Chrome kneading video before the first
        // image.
        const TabCleanupDraft review(cleanupCandidates());
        model.setCleanupReview(review);
        TabCleanupReviewView sheet(model, review.id);
        QSet<QString> some = review.selected;
        some.remove(review.tabs[2].id());
        model.updateCleanupSelection(some);
        save(&sheet, QStringLiteral("tab-cleanup-review"));

        // The sheet opened for review.id stays on screen while the model's review is replaced by a
        // one-tab draft. The image records what the open sheet shows after that.
        model.setCleanupReview(TabCleanupDraft({review.tabs[0]}));
        save(&sheet, QStringLiteral("tab-cleanup-review-replaced"));
    }

    void emailShare()
    {
        ModelFixture fixture;
        AppModel& model = fixture.start(); // no mail program: Open Mail fails
        // The address is longer than the sheet is wide, so the image shows how a long address is
        // laid out.
        SavedLink link(QStringLiteral("https://kitchenscience.org/articles/maillard-reaction-explained-with-toast-and-a-very-long-address"),
                       QStringLiteral("The Maillard reaction, explained with toast"), QStringLiteral("Safari"),
                       QStringLiteral("Inbox"), 800000000.0);
        link.note = QStringLiteral("The part on sugars is what we talked about on Friday.");
        EmailShareView sheet(model, link);
        save(&sheet, QStringLiteral("email-share"));

        // The checkbox must keep the object name "includeNoteCheckBox". Checking it adds the note
        // to the second image.
        sheet.findChild<QCheckBox*>(QStringLiteral("includeNoteCheckBox"))->setChecked(true);
        save(&sheet, QStringLiteral("email-share-note"));

        // With no mail program, the click fails, and the third image shows the sheet after that
        // failure.
        sheet.findChild<QAbstractButton*>(QStringLiteral("openMailButton"))->click();
        save(&sheet, QStringLiteral("email-share-no-mail"));
    }

    void tabSearchWithAMessage()
    {
        ModelFixture fixture;
        // This desktop has one tab and passes false as the third argument, unlike morningTabs. The
        // image records the message the search view shows for it.
        fixture.writeDesktop(
            desktop({TestDesktop::window(11, {tab("https://kitchenscience.org/articles/maillard",
                                                  "The Maillard reaction, explained with toast")})},
                    {}, false));
        AppModel& model = fixture.start();
        TabSearchView view(model);
        QVERIFY(refreshTabSearch(model));
        save(&view, QStringLiteral("tab-search-message"));
    }
};

// QTEST_MAIN creates the application and runs the private slots in order. The .moc include is
// needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TabToolsGallery)
#include "tst_TabToolsGallery.moc"

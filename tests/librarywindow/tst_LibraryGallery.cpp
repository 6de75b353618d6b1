// Renders the library window in both appearances to build/gallery/ (or TUCKERY_GALLERY_DIR): the
// library screen new and empty, grouped by day, searching, with open swipe strips and its footer
// states, the "#" drop-down, the tags screen and the window's alerts, all on the real model with
// a realistic library. A few pixels of each rendering are checked against the palette.
#include "LibraryTestSupport.h"

#include "Gallery.h"

#include "icons/SiteIconLoader.h"
#include "librarywindow/AppRootView.h"
#include "librarywindow/LibraryFooter.h"
#include "librarywindow/LibraryNotices.h"
#include "librarywindow/TagsView.h"
#include "theme/Palette.h"
#include "theme/Screenshot.h"

#include "UserDefaults.h"

#include <QBuffer>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>

using namespace LibraryTest;

namespace {

// A small icon of our own for a site: a coloured disc with a white glyph.
QByteArray siteIcon(const QColor& color, const QString& glyph)
{
    // A 64-by-64 image filled with transparency, so the corners outside the rounded disc stay
    // see-through in the saved PNG.
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // The disc is inset 4 pixels on every side (4 + 56 + 4 = 64), with corner radius 14.
    painter.drawRoundedRect(QRectF(4, 4, 56, 56), 14, 14);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(34);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRectF(0, 0, 64, 64), Qt::AlignCenter, glyph);
    painter.end();
    // The icon is encoded to PNG bytes in memory, and seedIcons writes those bytes straight into
    // the loader's cache directory.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Eight active links spread over hours, days and one 40 days old, plus one archived link 400 days
// old, so the list shows several day groups and the archive is not empty.
Library realisticLibrary()
{
    QList<SavedLink> links{
        link("https://www.seriouseats.example/tomato-soup", "The best creamy tomato soup, with a grilled cheese on the side",
             1 * hour, {"recipes", "soup"}, "Use San Marzano tomatoes.\nRoast the garlic first."),
        link("https://github.example/fonts/inter", "Inter — a typeface carefully crafted for computer screens", 2 * hour,
             {"typography", "design"}),
        link("https://news.example/2026/05/09/rivers", "How cities are bringing buried rivers back to the surface",
             4 * hour),
        link("https://developer.example/docs/qt/qabstractitemview", "QAbstractItemView Class | Reference documentation",
             1 * day + hour, {"qt", "reference"}),
        link("https://www.nytimes.example/travel/lisbon", "36 Hours in Lisbon", 1 * day + 3 * hour, {"travel", "portugal"},
             "Book the tram 28 early."),
        link("https://blog.example/posts/slow-web", "In praise of the slow web", 3 * day, {"essays"}),
        link("https://maps.example/place/porto", "Porto walking tour: Ribeira to the Clérigos tower", 3 * day + hour,
             {"travel", "portugal", "walking", "weekend", "photography", "food"}),
        link("https://recipes.example/bread", "No-knead bread in a cast-iron pot", 40 * day, {"recipes", "baking"}),
    };
    // Positions 1 and 4 are the typeface link and "36 Hours in Lisbon"; these indices rely on the
    // order of the list above.
    links[1].isFavorite = true;
    links[4].isFavorite = true;
    // The archived link is appended after the favourites are set, so it does not shift positions 1
    // and 4.
    SavedLink archived = link("https://old.example/2019/setup", "My 2019 desk setup", 400 * day, {"gear"});
    archived.isArchived = true;
    links.append(archived);
    Library library;
    library.setLinks(links);
    return library;
}

// Seeds the icon cache with icons for some of the sites, so rows show both icons and monograms.
void seedIcons(const QString& directory)
{
    // Five of the eight active sites get an icon. The soup, reference and bread links have none,
    // so their rows fall back to monograms beside rows with icons.
    const QList<std::tuple<QString, QColor, QString>> sites{
        {"https://github.example/fonts/inter", QColor(36, 41, 47), "G"},
        {"https://news.example/2026/05/09/rivers", QColor(200, 40, 40), "N"},
        {"https://www.nytimes.example/travel/lisbon", QColor(20, 20, 20), "T"},
        {"https://maps.example/place/porto", QColor(52, 168, 83), "M"},
        {"https://blog.example/posts/slow-web", QColor(230, 126, 34), "B"},
    };
    QDir().mkpath(directory);
    for (const auto& [url, color, glyph] : sites) {
        // Each file is named by the loader's own cache key for the URL plus ".png", so the loader
        // treats the file as an icon it already has.
        QFile file(QDir(directory).filePath(*SiteIconLoader::keyFor(url, std::nullopt) + QStringLiteral(".png")));
        // If the open fails, the failure is recorded and seedIcons returns before writing the
        // remaining icons.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(siteIcon(color, glyph));
    }
}

// Converts a point in logical pixels to device pixels before reading. For example, at a ratio of 2
// the logical point (4, 450) reads the pixel at (8, 900).
QColor pixel(const QImage& image, QPointF logical)
{
    // The device pixel ratio of a high-density rendering scales logical coordinates; at ratio 1
    // they are used unchanged.
    const qreal s = image.devicePixelRatio();
    return image.pixelColor(int(logical.x() * s), int(logical.y() * s));
}

// Compares only the red, green and blue channels and ignores alpha. Each channel may differ by up
// to the tolerance, which defaults to 4.
bool near(const QColor& a, const QColor& b, int tolerance = 4)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class LibraryGallery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void libraryScreens_data();
    void libraryScreens();
    void footerStates_data();
    void footerStates();
    void tagsScreens_data();
    void tagsScreens();
    void alerts_data();
    void alerts();

private:
    // Builds the output file as gallery directory + "/library-" + name + "-" + the appearance's
    // raw value + ".png", so each scenario yields one file per appearance.
    QString path(const QString& name, AppAppearance appearance) const
    {
        return galleryDir() + QStringLiteral("/library-") + name + QLatin1Char('-') + appearance.rawValue()
               + QStringLiteral(".png");
    }
    // Lives as long as the test object, so the icons seeded once in initTestCase serve every test
    // function. The directory is removed when the object is destroyed.
    QTemporaryDir m_icons;
};

void LibraryGallery::initTestCase()
{
    // Seeding happens once, before any data row runs, because every loader below reads from this
    // directory.
    seedIcons(m_icons.path());
}

void LibraryGallery::libraryScreens_data()
{
    QTest::addColumn<QString>("name");
    // Each name is both a data row and the stem of the saved file name; libraryScreens branches on
    // these exact strings.
    for (const QString& name : QStringList{"empty", "days", "search", "swipe-left", "swipe-right", "dropdown", "archive", "rail-tags"})
        QTest::newRow(qPrintable(name)) << name;
}

void LibraryGallery::libraryScreens()
{
    QFETCH(QString, name);
    // Every appearance gets a fresh fixture, model, loader and window, so no scenario state
    // carries over from the previous appearance.
    for (AppAppearance appearance : AppAppearance::allCases()) {
        ModelFixture fixture;
        // Only the "empty" scenario starts with nothing saved.
        if (name != u"empty")
            fixture.saveLibrary(realisticLibrary());
        AppModel& model = fixture.start();
        // Onboarding is turned off for every scenario. Only the non-empty ones also complete it
        // and set the usage-notice flag.
        model.setShowingOnboarding(false);
        if (name != u"empty") {
            model.completeOnboarding();
            fixture.defaults->setBool(QStringLiteral("hasSeenUsageNotice"), true);
        }
        // The loader is declared before the root view, so the view is destroyed first; the list
        // keeps only a pointer to the loader.
        SiteIconLoader::Options options = SiteIconLoader::defaultOptions();
        options.directory = m_icons.path();
        SiteIconLoader loader(options);
        AppRootView root(model);
        root.libraryView()->list()->setIconLoader(&loader);
        // The rail-tags picture is 700 pixels tall; every other scenario is 820 by 900.
        root.resize(name == u"rail-tags" ? QSize(820, 700) : QSize(820, 900));
        root.show();
        // The first rendering lays out and paints the window in this appearance before the
        // scenario changes it.
        Screenshot::render(&root, appearance);
        LibraryView& library = *root.libraryView();
        // icons is the least number of icons the loader must hold in memory before the picture is
        // taken; 0 skips the wait.
        int icons = 3;
        if (name == u"search") {
            // "travel" matches the Lisbon and Porto links, and both have seeded icons, so 2 icons
            // are expected.
            model.setQuery(QStringLiteral("travel"));
            icons = 2;
        } else if (name == u"swipe-left") {
            // A row left open on its Delete and Archive buttons.
            library.list()->swipes().drag(linkTitled(model, "36 Hours in Lisbon"), -120);
            // Releasing with false lets the row settle on its own; the QTRY waits for it to come
            // to rest at an offset of -156.
            library.list()->swipes().release(linkTitled(model, "36 Hours in Lisbon"), false);
            QTRY_COMPARE(library.list()->swipes().offset(linkTitled(model, "36 Hours in Lisbon").id), -156.0);
        } else if (name == u"swipe-right") {
            // A row pushed past the copy threshold, before it is let go.
            library.list()->swipes().drag(linkTitled(model, "The best creamy tomato soup, with a grilled cheese on the side"), 178);
        } else if (name == u"dropdown") {
            // The window must be active before typing, or the key clicks would not reach the
            // search field.
            root.activateWindow();
            QTRY_VERIFY(root.isActiveWindow());
            library.focusSearch();
            // Typing "#" into the focused search field is what opens the tag drop-down.
            QTest::keyClicks(library.toolbar()->searchField(), QStringLiteral("#"));
            QTRY_VERIFY(library.toolbar()->dropdown()->isVisible());
            icons = 0; // "#" alone matches no link
        } else if (name == u"archive") {
            // The Archive filter then holds the old archived link, which has no icon, and the
            // slow-web link, which does, so 1 icon is expected.
            model.setFilter(QStringLiteral("Archive"));
            QVERIFY(model.setArchived(true, {linkTitled(model, "In praise of the slow web").id}));
            icons = 1;
        } else if (name == u"rail-tags") {
            model.setSection(AppSection::tags);
            // The screen left fades out over the tags; the picture is of the screen entered.
            QTRY_VERIFY(!root.findChild<QLabel*>(QStringLiteral("sectionFade")));
        }
        // Lets the model's queued changes reach the list before the icon wait and the final
        // rendering.
        QApplication::processEvents();
        // The dropdown scenario sets icons to 0, so only scenarios with visible rows that have
        // seeded icons wait here.
        if (icons > 0 && name != u"empty" && name != u"rail-tags") {
            // A paint of the rows now shown asks for their icons; the picture waits until every
            // one of them has reached the list, not just the loader.
            Screenshot::render(&root, appearance);
            // Icon loads run asynchronously, so the list is polled for up to 30 seconds until
            // every requested icon has arrived.
            QTRY_VERIFY_WITH_TIMEOUT(library.list()->iconsSettled(), 30000);
            // At least the expected number of icons must now be held in the loader's memory.
            QVERIFY(loader.memoryEntryCount() >= icons);
        }
        // This rendering, taken after every wait, is the one saved and checked.
        const QImage image = Screenshot::render(&root, appearance);
        QVERIFY(image.save(path(name, appearance), "PNG"));
        // The window background is paper; the rail is tinted.
        QVERIFY(near(pixel(image, QPointF(4, root.height() / 2.0)), Palette::color(PaletteColor::paper, appearance)));
        // The point 4 pixels in from the top-right corner must differ from paper by more than 1 in
        // some channel.
        QVERIFY(!near(pixel(image, QPointF(root.width() - 4, 4)), Palette::color(PaletteColor::paper, appearance), 1));
    }
}

// Each state picks which model call runs before the footer is saved.
void LibraryGallery::footerStates_data()
{
    QTest::addColumn<QString>("state");
    for (const QString& state : QStringList{"hint", "undo", "notice", "error"})
        QTest::newRow(qPrintable(state)) << state;
}

void LibraryGallery::footerStates()
{
    QFETCH(QString, state);
    for (AppAppearance appearance : AppAppearance::allCases()) {
        ModelFixture fixture;
        fixture.saveLibrary(realisticLibrary());
        AppModel& model = fixture.start();
        LibraryFooter footer(model);
        // The footer is 620 wide and as tall as it asks to be.
        footer.resize(620, footer.sizeHint().height());
        if (state == u"undo")
            QVERIFY(model.setArchived(true, {linkTitled(model, "36 Hours in Lisbon").id, linkTitled(model, "36 Hours in Lisbon").id,
                                             linkTitled(model, "In praise of the slow web").id}));
        if (state == u"notice")
            model.copy(linkTitled(model, "36 Hours in Lisbon"));
        if (state == u"error")
            model.notify(CaptureNotice(QStringLiteral("Safari needs permission"), QStringLiteral("Allow Automation."), true,
                                       true, std::nullopt));
        // Screenshot::save renders the footer in the given appearance and writes the file; the
        // test fails if writing fails.
        QVERIFY(Screenshot::save(&footer, appearance, path(QStringLiteral("footer-") + state, appearance)));
    }
}

void LibraryGallery::tagsScreens_data()
{
    QTest::addColumn<QString>("name");
    for (const QString& name : QStringList{"tags", "tags-rename", "tags-empty"})
        QTest::newRow(qPrintable(name)) << name;
}

void LibraryGallery::tagsScreens()
{
    QFETCH(QString, name);
    for (AppAppearance appearance : AppAppearance::allCases()) {
        ModelFixture fixture;
        // tags-empty saves an empty Library, so the tags screen has nothing to list.
        fixture.saveLibrary(name == u"tags-empty" ? Library() : realisticLibrary());
        AppModel& model = fixture.start();
        TagsView view(model);
        view.resize(744, 760);
        // The view is rendered once before the rename scenario changes its sort order and draft.
        Screenshot::render(&view, appearance);
        if (name == u"tags-rename") {
            // Sorting by most links fixes which tag sits at index 1; index 1 needs at least two
            // tags, which the realistic library has.
            view.setSortOrder(TagSummarySortOrder::mostLinks);
            view.beginRename(view.shownTags().at(1));
            view.setDraft(QStringLiteral("trips"));
        }
        QVERIFY(Screenshot::save(&view, appearance, path(name, appearance)));
    }
}

void LibraryGallery::alerts_data()
{
    QTest::addColumn<QString>("name");
    for (const QString& name : QStringList{"alert-error", "alert-empty-archive", "alert-remove-tag"})
        QTest::newRow(qPrintable(name)) << name;
}

// The alerts as they open over the window: an error, the archive-emptying and the tag-removal
// confirmations, each message at the alerts' width.
void LibraryGallery::alerts()
{
    QFETCH(QString, name);
    for (AppAppearance appearance : AppAppearance::allCases()) {
        ModelFixture fixture;
        // The library is kept in a local first and then saved through the fixture, as in the other
        // tests.
        Library library = realisticLibrary();
        fixture.saveLibrary(library);
        AppModel& model = fixture.start();
        model.setShowingOnboarding(false);
        // alert points into the host's widget tree, and host owns the window, so the alert lives
        // until host is reset at the end of the iteration.
        QMessageBox* alert = nullptr;
        std::unique_ptr<QWidget> host;
        if (name == u"alert-remove-tag") {
            auto* tags = new TagsView(model);
            host.reset(tags);
            tags->resize(744, 760);
            tags->show();
            // Asks to remove the first shown tag; the confirmation box it opens is then fetched
            // from the view.
            tags->askRemove(tags->shownTags().at(0));
            alert = tags->removeConfirmation();
        } else {
            auto* root = new AppRootView(model);
            host.reset(root);
            root->resize(820, 900);
            root->show();
            if (name == u"alert-error") {
                // Setting an error makes the library view open an alert with this message.
                model.setError(QStringLiteral("Your library’s folder couldn’t be shown. The library file is "
                                              "“/home/someone/.local/share/Tuckery/library.json”."));
            } else {
                model.setFilter(QStringLiteral("Archive"));
                // Clicking the empty-archive button in the Archive filter's header opens the
                // confirmation alert.
                QTest::mouseClick(root->libraryView()->archiveHeader()->findChild<QWidget*>(
                                      QStringLiteral("emptyArchiveButton")),
                                  Qt::LeftButton);
            }
            // The alert may open only after the event loop runs, so the view is polled until it
            // reports one.
            QTRY_VERIFY(root->libraryView()->alert());
            alert = root->libraryView()->alert();
        }
        QVERIFY(alert);
        QTRY_VERIFY(alert->isVisible());
        QVERIFY(Screenshot::save(alert, appearance, path(name, appearance)));
        // The alert is dismissed before the host window is destroyed at the end of the iteration.
        alert->reject();
    }
}

QTEST_MAIN(LibraryGallery)
#include "tst_LibraryGallery.moc"

// The appearances, the palette and the painted pieces of the theme.
#include "LoopbackHttpServer.h"
#include "UserDefaults.h"
#include "icons/SiteIconLoader.h"
#include "theme/AppAppearance.h"
#include "theme/DomainIcon.h"
#include "theme/Palette.h"
#include "theme/SheetHeading.h"
#include "theme/Theme.h"
#include "theme/ThemedLabel.h"
#include "theme/TuckleButton.h"
#include "theme/TuckleMark.h"

#include <QAccessible>
#include <QBuffer>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

// Registering PaletteColor lets it be used as a test data column.
Q_DECLARE_METATYPE(PaletteColor)

namespace {

// Takes channels in the 0–1 range, matching how the palette values are written.
QColor rgb(double r, double g, double b) { return QColor::fromRgbF(r, g, b); }

// Encodes a solid 32 × 32 PNG, served by the loopback server as a site icon.
QByteArray pngBytes(QColor color)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class ThemeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The application starts in black. Tests that switch it set black again before they end.
    void initTestCase() { Theme::setApplicationAppearance(AppAppearance::black); }

    void rawValuesAreExact()
    {
        // allCases lists cream first, then black.
        QCOMPARE(AppAppearance::allCases(), (QList<AppAppearance>{AppAppearance::cream, AppAppearance::black}));
        QCOMPARE(AppAppearance::fromRawValue(QStringLiteral("cream")), std::optional<AppAppearance>(AppAppearance::cream));
        QCOMPARE(AppAppearance::fromRawValue(QStringLiteral("black")), std::optional<AppAppearance>(AppAppearance::black));
        // Raw values match case-sensitively. "Cream" and an empty string give no appearance.
        QVERIFY(!AppAppearance::fromRawValue(QStringLiteral("Cream")));
        QVERIFY(!AppAppearance::fromRawValue(QStringLiteral("")));
        QCOMPARE(AppAppearance(AppAppearance::cream).id(), QStringLiteral("cream"));
    }

    // Only the exact string "cream" reads back as cream. A missing value, other case, other text
    // or a Boolean all fall back to black.
    void savedThemeIsBlackUnlessExactlyCream_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("cream");
        QTest::newRow("nothing stored") << QVariant() << false;
        QTest::newRow("cream") << QVariant(QStringLiteral("cream")) << true;
        QTest::newRow("black") << QVariant(QStringLiteral("black")) << false;
        QTest::newRow("CREAM") << QVariant(QStringLiteral("CREAM")) << false;
        QTest::newRow("other text") << QVariant(QStringLiteral("sepia")) << false;
        QTest::newRow("a Boolean") << QVariant(true) << false;
    }

    void savedThemeIsBlackUnlessExactlyCream()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, cream);
        UserDefaults defaults;
        // An invalid QVariant has neither type, so nothing is stored for the "nothing stored" row.
        if (stored.typeId() == QMetaType::QString)
            defaults.setString(QStringLiteral("appAppearance"), stored.toString());
        else if (stored.typeId() == QMetaType::Bool)
            defaults.setBool(QStringLiteral("appAppearance"), stored.toBool());
        QCOMPARE(AppAppearance::saved(defaults) == AppAppearance::cream, cream);
    }

    void paletteTriples_data()
    {
        QTest::addColumn<PaletteColor>("color");
        QTest::addColumn<QColor>("cream");
        QTest::addColumn<QColor>("black");
        // Each row gives a role's colour in cream and in black. In black, onAccent equals the
        // black paper colour.
        QTest::newRow("paper") << PaletteColor::paper << rgb(0.98, 0.976, 0.965) << rgb(0.075, 0.079, 0.083);
        QTest::newRow("sidebar") << PaletteColor::sidebar << rgb(0.949, 0.949, 0.925) << rgb(0.095, 0.101, 0.108);
        QTest::newRow("surface") << PaletteColor::surface << rgb(0.994, 0.993, 0.99) << rgb(0.115, 0.122, 0.13);
        QTest::newRow("raised") << PaletteColor::raised << rgb(1, 1, 1) << rgb(0.145, 0.154, 0.165);
        QTest::newRow("ink") << PaletteColor::ink << rgb(0.16, 0.18, 0.15) << rgb(0.94, 0.95, 0.95);
        QTest::newRow("sage") << PaletteColor::sage << rgb(0.32, 0.39, 0.26) << rgb(0.23, 0.82, 0.63);
        QTest::newRow("muted") << PaletteColor::muted << rgb(0.46, 0.49, 0.42) << rgb(0.62, 0.65, 0.68);
        QTest::newRow("line") << PaletteColor::line << rgb(0.88, 0.89, 0.85) << rgb(0.22, 0.24, 0.26);
        QTest::newRow("onAccent") << PaletteColor::onAccent << rgb(1, 1, 1) << rgb(0.075, 0.079, 0.083);
    }

    void paletteTriples()
    {
        QFETCH(PaletteColor, color);
        QFETCH(QColor, cream);
        QFETCH(QColor, black);
        QCOMPARE(Palette::color(color, AppAppearance::cream), cream);
        QCOMPARE(Palette::color(color, AppAppearance::black), black);
        // Cream colours are fully opaque, with no alpha carried from the palette.
        QCOMPARE(Palette::color(color, AppAppearance::cream).alphaF(), 1.0);
    }

    // Preview colours describe their own theme, not the current one. Cream is asked while the app
    // is black, and black while the app is cream. Black is restored at the end.
    void previewColoursKeepTheirOwnTheme()
    {
        Theme::setApplicationAppearance(AppAppearance::black);
        const AppAppearance cream = AppAppearance::cream;
        QCOMPARE(cream.previewPaper(), rgb(0.98, 0.976, 0.965));
        QCOMPARE(cream.previewInk(), rgb(0.16, 0.18, 0.15));
        QCOMPARE(cream.previewAccent(), rgb(0.32, 0.39, 0.26));
        Theme::setApplicationAppearance(AppAppearance::cream);
        QCOMPARE(AppAppearance(AppAppearance::black).previewPaper(), rgb(0.075, 0.079, 0.083));
        Theme::setApplicationAppearance(AppAppearance::black);
    }

    void widgetsFollowTheirWindowsStoredTheme()
    {
        UserDefaults defaults;
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        ThemedLabel* caption = fieldLabel(QStringLiteral("WEB ADDRESS"));
        layout->addWidget(caption);
        auto* mark = new TuckleMark;
        layout->addWidget(mark);
        // The window takes its appearance from the stored defaults. Later changes to the stored
        // value recolour it without another call.
        Theme::tuckleAppearance(&window, defaults);

        // A child widget reports its window's appearance. Nothing is stored yet, so that
        // appearance is black.
        QCOMPARE(Theme::appearanceOf(mark), AppAppearance(AppAppearance::black));
        QCOMPARE(window.palette().color(QPalette::Window), Palette::color(PaletteColor::paper, AppAppearance::black));
        QCOMPARE(window.palette().color(QPalette::Highlight), Palette::color(PaletteColor::sage, AppAppearance::black));
        QCOMPARE(caption->palette().color(QPalette::WindowText), Palette::color(PaletteColor::muted, AppAppearance::black));

        // Storing "cream" recolours the window and its themed label straight away.
        defaults.setString(QStringLiteral("appAppearance"), QStringLiteral("cream"));
        QCOMPARE(Theme::appearanceOf(mark), AppAppearance(AppAppearance::cream));
        QCOMPARE(window.palette().color(QPalette::Window), Palette::color(PaletteColor::paper, AppAppearance::cream));
        QCOMPARE(caption->palette().color(QPalette::WindowText), Palette::color(PaletteColor::muted, AppAppearance::cream));

        // Wrong case falls back to black, the same rule saved() follows.
        defaults.setString(QStringLiteral("appAppearance"), QStringLiteral("Cream"));
        QCOMPARE(Theme::appearanceOf(mark), AppAppearance(AppAppearance::black));
        // A widget outside any themed window follows the application.
        QWidget loose;
        QCOMPARE(Theme::appearanceOf(&loose), Theme::applicationAppearance());
    }

    // A label made before it has a place, then put into an open window of the other theme,
    // takes that window's colours, whether it moves itself or inside a row built with it.
    void aLabelInsertedLaterTakesItsWindowsTheme_data()
    {
        QTest::addColumn<bool>("insideARow");
        QTest::newRow("the label itself") << false;
        QTest::newRow("inside a row built apart") << true;
    }

    // The window is cream while the application is black. A label that kept the application's
    // appearance would therefore show black's muted colour.
    void aLabelInsertedLaterTakesItsWindowsTheme()
    {
        QFETCH(bool, insideARow);
        Theme::setApplicationAppearance(AppAppearance::black);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        Theme::setAppearance(&window, AppAppearance::cream);
        // The window is shown and exposed first, so the label is inserted into an open window.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        auto* row = new QWidget;
        // The label is parented either to the row or to nothing, giving the two insertion paths.
        auto* label = new ThemedLabel(QStringLiteral("Saved yesterday"), insideARow ? row : nullptr);
        label->setColorRole(PaletteColor::muted);
        // Before insertion the label has no themed window, so it follows the application's black.
        QCOMPARE(label->palette().color(QPalette::WindowText), Palette::color(PaletteColor::muted, AppAppearance::black));
        if (insideARow) {
            new QVBoxLayout(row);
            row->layout()->addWidget(label);
            layout->addWidget(row);
        } else {
            // In this branch the label goes in by itself. The parentless row is not needed, so it
            // is deleted.
            delete row;
            layout->addWidget(label);
        }
        QCOMPARE(Theme::appearanceOf(label), AppAppearance(AppAppearance::cream));
        QCOMPARE(label->palette().color(QPalette::WindowText), Palette::color(PaletteColor::muted, AppAppearance::cream));

        // And follows the window from then on.
        Theme::setAppearance(&window, AppAppearance::black);
        QCOMPARE(label->palette().color(QPalette::WindowText), Palette::color(PaletteColor::muted, AppAppearance::black));
    }

    void placeholderTextIsMutedAtSeventyPercent_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::newRow("cream") << "cream";
        QTest::newRow("black") << "black";
    }

    // The placeholder colour is muted at 0.7 opacity in the active, inactive and disabled groups
    // alike.
    void placeholderTextIsMutedAtSeventyPercent()
    {
        QFETCH(QString, appearance);
        const AppAppearance theme = AppAppearance::fromStored(appearance);
        const QPalette palette = Palette::qtPalette(theme);
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            QCOMPARE(palette.color(group, QPalette::PlaceholderText), Palette::color(PaletteColor::muted, theme, 0.7));
    }

    void buttonLooks()
    {
        // Every expectation is checked in both appearances. c is shorthand for a role's colour in
        // the current appearance.
        for (const AppAppearance a : AppAppearance::allCases()) {
            const auto c = [a](PaletteColor role, qreal opacity = 1.0) { return Palette::color(role, a, opacity); };
            using S = TuckleButton::Style;
            // Primary: the fill fades, the label never does; pressed while disabled is disabled.
            QCOMPARE(TuckleButton::look(S::sage, true, false, a).fill, c(PaletteColor::sage));
            // From these rows the two flags read as enabled, then pressed. Enabled and pressed
            // fades the sage fill to 0.75.
            QCOMPARE(TuckleButton::look(S::sage, true, true, a).fill, c(PaletteColor::sage, 0.75));
            // Disabled wins over pressed: the fill is 0.35, the same as disabled alone.
            QCOMPARE(TuckleButton::look(S::sage, false, true, a).fill, c(PaletteColor::sage, 0.35));
            QCOMPARE(TuckleButton::look(S::sage, false, false, a).label, c(PaletteColor::onAccent));
            QVERIFY(!TuckleButton::look(S::sage, true, false, a).border);
            // A primary button has no border, and its corner radius is 10.
            QCOMPARE(TuckleButton::look(S::sage, true, false, a).radius, 10.0);
            // Quiet and icon: pressed switches the fill only; disabled fades the label only.
            for (const S style : {S::quiet, S::icon}) {
                const auto rest = TuckleButton::look(style, true, false, a);
                const auto pressed = TuckleButton::look(style, true, true, a);
                const auto disabledPressed = TuckleButton::look(style, false, true, a);
                QCOMPARE(rest.fill, c(PaletteColor::surface));
                QCOMPARE(pressed.fill, c(PaletteColor::raised));
                QCOMPARE(pressed.border, rest.border);
                QCOMPARE(pressed.label, rest.label);
                QCOMPARE(disabledPressed.fill, c(PaletteColor::raised));
                QCOMPARE(disabledPressed.label, c(PaletteColor::ink, 0.35));
            }
            // The quiet border is line at 0.75, while the icon border is lighter at 0.6. The icon
            // button's radius is 11.
            QCOMPARE(TuckleButton::look(S::quiet, true, false, a).border, std::optional<QColor>(c(PaletteColor::line, 0.75)));
            QCOMPARE(TuckleButton::look(S::icon, true, false, a).border, std::optional<QColor>(c(PaletteColor::line, 0.6)));
            QCOMPARE(TuckleButton::look(S::icon, true, false, a).radius, 11.0);
        }
    }

    void buttonSizes()
    {
        // The sage label is 12 px DemiBold, the quiet label is Medium, and the icon glyph is 15
        // px.
        QCOMPARE(TuckleButton::labelFont(TuckleButton::Style::sage).pixelSize(), 12);
        QCOMPARE(TuckleButton::labelFont(TuckleButton::Style::sage).weight(), QFont::DemiBold);
        QCOMPARE(TuckleButton::labelFont(TuckleButton::Style::quiet).weight(), QFont::Medium);
        QCOMPARE(TuckleButton::labelFont(TuckleButton::Style::icon).pixelSize(), 15);
        SageButton sage(QStringLiteral("Save"));
        QuietButton quiet(QStringLiteral("Save"));
        const int textWidth = QFontMetricsF(TuckleButton::labelFont(TuckleButton::Style::sage))
                                  .horizontalAdvance(QStringLiteral("Save"));
        // A sage button is its text width plus 30. The 1 px tolerance allows for rounding the
        // fractional advance.
        QVERIFY(qAbs(sage.sizeHint().width() - (textWidth + 30)) <= 1);
        QVERIFY(quiet.sizeHint().height() < sage.sizeHint().height());
        // The accessible name is kept raw, while the tooltip is HTML-escaped so "<b>" shows as
        // text.
        TuckleIconButton icon(QStringLiteral("xmark"), QStringLiteral("Close <b>"));
        QCOMPARE(icon.sizeHint(), QSize(36, 36));
        QCOMPARE(icon.accessibleName(), QStringLiteral("Close <b>"));
        QCOMPARE(icon.toolTip(), QStringLiteral("Close &lt;b&gt;"));
        // "&&" is a literal ampersand and takes no more room than one.
        SageButton amp(QStringLiteral("Save && close"));
        // The assertion below holds only if the single ampersand in this label takes less room
        // than the drawn one in amp.
        SageButton plain(QStringLiteral("Save & close"));
        QCOMPARE(amp.sizeHint().width() > plain.sizeHint().width(), true);
    }

    void headingAndCaptionTypography()
    {
        // The title contains tag-like text and the subtitle is empty. Children are found by their
        // object names.
        std::unique_ptr<QWidget> heading(sheetHeading(QStringLiteral("Add <b>link</b>"), QString()));
        auto* title = heading->findChild<ThemedLabel*>(QStringLiteral("sheetHeadingTitle"));
        auto* subtitle = heading->findChild<ThemedLabel*>(QStringLiteral("sheetHeadingSubtitle"));
        QVERIFY(title && subtitle);
        // Plain text format means the tags in the title are shown literally.
        QCOMPARE(title->textFormat(), Qt::PlainText);
        QCOMPARE(title->font().pixelSize(), 25);
        // The title's letter spacing is -0.6 px.
        QVERIFY(qAbs(title->font().letterSpacing() + 0.6) <= 1.0 / 64); // fonts keep 1/64 px steps
        // The title has no colour role, while the subtitle takes muted.
        QVERIFY(!title->colorRole());
        QCOMPARE(subtitle->font().pixelSize(), 12);
        QCOMPARE(subtitle->colorRole(), std::optional<PaletteColor>(PaletteColor::muted));
        // The title and subtitle are 9 px apart.
        QCOMPARE(heading->layout()->spacing(), 9);
        heading->adjustSize();
        QVERIFY(subtitle->height() >= subtitle->fontMetrics().height()); // an empty subtitle keeps its line

        std::unique_ptr<ThemedLabel> caption(fieldLabel(QStringLiteral("tags")));
        QCOMPARE(caption->text(), QStringLiteral("tags")); // letters as given
        // The caption is 9 px with 1.3 px letter spacing, within the same 1/64 step.
        QCOMPARE(caption->font().pixelSize(), 9);
        QVERIFY(qAbs(caption->font().letterSpacing() - 1.3) <= 1.0 / 64);
    }

    void brandMarkStretchesWithTheFrame()
    {
        QImage image(64, 32, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        TuckleMark::paint(painter, QRectF(0, 0, 64, 32), Qt::black);
        painter.end();
        // The apex of the widest chevron, (16, 17) on the grid: x × 2, y × 1.
        QVERIFY(image.pixelColor(32, 17).alpha() > 200);
        // Line width follows the width: 2.5 × 64 / 32 = 5 px, so 2 px beside the apex is inked.
        QVERIFY(image.pixelColor(32, 19).alpha() > 100);
        QCOMPARE(image.pixelColor(32, 13).alpha(), 0); // between the chevrons
        // The corner of the frame stays transparent.
        QCOMPARE(image.pixelColor(2, 2).alpha(), 0);
    }

    // The mark and the domain tile are hidden from assistive technology and take no focus. A real
    // button keeps its Button role.
    void decorativePiecesAreSkippedByAssistiveTechnology()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* mark = new TuckleMark;
        auto* tile = new DomainIcon(QStringLiteral("example.org"), std::nullopt, std::nullopt);
        auto* button = new SageButton(QStringLiteral("Save"));
        layout->addWidget(mark);
        layout->addWidget(tile);
        layout->addWidget(button);
        // Accessible interfaces are queried only after the window is shown and exposed.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (QWidget* decorative : {static_cast<QWidget*>(mark), static_cast<QWidget*>(tile)}) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(decorative);
            QVERIFY(accessible);
            QVERIFY(accessible->state().invisible);
            QCOMPARE(accessible->role(), QAccessible::NoRole);
            QCOMPARE(decorative->focusPolicy(), Qt::NoFocus);
        }
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
        QVERIFY(accessible && !accessible->state().invisible);
        QCOMPARE(accessible->role(), QAccessible::Button);
    }

    // A hue of -1 skips the exact hue check for that row. For "~~~~", 4 × 126 = 504, which wraps
    // to 144, and 144 / 360 = 0.4. An empty domain gives no letter and hue 0.
    void monogramHueAndLetter_data()
    {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<double>("hue");
        QTest::newRow("latin") << "github.com" << "G" << -1.0;
        QTest::newRow("sum past 360") << "~~~~" << "~" << (504 - 360) / 360.0; // 4 × 126
        QTest::newRow("digit") << "9to5.com" << "9" << -1.0;
        QTest::newRow("non-latin") << "ärzte.de" << "Ä" << -1.0;
        // A combining accent stays joined to its base letter, so the monogram is the upper-cased
        // letter followed by the mark.
        QTest::newRow("combining mark stays with its letter") << "e\u0301cole.fr" << "E\u0301" << -1.0;
        QTest::newRow("empty") << "" << "" << 0.0;
    }

    void monogramHueAndLetter()
    {
        QFETCH(QString, domain);
        QFETCH(QString, letter);
        QFETCH(double, hue);
        QCOMPARE(DomainIcon::monogram(domain), letter);
        if (hue >= 0)
            QCOMPARE(DomainIcon::hue(domain), hue);
        const double h = DomainIcon::hue(domain);
        // Every hue falls in [0, 1), including the empty domain's.
        QVERIFY(h >= 0 && h < 1);
        // Saturation and value are fixed for each appearance, so only the hue differs between
        // domains. Dark backgrounds use 0.18 and 0.24; light letters use 0.28 and 0.5.
        const auto dark = DomainIcon::monogramColors(domain, true);
        // A 0.001 tolerance absorbs float rounding in the HSV conversion.
        const auto close = [](float a, double b) { return qAbs(a - b) < 0.001; };
        QVERIFY(close(dark.background.hsvSaturationF(), 0.18));
        QVERIFY(close(dark.background.valueF(), 0.24));
        const auto light = DomainIcon::monogramColors(domain, false);
        QVERIFY(close(light.letter.hsvSaturationF(), 0.28));
        QVERIFY(close(light.letter.valueF(), 0.5));
    }

    void equalByteSumsShareAHue()
    {
        // "ab" and "ba" have equal byte sums; so do "a" + 360 and "a" modulo 360.
        QCOMPARE(DomainIcon::hue(QStringLiteral("ab.com")), DomainIcon::hue(QStringLiteral("ba.com")));
        // Different byte sums give different hues.
        QVERIFY(DomainIcon::hue(QStringLiteral("ab.com")) != DomainIcon::hue(QStringLiteral("ac.com")));
    }

    void tileLoadsThroughTheLoader()
    {
        QTemporaryDir cache;
        LoopbackHttpServer site;
        QVERIFY(site.listen(QHostAddress(QStringLiteral("127.0.0.2"))));
        site.route("/favicon.ico", LoopbackHttpServer::Response::text(pngBytes(Qt::red), "image/png"));
        site.route("/other.png", LoopbackHttpServer::Response::text("not an image", "image/png"));
        site.route("/", LoopbackHttpServer::Response::text("<html></html>", "text/html"));
        SiteIconLoader::Options options;
        options.directory = cache.path();
        SiteIconLoader loader(options);

        const QString page = site.url(QStringLiteral("/post")).toString();
        DomainIcon tile(QStringLiteral("127.0.0.2"), page, std::nullopt);
        tile.setLoader(&loader);
        // The request ID is the page address, a bar, then the icon address, which is empty here.
        QCOMPARE(tile.requestID(), page + QLatin1Char('|'));
        // The spy exists before show(), so a load that ends during show is still counted.
        QSignalSpy ended(&tile, &DomainIcon::loadEnded);
        tile.show();
        QVERIFY(!tile.hasImage()); // the monogram shows while the icon loads
        // The load goes through the real loader and server, so up to 30 s are allowed.
        QVERIFY(ended.wait(30000));
        QVERIFY(tile.hasImage());
        // The tile's image holds the served red icon.
        QCOMPARE(tile.image().pixelColor(5, 5), QColor(Qt::red));

        // A new icon address restarts from the monogram; data that is no image leaves it.
        tile.setLink(QStringLiteral("127.0.0.2"), page, QStringLiteral("/other.png"));
        // Changing the link drops the loaded image, and the monogram returns.
        QVERIFY(!tile.hasImage());
        QVERIFY(ended.wait(30000));
        // /other.png is fetched exactly once. Its data is not an image, so the loader goes on to
        // the favicon.
        QCOMPARE(site.requestsFor("/other.png").size(), 1);
        QVERIFY(tile.hasImage()); // the favicon, the next candidate
        tile.hide();
    }

    // Without a page address no load starts, even though an icon path is given. No loads are
    // pending and nothing is held in the loader's memory.
    void tileWithoutAddressNeverLoads()
    {
        QTemporaryDir cache;
        SiteIconLoader::Options options;
        options.directory = cache.path();
        SiteIconLoader loader(options);
        DomainIcon tile(QStringLiteral("example.org"), std::nullopt, QStringLiteral("/i.png"));
        tile.setLoader(&loader);
        // With no page address, the domain takes the page's place before the bar.
        QCOMPARE(tile.requestID(), QStringLiteral("example.org|/i.png"));
        QSignalSpy ended(&tile, &DomainIcon::loadEnded);
        tile.show();
        // A short wait gives any wrongly started load time to show up in the spy or the loader.
        QTest::qWait(50);
        QCOMPARE(ended.count(), 0);
        QCOMPARE(loader.pendingLoads() + loader.memoryEntryCount(), 0);
        QVERIFY(!tile.hasImage());
    }
};

QTEST_MAIN(ThemeTest)
#include "tst_Theme.moc"

// Renders every piece of the theme in both appearances to PNG files (build/gallery/, or the
// folder named by TUCKERY_GALLERY_DIR) so the look can be reviewed from files, and checks a
// few pixels of each rendering against the palette.
#include "icons/IconSet.h"
#include "icons/SiteIconLoader.h"
#include "theme/AppAppearance.h"
#include "theme/DomainIcon.h"
#include "theme/Palette.h"
#include "theme/Screenshot.h"
#include "theme/SheetHeading.h"
#include "theme/Theme.h"
#include "theme/ThemedLabel.h"
#include "theme/TuckleButton.h"
#include "theme/TuckleMark.h"
#include "theme/TuckleSurface.h"

#include "Gallery.h"

#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// A panel on the window background with a little room around its content.
QWidget* panel(QLayout* layout)
{
    // The panel takes ownership of the layout. The 20 px margins keep content off the edges
    // sampled by the checks.
    auto* w = new QWidget;
    layout->setContentsMargins(20, 20, 20, 20);
    w->setLayout(layout);
    return w;
}

// The nine palette colours as labelled swatches.
class Swatches : public QWidget {
public:
    // Nine swatches at an 84 px step, plus a 20 px margin: 9 × 84 + 20 = 776 wide.
    Swatches() { setFixedSize(9 * 84 + 20, 110); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The order sets the swatch positions. The sixth swatch, sage, is the one the palette
        // check samples.
        static const std::pair<PaletteColor, const char*> colors[] = {
            {PaletteColor::paper, "paper"},   {PaletteColor::sidebar, "sidebar"}, {PaletteColor::surface, "surface"},
            {PaletteColor::raised, "raised"}, {PaletteColor::ink, "ink"},         {PaletteColor::sage, "sage"},
            {PaletteColor::muted, "muted"},   {PaletteColor::line, "line"},       {PaletteColor::onAccent, "onAccent"},
        };
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setFont(Theme::font(11, QFont::Medium));
        int x = 10;
        for (const auto& [role, name] : colors) {
            // Colours are resolved for this widget, so the same widget paints in whichever
            // appearance it is rendered with.
            p.setPen(QPen(Palette::color(PaletteColor::line, this), 1));
            p.setBrush(Palette::color(role, this));
            // The half-pixel offsets centre the 1 px pen on pixel rows and columns. Each swatch is
            // 72 × 60, starting 10 px down.
            p.drawRoundedRect(QRectF(x + 0.5, 10.5, 72, 60), 8, 8);
            p.setPen(Palette::color(PaletteColor::ink, this));
            p.drawText(QRectF(x, 76, 72, 24), Qt::AlignCenter, QString::fromLatin1(name));
            // The 84 px step is the 72 px swatch width plus a 12 px gap.
            x += 84;
        }
    }
};

// Every icon of the set with its name, in ink.
class IconSheet : public QWidget {
public:
    IconSheet()
    {
        // The row count rounds up. For example, 10 names give (10 + 7) / 8 = 2 rows.
        const int rows = (int(IconSet::names().size()) + columns - 1) / columns;
        setFixedSize(columns * cell + 20, rows * 70 + 20);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(Theme::font(9));
        const QStringList names = IconSet::names();
        for (int i = 0; i < names.size(); ++i) {
            // Cells are 120 × 70, laid out left to right and wrapping every 8, inside a 10 px
            // margin.
            const QRectF box(10 + (i % columns) * cell, 10 + (i / columns) * 70, cell, 70);
            // Each icon is a 24 × 24 square, centred in its cell and 8 px below the cell's top.
            // The first icon spans x 58–82 and y 18–42, the region iconSet scans.
            IconSet::paint(p, QRectF(box.center().x() - 12, box.top() + 8, 24, 24), names[i],
                           Palette::color(PaletteColor::ink, this));
            p.setPen(Palette::color(PaletteColor::muted, this));
            // Names are drawn 40 px below the cell top, under the icon.
            p.drawText(box.adjusted(2, 40, -2, 0), Qt::AlignHCenter | Qt::AlignTop, names[i]);
        }
    }

private:
    static constexpr int columns = 8;
    static constexpr int cell = 120;
};

// Converts logical coordinates to physical pixels, truncating toward zero. At ratio 2, (10.6, 4)
// becomes (21, 8).
QColor pixel(const QImage& image, QPointF logical)
{
    const qreal s = image.devicePixelRatio();
    return image.pixelColor(int(logical.x() * s), int(logical.y() * s));
}

// Compares red, green and blue within a tolerance and ignores alpha.
bool near(const QColor& a, const QColor& b, int tolerance = 3)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

// Source-over blending onto an opaque colour, giving an opaque result. Sage at 0.35 over paper is
// 0.35 × sage + 0.65 × paper in each channel.
QColor over(const QColor& top, const QColor& bottom)
{
    const qreal a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + bottom.redF() * (1 - a), top.greenF() * a + bottom.greenF() * (1 - a),
                            top.blueF() * a + bottom.blueF() * (1 - a));
}

} // namespace

class ThemeGallery : public QObject {
    Q_OBJECT

private:
    // Folder the PNG files are written to, set once in initTestCase.
    QString m_dir;
    // Disk cache for the site icon loader. It lives as long as the test object, so the icon saved
    // by domainTiles stays in place.
    QTemporaryDir m_cache;

    QImage shoot(const QString& name, AppAppearance appearance, QWidget* widget)
    {
        const QImage image = Screenshot::render(widget, appearance);
        // The file is named after the piece and the appearance, for example "palette-cream.png".
        // everyPieceIsInTheGallery relies on this.
        const QString path = m_dir + QLatin1Char('/') + name + QLatin1Char('-') + appearance.rawValue() + QStringLiteral(".png");
        // QVERIFY2 returns with no value on failure, so it cannot sit directly in this
        // QImage-returning function. The lambda gives it a void scope.
        [&] { QVERIFY2(image.save(path, "PNG"), qPrintable(path)); }();
        return image;
    }

    // A fresh widget is built for each appearance, rendered, saved, then passed to check with its
    // image.
    void bothAppearances(const QString& name, const std::function<QWidget*()>& make,
                         const std::function<void(const QImage&, AppAppearance, QWidget*)>& check)
    {
        for (const AppAppearance appearance : AppAppearance::allCases()) {
            std::unique_ptr<QWidget> widget(make());
            const QImage image = shoot(name, appearance, widget.get());
            QVERIFY(!image.isNull());
            check(image, appearance, widget.get());
            // A failed QVERIFY inside check returns only from that lambda. The failure is read
            // here so the other appearance is not run.
            if (QTest::currentTestFailed())
                return;
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The application stays black, so the cream renderings show that Screenshot applies the
        // requested appearance.
        Theme::setApplicationAppearance(AppAppearance::black);
        m_dir = galleryDir();
        QVERIFY(QDir().mkpath(m_dir));
        QVERIFY(m_cache.isValid());
    }

    void palette()
    {
        bothAppearances(QStringLiteral("palette"), [] { return new Swatches; },
                        [](const QImage& image, AppAppearance a, QWidget*) {
                            // The sixth swatch is sage.
                            QVERIFY(near(pixel(image, {10 + 5 * 84 + 36, 40}), Palette::color(PaletteColor::sage, a)));
                        });
    }

    void surfaces()
    {
        bothAppearances(
            QStringLiteral("surfaces"),
            [] {
                auto* row = new QHBoxLayout;
                row->setSpacing(16);
                for (const bool elevated : {false, true}) {
                    auto* card = new TuckleSurface(14, elevated);
                    // Object names let the check find each card again.
                    card->setObjectName(elevated ? QStringLiteral("raised") : QStringLiteral("flat"));
                    auto* inner = new QVBoxLayout(card);
                    inner->setContentsMargins(20, 20, 20, 20);
                    inner->setSpacing(7);
                    inner->addWidget(fieldLabel(elevated ? QStringLiteral("ELEVATED") : QStringLiteral("SURFACE")));
                    auto* body = new ThemedLabel(QStringLiteral("A card on the window background."));
                    body->setFont(Theme::font(12));
                    inner->addWidget(body);
                    // At a fixed 240 × 100, the probe at (200, 80) lands in the card's lower
                    // right, away from its text.
                    card->setFixedSize(240, 100);
                    row->addWidget(card);
                }
                return panel(row);
            },
            [](const QImage& image, AppAppearance a, QWidget* w) {
                auto* flat = w->findChild<TuckleSurface*>(QStringLiteral("flat"));
                auto* raised = w->findChild<TuckleSurface*>(QStringLiteral("raised"));
                const QPointF inside(flat->x() + 200, flat->y() + 80);
                QVERIFY(near(pixel(image, inside), Palette::color(PaletteColor::surface, a)));
                QVERIFY(near(pixel(image, QPointF(raised->x() + 200, raised->y() + 80)),
                             Palette::color(PaletteColor::raised, a)));
                // The border: line at 70 % over the surface fill, on the top edge.
                const QColor border = pixel(image, QPointF(flat->x() + 120, flat->y() + 0.5));
                // The tolerance is widened to 12 because the border row at y 0.5 is antialiased.
                QVERIFY2(near(border, over(Palette::color(PaletteColor::line, a, 0.7), Palette::color(PaletteColor::surface, a)), 12),
                         qPrintable(border.name()));
            });
    }

    void buttons()
    {
        bothAppearances(
            QStringLiteral("buttons"),
            [] {
                auto* grid = new QGridLayout;
                grid->setHorizontalSpacing(14);
                grid->setVerticalSpacing(12);
                const QStringList states = {QStringLiteral("normal"), QStringLiteral("pressed"), QStringLiteral("disabled")};
                for (int column = 0; column < states.size(); ++column) {
                    auto* caption = fieldLabel(states[column].toUpper());
                    grid->addWidget(caption, 0, column);
                    auto* sage = new SageButton(QStringLiteral("Save Link"));
                    auto* quiet = new QuietButton(QStringLiteral("Cancel"));
                    auto* icon = new TuckleIconButton(QStringLiteral("arrow.up.right"), QStringLiteral("Open link"));
                    for (TuckleButton* b : {static_cast<TuckleButton*>(sage), static_cast<TuckleButton*>(quiet),
                                            static_cast<TuckleButton*>(icon)}) {
                        // Names combine the state and the style's number, for example "pressed-0".
                        // As the checks read them, 0 is sage, 1 is quiet and 2 is the icon button.
                        b->setObjectName(states[column] + QLatin1Char('-') + QString::number(int(b->style())));
                        // Column 1 is held down and column 2 is disabled. Column 0 stays at rest.
                        b->setDown(column == 1);
                        b->setEnabled(column != 2);
                    }
                    grid->addWidget(sage, 1, column, Qt::AlignLeft);
                    grid->addWidget(quiet, 2, column, Qt::AlignLeft);
                    grid->addWidget(icon, 3, column, Qt::AlignLeft);
                }
                // The doubled ampersand makes the label show a single "&".
                auto* pressedDisabled = new SageButton(QStringLiteral("Pressed && disabled"));
                pressedDisabled->setObjectName(QStringLiteral("pressedDisabled"));
                pressedDisabled->setDown(true);
                pressedDisabled->setEnabled(false);
                grid->addWidget(pressedDisabled, 4, 0, 1, 3, Qt::AlignLeft);
                return panel(grid);
            },
            [](const QImage& image, AppAppearance a, QWidget* w) {
                const auto fillAt = [&](const QString& name) {
                    auto* b = w->findChild<TuckleButton*>(name);
                    // Samples 3 px in from the left edge at mid-height, mapped into the panel's
                    // coordinates.
                    return pixel(image, QPointF(b->mapTo(w, QPoint(3, b->height() / 2))));
                };
                const QColor paper = Palette::color(PaletteColor::paper, a);
                QVERIFY(near(fillAt(QStringLiteral("normal-0")), Palette::color(PaletteColor::sage, a)));
                // The faded sage fill is composited over the panel's paper background, so the
                // expectation is blended the same way.
                QVERIFY(near(fillAt(QStringLiteral("pressed-0")), over(Palette::color(PaletteColor::sage, a, 0.75), paper)));
                QVERIFY(near(fillAt(QStringLiteral("disabled-0")), over(Palette::color(PaletteColor::sage, a, 0.35), paper)));
                QVERIFY(near(fillAt(QStringLiteral("pressedDisabled")), over(Palette::color(PaletteColor::sage, a, 0.35), paper)));
                QVERIFY(near(fillAt(QStringLiteral("normal-1")), Palette::color(PaletteColor::surface, a)));
                // Pressed quiet and pressed icon buttons both switch to the raised fill.
                QVERIFY(near(fillAt(QStringLiteral("pressed-1")), Palette::color(PaletteColor::raised, a)));
                QVERIFY(near(fillAt(QStringLiteral("pressed-2")), Palette::color(PaletteColor::raised, a)));
                // The icon button keeps its fixed 36 × 36 size inside the grid.
                QCOMPARE(w->findChild<TuckleButton*>(QStringLiteral("normal-2"))->size(), QSize(36, 36));
            });
    }

    void brandMark()
    {
        bothAppearances(
            QStringLiteral("brand-mark"),
            [] {
                auto* row = new QHBoxLayout;
                row->setSpacing(24);
                // A square at 32, one at 64, and a stretched 96 × 48 frame.
                for (const QSize size : {QSize(32, 32), QSize(64, 64), QSize(96, 48)}) {
                    auto* mark = new TuckleMark;
                    mark->setFixedSize(size);
                    row->addWidget(mark);
                }
                return panel(row);
            },
            [](const QImage& image, AppAppearance a, QWidget* w) {
                // Grid point (16, 17) doubles to (32, 34) on the 64 px mark. (32, 26) falls
                // between the chevrons. The apex tolerance is 8 because of antialiasing.
                auto* mark = w->findChildren<TuckleMark*>().at(1); // 64 × 64: grid × 2
                // The middle of the widest chevron's apex, (16, 17) on the grid.
                QVERIFY(near(pixel(image, QPointF(mark->mapTo(w, QPoint(32, 34)))), Palette::color(PaletteColor::sage, a), 8));
                // Between the chevrons stays background.
                QVERIFY(near(pixel(image, QPointF(mark->mapTo(w, QPoint(32, 26)))), Palette::color(PaletteColor::paper, a)));
            });
    }

    void headings()
    {
        bothAppearances(
            QStringLiteral("sheet-heading"),
            [] {
                auto* column = new QVBoxLayout;
                column->setSpacing(24);
                column->addWidget(sheetHeading(QStringLiteral("Add a link"),
                                               QStringLiteral("Paste a web address, then give it a note and tags.")));
                column->addWidget(sheetHeading(QStringLiteral("Empty subtitle"), QString()));
                auto* field = new QVBoxLayout;
                field->setSpacing(8);
                field->addWidget(fieldLabel(QStringLiteral("WEB ADDRESS")));
                auto* edit = new QLineEdit;
                edit->setPlaceholderText(QStringLiteral("https://…"));
                field->addWidget(edit);
                column->addLayout(field);
                auto* w = panel(column);
                w->setFixedWidth(420);
                return w;
            },
            [](const QImage&, AppAppearance a, QWidget* w) {
                // Both headings create a subtitle. The second is empty but must still take up
                // height.
                const auto labels = w->findChildren<ThemedLabel*>(QStringLiteral("sheetHeadingSubtitle"));
                QCOMPARE(labels.size(), 2);
                QCOMPARE(labels[0]->palette().color(QPalette::WindowText), Palette::color(PaletteColor::muted, a));
                QVERIFY(labels[1]->height() > 0);
            });
    }

    void domainTiles()
    {
        // One site's icon waits in the disk cache; the others show their monograms.
        QImage icon(64, 64, QImage::Format_ARGB32);
        icon.fill(QColor(0x2f, 0x6f, 0xd8));
        QPainter p(&icon);
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(16, 16, 32, 32));
        p.end();
        const QString page = QStringLiteral("https://icons.example/article");
        // The icon is stored under the loader's key for this page, so the tile finds it in the
        // disk cache. keyFor returns an optional, which is dereferenced here.
        const QString key = *SiteIconLoader::keyFor(page, std::nullopt);
        QVERIFY(icon.save(m_cache.filePath(key + QStringLiteral(".png")), "PNG"));
        SiteIconLoader::Options options;
        options.directory = m_cache.path();
        SiteIconLoader loader(options);

        bothAppearances(
            QStringLiteral("domain-icon"),
            [&] {
                auto* row = new QHBoxLayout;
                row->setSpacing(12);
                for (const QString& domain : {QStringLiteral("github.com"), QStringLiteral("nytimes.com"), QStringLiteral("ärzte.de"),
                                              QStringLiteral("1password.com"), QString()}) {
                    auto* tile = new DomainIcon(domain, std::nullopt, std::nullopt);
                    row->addWidget(tile);
                }
                auto* loaded = new DomainIcon(QStringLiteral("icons.example"), page, std::nullopt);
                loaded->setObjectName(QStringLiteral("loaded"));
                // Only this tile gets a loader. The others keep their monograms.
                loaded->setLoader(&loader);
                row->addWidget(loaded);
                return panel(row);
            },
            [&](const QImage&, AppAppearance a, QWidget* w) {
                auto* loaded = w->findChild<DomainIcon*>(QStringLiteral("loaded"));
                // Polls until the cached icon has been applied, up to QTRY_VERIFY's default
                // timeout.
                QTRY_VERIFY(loaded->hasImage());
                // The first rendering may still show the monogram, so the tile row is rendered
                // again and the same file is overwritten.
                const QImage image = shoot(QStringLiteral("domain-icon"), a, w);
                // 4 px into the tile the colour is raised. At 10 px it is the icon's blue, within
                // 10.
                QVERIFY(near(pixel(image, QPointF(loaded->mapTo(w, QPoint(4, 21)))), Palette::color(PaletteColor::raised, a)));
                QVERIFY(near(pixel(image, QPointF(loaded->mapTo(w, QPoint(10, 21)))), QColor(0x2f, 0x6f, 0xd8), 10));
                // The first tile, github.com, shows its monogram background for the current
                // appearance's darkness.
                auto* first = w->findChildren<DomainIcon*>().first();
                QVERIFY(near(pixel(image, QPointF(first->mapTo(w, QPoint(4, 21)))),
                             DomainIcon::monogramColors(first->domain(), a.isDark()).background));
            });
    }

    void iconSet()
    {
        bothAppearances(QStringLiteral("icons"), [] { return new IconSheet; },
                        [](const QImage& image, AppAppearance a, QWidget*) {
                            // The first icon's drawing lies within its 24 px square.
                            bool inked = false;
                            // Scans the first icon's 24 × 24 square, stopping at the first
                            // ink-coloured pixel. A tolerance of 20 allows for antialiased
                            // strokes.
                            for (int y = 18; y < 42 && !inked; ++y)
                                for (int x = 58; x < 82 && !inked; ++x)
                                    inked = near(pixel(image, QPointF(x, y)), Palette::color(PaletteColor::ink, a), 20);
                            QVERIFY(inked);
                        });
    }

    void sampleSheet()
    {
        // The pieces together, as a sheet would use them.
        bothAppearances(
            QStringLiteral("sample-sheet"),
            [] {
                auto* column = new QVBoxLayout;
                column->setSpacing(18);
                auto* top = new QHBoxLayout;
                auto* mark = new TuckleMark;
                mark->setFixedSize(28, 28);
                top->addWidget(mark);
                top->addStretch();
                top->addWidget(new TuckleIconButton(QStringLiteral("xmark"), QStringLiteral("Close")));
                column->addLayout(top);
                column->addWidget(sheetHeading(QStringLiteral("Link details"), QStringLiteral("Edit the title, note and tags.")));
                auto* card = new TuckleSurface(14, false);
                auto* cardLayout = new QHBoxLayout(card);
                cardLayout->setContentsMargins(16, 16, 16, 16);
                cardLayout->setSpacing(12);
                cardLayout->addWidget(new DomainIcon(QStringLiteral("example.org"), std::nullopt, std::nullopt));
                auto* text = new QVBoxLayout;
                auto* title = new ThemedLabel(QStringLiteral("The details that make an app feel at home"));
                title->setFont(Theme::font(13, QFont::DemiBold));
                auto* domain = new ThemedLabel(QStringLiteral("example.org"));
                domain->setFont(Theme::font(11));
                domain->setColorRole(PaletteColor::muted);
                text->addWidget(title);
                text->addWidget(domain);
                cardLayout->addLayout(text, 1);
                column->addWidget(card);
                auto* buttons = new QHBoxLayout;
                buttons->addStretch();
                buttons->addWidget(new QuietButton(QStringLiteral("Cancel")));
                buttons->addWidget(new SageButton(QStringLiteral("Save")));
                column->addLayout(buttons);
                auto* w = panel(column);
                w->setFixedWidth(460);
                return w;
            },
            [](const QImage& image, AppAppearance a, QWidget*) {
                // The top-left corner, inside the panel margin, is the paper colour.
                QVERIFY(near(pixel(image, QPointF(2, 2)), Palette::color(PaletteColor::paper, a)));
            });
    }

    void everyPieceIsInTheGallery()
    {
        // Test functions run in declaration order, so this runs after every rendering. It expects
        // 8 pieces × 2 appearances = 16 files.
        const QStringList files = QDir(m_dir).entryList({QStringLiteral("*.png")});
        for (const QString& piece : {QStringLiteral("palette"), QStringLiteral("surfaces"), QStringLiteral("buttons"),
                                     QStringLiteral("brand-mark"), QStringLiteral("sheet-heading"), QStringLiteral("domain-icon"),
                                     QStringLiteral("icons"), QStringLiteral("sample-sheet")})
            for (const QString& appearance : {QStringLiteral("cream"), QStringLiteral("black")})
                QVERIFY2(files.contains(piece + QLatin1Char('-') + appearance + QStringLiteral(".png")), qPrintable(piece));
    }
};

QTEST_MAIN(ThemeGallery)
#include "tst_ThemeGallery.moc"

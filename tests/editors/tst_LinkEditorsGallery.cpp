// Renders the link editors (tag editor, note field, add-link and link-detail sheets, capture
// editor) on a real model with realistic data, in both appearances, to the gallery folder.
#include "editors/AddLinkView.h"
#include "editors/LinkDetailView.h"
#include "editors/NoteEditor.h"
#include "editors/QuickCaptureView.h"
#include "editors/TagEditor.h"

#include "icons/SiteIconLoader.h"
#include "theme/DomainIcon.h"
#include "theme/Palette.h"
#include "theme/Screenshot.h"
#include "theme/Theme.h"

#include "Gallery.h"
#include "ModelFixture.h"

#include <QLineEdit>
#include <QPainter>
#include <QStandardPaths>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Reads the pixel at a logical point by scaling with the image's device pixel ratio, so (3,3) at
// ratio 2 reads (6,6).
QColor pixel(const QImage& image, QPoint logical)
{
    const qreal s = image.devicePixelRatio();
    return image.pixelColor(int(logical.x() * s), int(logical.y() * s));
}

// Compares the red, green and blue channels within the tolerance and ignores alpha; with the
// default of 3, a channel of 250 matches 247 through 253.
bool near(const QColor& a, const QColor& b, int tolerance = 3)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

// Six links whose tags overlap, including Design and design, give the model's tag list something
// to offer the editors; two of them carry notes.
Library sampleLibrary()
{
    Library library;
    QList<SavedLink> links;
    const auto add = [&](const QString& url, const QString& title, const QStringList& tags, const QString& note = {}) {
        // Each added link's value is 86400 lower than the one before, so the first link added has
        // the largest value.
        SavedLink link = ModelFixture::link(url, title, tags, 790000000.0 - links.size() * 86400);
        link.note = note;
        links.append(link);
    };
    add(QStringLiteral("https://www.smashingmagazine.com/2024/05/typography-on-the-web/"),
        QStringLiteral("A practical guide to typography on the web"), {QStringLiteral("typography"), QStringLiteral("design")},
        QStringLiteral("The section on line length is the best I have read."));
    add(QStringLiteral("https://github.com/rust-lang/rust/issues/12345"), QStringLiteral("Tracking issue for const generics"),
        {QStringLiteral("rust"), QStringLiteral("reading")});
    add(QStringLiteral("https://cooking.nytimes.com/recipes/1017937-classic-lasagna"), QStringLiteral("Classic Lasagna"),
        {QStringLiteral("recipes"), QStringLiteral("weekend")});
    add(QStringLiteral("https://www.figma.com/community/file/design-systems"), QStringLiteral("Design systems starter kit"),
        {QStringLiteral("Design"), QStringLiteral("tools"), QStringLiteral("inspiration")});
    add(QStringLiteral("https://arxiv.org/abs/1706.03762"), QStringLiteral("Attention Is All You Need"),
        {QStringLiteral("research"), QStringLiteral("ml"), QStringLiteral("reading")});
    add(QStringLiteral("https://developer.mozilla.org/en-US/docs/Web/CSS/grid"), QStringLiteral("CSS Grid Layout - MDN"),
        {QStringLiteral("css"), QStringLiteral("reference"), QStringLiteral("design")});
    library.insert(links);
    return library;
}

} // namespace

class LinkEditorsGallery : public QObject {
    Q_OBJECT

private:
    // Folder for the PNGs, from galleryDir; everyViewIsInTheGallery lists it at the end.
    QString m_dir;
    // Cache folder for the site-icon loader, removed with this object.
    QTemporaryDir m_cache;
    std::unique_ptr<ModelFixture> m_fixture;
    // Owned by m_fixture; set back to null before the fixture is reset.
    AppModel* m_model = nullptr;

    QImage shoot(const QString& name, AppAppearance appearance, QWidget* widget)
    {
        // Files are named name-appearance.png, such as tag-editor-black.png, which is the form
        // everyViewIsInTheGallery looks for.
        const QString path = m_dir + QLatin1Char('/') + name + QLatin1Char('-') + appearance.rawValue() + QStringLiteral(".png");
        const QImage image = Screenshot::render(widget, appearance);
        // QVERIFY returns from the function it is in, so it sits in a lambda, and shoot still
        // returns the image when saving fails.
        [&] { QVERIFY2(image.save(path, "PNG"), qPrintable(path)); }();
        return image;
    }

    // Builds the view afresh for each appearance, lets `prepare` bring it into the state to
    // show, renders it, and checks the background is the theme's paper.
    void bothAppearances(const QString& name, const std::function<QWidget*()>& make,
                         const std::function<void(QWidget*)>& prepare = {})
    {
        for (const AppAppearance appearance : AppAppearance::allCases()) {
            // The appearance is written to settings as well as set on the widget, so both agree
            // for this render.
            m_fixture->defaults->setString(AppAppearance::settingKey, appearance.rawValue());
            // make runs inside the loop, so each appearance gets a new widget built with that
            // setting already in place.
            std::unique_ptr<QWidget> widget(make());
            Theme::setAppearance(widget.get(), appearance);
            // Shown off screen, so layout and polish happen without a visible window.
            widget->setAttribute(Qt::WA_DontShowOnScreen);
            widget->show();
            if (prepare)
                prepare(widget.get());
            // Runs pending events, such as layout and focus changes, before rendering.
            QCoreApplication::processEvents();
            const QImage image = shoot(name, appearance, widget.get());
            QVERIFY(!image.isNull());
            // (3,3) lies in the corner, where the background must match the palette's paper colour
            // within the default tolerance.
            QVERIFY2(near(pixel(image, QPoint(3, 3)), Palette::color(PaletteColor::paper, appearance)), qPrintable(name));
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Test mode points the standard paths away from the user's real locations.
        QStandardPaths::setTestModeEnabled(true);
        // The application-wide appearance is set once here; each render then sets its own
        // appearance on the widget.
        Theme::setApplicationAppearance(AppAppearance::black);
        m_dir = galleryDir();
        QVERIFY(QDir().mkpath(m_dir));
        QVERIFY(m_cache.isValid());
        m_fixture = std::make_unique<ModelFixture>();
        m_fixture->saveLibrary(sampleLibrary());
        // start returns the model that the fixture owns, loaded from the sample library saved just
        // before.
        m_model = &m_fixture->start();
    }

    void cleanupTestCase()
    {
        m_model = nullptr;
        m_fixture.reset();
    }

    void tagEditor()
    {
        bothAppearances(
            QStringLiteral("tag-editor"),
            [this] {
                auto* panel = new QWidget;
                // A fixed panel 460 pixels wide with 24-pixel margins gives every editor shot the
                // same width.
                panel->setFixedWidth(460);
                auto* layout = new QVBoxLayout(panel);
                layout->setContentsMargins(24, 24, 24, 24);
                auto* editor = new TagEditor;
                editor->setSuggestions(m_model->allTags());
                editor->setTags({QStringLiteral("design"), QStringLiteral("typography"), QStringLiteral("reading list"),
                                 QStringLiteral("inspiration")});
                layout->addWidget(editor);
                return panel;
            },
            [](QWidget* panel) {
                auto* editor = panel->findChild<TagEditor*>();
                // Focus and the partial input re show the editor while text is being typed against
                // the model's tags.
                editor->inputField()->setFocus();
                editor->setInput(QStringLiteral("re"));
            });
    }

    void noteEditor()
    {
        bothAppearances(QStringLiteral("note-editor"), [] {
            auto* panel = new QWidget;
            panel->setFixedWidth(460);
            auto* layout = new QVBoxLayout(panel);
            layout->setContentsMargins(24, 24, 24, 24);
            layout->setSpacing(16);
            // Both editors get the same argument, so the empty and filled states are shown side by
            // side.
            layout->addWidget(new NoteEditor(90));
            auto* filled = new NoteEditor(90);
            filled->setText(QStringLiteral("Compare with the grid chapter before the redesign.\nAsk Sam about the baseline numbers."));
            layout->addWidget(filled);
            return panel;
        });
    }

    void addLinkSheet()
    {
        bothAppearances(QStringLiteral("add-link"), [this] { return new AddLinkView(*m_model); });
    }

    void addLinkSheetFilledWithAnError()
    {
        bothAppearances(
            QStringLiteral("add-link-error"), [this] { return new AddLinkView(*m_model); },
            [this](QWidget* sheet) {
                sheet->findChild<QLineEdit*>(QStringLiteral("urlLineEdit"))->setText(QStringLiteral("https://alistapart.com/article/responsive-web-design/"));
                sheet->findChild<QLineEdit*>(QStringLiteral("titleLineEdit"))->setText(QStringLiteral("Responsive Web Design"));
                sheet->findChild<NoteEditor*>()->setText(QStringLiteral("The article that started it all."));
                auto* tags = sheet->findChild<TagEditor*>();
                tags->setTags({QStringLiteral("design"), QStringLiteral("css")});
                tags->inputField()->setFocus();
                // The error is set after the fields are filled, so the sheet renders with it
                // showing.
                m_model->setError(QStringLiteral("Couldn’t write to your library. The disk is full."));
            });
        // Cleared after both renders, so later views do not show the error.
        m_model->setError(std::nullopt);
    }

    void linkDetailSheet()
    {
        // A 64x64 filled square with a white diagonal line is saved under this link's loader key,
        // so the detail sheet finds it in the cache directory.
        QImage icon(64, 64, QImage::Format_ARGB32);
        icon.fill(QColor(0xe8, 0x4d, 0x3d));
        QPainter p(&icon);
        p.setPen(QPen(Qt::white, 6));
        p.drawLine(18, 46, 46, 18);
        p.end();
        const SavedLink link = m_model->library().links().first();
        // keyFor returns an optional, and it is dereferenced here on the assumption that the first
        // sample link yields a key.
        const QString key = *SiteIconLoader::keyFor(link.url, link.iconURL);
        QVERIFY(icon.save(m_cache.filePath(key + QStringLiteral(".png")), "PNG"));
        SiteIconLoader::Options options;
        options.directory = m_cache.path();
        // The loader is a local passed by pointer to each sheet; it lasts long enough because
        // bothAppearances destroys both widgets before returning.
        SiteIconLoader loader(options);

        bothAppearances(
            QStringLiteral("link-detail"),
            [&] {
                auto* sheet = new LinkDetailView(*m_model, link);
                sheet->findChild<DomainIcon*>()->setLoader(&loader);
                return sheet;
            },
            [](QWidget* sheet) { QTRY_VERIFY(sheet->findChild<DomainIcon*>()->hasImage()); });
    }

    void linkDetailSheetOfAnArchivedLinkWithALongAddress()
    {
        // A copy of the fifth link, changed only locally; the model's library is left as it is.
        SavedLink link = m_model->library().links().at(4);
        // The long query string shows the sheet with an address far wider than the sheet.
        link.url = QStringLiteral("https://arxiv.org/abs/1706.03762?utm_source=newsletter&utm_medium=email&utm_campaign="
                                  "weekly-reading-list-2024-05-17&utm_content=attention-is-all-you-need&ref=homepage-feature-card");
        link.isArchived = true;
        link.browser = QStringLiteral("Manual");
        link.note.clear();
        bothAppearances(QStringLiteral("link-detail-archived"), [&] { return new LinkDetailView(*m_model, link); });
    }

    void quickCapture()
    {
        SavedLink captured = ModelFixture::link(QStringLiteral("https://www.theverge.com/2024/5/17/design-of-everyday-software"),
                                                QStringLiteral("The design of everyday software"), {QStringLiteral("design")});
        // A draft with the note action, so the capture editor shows its note field filled in.
        const CaptureDraft draft{captured, CaptureAction::note, std::nullopt};
        bothAppearances(
            QStringLiteral("quick-capture"), [&] { return new QuickCaptureView(*m_model, draft); },
            [](QWidget* view) {
                auto* note = view->findChild<QTextEdit*>(QStringLiteral("noteTextEdit"));
                note->setPlainText(QStringLiteral("Good framing for the onboarding review on Thursday."));
                view->findChild<TagEditor*>()->setInput(QStringLiteral("on"));
            });
    }

    void everyViewIsInTheGallery()
    {
        // Every view must have a cream and a black file, so a dropped test or a renamed file fails
        // here; this runs last because QtTest runs slots in the order they are declared.
        const QStringList files = QDir(m_dir).entryList({QStringLiteral("*.png")});
        for (const QString& view : {QStringLiteral("tag-editor"), QStringLiteral("note-editor"), QStringLiteral("add-link"),
                                   QStringLiteral("add-link-error"), QStringLiteral("link-detail"),
                                   QStringLiteral("link-detail-archived"), QStringLiteral("quick-capture")})
            for (const QString& appearance : {QStringLiteral("cream"), QStringLiteral("black")})
                QVERIFY2(files.contains(view + QLatin1Char('-') + appearance + QStringLiteral(".png")), qPrintable(view));
    }
};

QTEST_MAIN(LinkEditorsGallery)
#include "tst_LinkEditorsGallery.moc"

// Renders the shell's own views in both appearances to the gallery: the toast for each kind of
// notice, and the floating panels as the running shell opens them over the sample desktop.
#include "ModelFixture.h"

#include "shell/AppDelegate.h"
#include "shell/CaptureNoticeView.h"
#include "shell/FloatingPanel.h"

#include "theme/AppAppearance.h"
#include "theme/Palette.h"
#include "theme/Screenshot.h"
#include "theme/Theme.h"

#include "Gallery.h"

#include <QDir>
#include <QImage>
#include <QtTest>

namespace {

// Pairs the file-name stem of a gallery image with the notice drawn in it.
struct Kind {
    const char* name;
    CaptureNotice notice;
};

// One notice for each button layout: a plain notice, an error, an automation request with its
// settings button, and a clipboard offer carrying a URL.
QList<Kind> kinds()
{
    return {
        {"toast-saved", CaptureNotice(QStringLiteral("Tab saved"), QStringLiteral("Ready in your library whenever you need it."),
                                      false, false, std::nullopt)},
        {"toast-error",
         CaptureNotice(QStringLiteral("Couldn’t save this tab"),
                       QStringLiteral("Tuckery couldn’t read the current tab of Safari. Reload the page and try "
                                      "again; if it keeps failing, restart the browser."),
                       true, false, std::nullopt)},
        {"toast-automation",
         CaptureNotice(QStringLiteral("Allow Tuckery to control Safari"),
                       QStringLiteral("Turn on Safari for Tuckery in Privacy & Security → Automation, then save again."),
                       true, true, std::nullopt)},
        {"toast-clipboard", CaptureNotice(QStringLiteral("Save copied link?"),
                                          QStringLiteral("crumbandcrust.example.com/recipes/rye-sourdough"), false,
                                          false, QStringLiteral("https://crumbandcrust.example.com/recipes/rye-sourdough"))},
    };
}

// The sample desktop of the run command: Safari in front with two windows of tabs, and Chrome.
QJsonObject sampleDesktop()
{
    // The path is built at compile time from the source directory, so the checked-in sample is
    // read whatever the build directory.
    QFile file(QStringLiteral(TUCKERY_SOURCE_DIR "/tools/script-host/desktops/demo.json"));
    // An unreadable file gives an empty object, which panels rejects with its isEmpty check.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

class tst_ShellGallery : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One row for each notice kind and appearance; a row carries only the index, and toasts looks
    // the notice up again through kinds().
    void toasts_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("appearance");
        const QList<Kind> all = kinds();
        for (int i = 0; i < all.size(); ++i) {
            for (const AppAppearance appearance : AppAppearance::allCases())
                QTest::addRow("%s %s", all[i].name, qPrintable(appearance.rawValue())) << i << appearance.rawValue();
        }
    }

    void toasts()
    {
        QFETCH(int, index);
        QFETCH(QString, appearance);
        const Kind kind = kinds().at(index);
        const AppAppearance look = *AppAppearance::fromRawValue(appearance);
        // The view is built on its own with no actions and sized to its fittingSize, with no panel
        // or shell around it.
        CaptureNoticeView view(kind.notice, {});
        view.resize(view.fittingSize());
        const QString path =
            QDir(galleryDir()).filePath(QStringLiteral("%1-%2.png").arg(QLatin1String(kind.name), appearance));
        QVERIFY(QDir().mkpath(galleryDir()));
        // The saved image is expected at twice the view's size: 740 pixels wide and twice the
        // fitted height.
        QVERIFY(Screenshot::save(&view, look, path));
        const QImage image(path);
        QCOMPARE(image.width(), 370 * 2);
        QCOMPARE(image.height(), view.fittingSize().height() * 2);
        // The card's middle is paper of the appearance drawn.
        const QColor middle = image.pixelColor(image.width() / 2, image.height() - 6);
        const QColor paper = Palette::color(PaletteColor::paper, look);
        QVERIFY2(qAbs(middle.red() - paper.red()) < 12 && qAbs(middle.green() - paper.green()) < 12,
                 qPrintable(middle.name()));
    }

    void panels_data()
    {
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("appearance");
        for (const char* panel : {"capture-editor", "tab-search", "tab-selection"}) {
            for (const AppAppearance appearance : AppAppearance::allCases())
                QTest::addRow("%s %s", panel, qPrintable(appearance.rawValue())) << QString::fromLatin1(panel)
                                                                                 << appearance.rawValue();
        }
    }

    // Launches a full delegate over the sample desktop, with the appearance stored in defaults
    // before launch, then opens one panel through the model or delegate as the running shell does.
    void panels()
    {
        QFETCH(QString, panel);
        QFETCH(QString, appearance);
        const AppAppearance look = *AppAppearance::fromRawValue(appearance);
        ModelFixture fixture;
        const QJsonObject desktop = sampleDesktop();
        QVERIFY(!desktop.isEmpty());
        fixture.writeDesktop(desktop);
        fixture.defaults->setString(AppAppearance::settingKey, appearance);
        fixture.defaults->setBool(QStringLiteral("hasCompletedOnboarding"), true);
        ShellEnvironment environment;
        environment.model = fixture.environment();
        AppDelegate delegate(std::move(environment));
        delegate.applicationDidFinishLaunching();
        AppModel& model = *delegate.model();

        QWidget* shown = nullptr;
        if (panel == QLatin1String("capture-editor")) {
            // Capturing a note opens the editor later, so the test polls for it for up to 20
            // seconds.
            model.capture(CaptureAction::note);
            QTRY_VERIFY_WITH_TIMEOUT(delegate.captureEditor(), 20000);
            shown = delegate.captureEditor();
        } else if (panel == QLatin1String("tab-search")) {
            delegate.openTabSearch();
            // Waits until more than ten of the sample desktop's tabs have reached the search, so
            // the image shows a filled list.
            QTRY_VERIFY_WITH_TIMEOUT(model.tabSearch().tabs().size() > 10, 20000);
            shown = delegate.tabSearchPanel();
        } else {
            model.capture(CaptureAction::selected);
            QTRY_VERIFY_WITH_TIMEOUT(delegate.tabSelectionPanel(), 20000);
            shown = delegate.tabSelectionPanel();
        }
        // Lets pending layout and paint events run before the snapshot is taken.
        QCoreApplication::processEvents();
        const QString path = QDir(galleryDir()).filePath(QStringLiteral("panel-%1-%2.png").arg(panel, appearance));
        QVERIFY(Screenshot::save(shown, look, path));
        const QImage image(path);
        // The panel is its content's size, and the content is drawn in the appearance asked for.
        QCOMPARE(image.size(), shown->size() * 2);
        // The cast relies on each of the three panels being a FloatingPanel.
        QCOMPARE(shown->size(), static_cast<FloatingPanel*>(shown)->content()->size());
        const QColor middle = image.pixelColor(image.width() / 2, 40);
        // Samples 40 px down at the centre: a dark appearance must be drawn below half lightness,
        // a light one at or above it.
        QCOMPARE(middle.lightness() < 128, look.isDark());
    }
};

QTEST_MAIN(tst_ShellGallery)
#include "tst_ShellGallery.moc"

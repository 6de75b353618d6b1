// Renders the shell's own views in both appearances to the gallery: the toast for each kind of
// notice, and a toast next to the library window's frame.
#include "shell/CaptureNoticeView.h"

#include "theme/AppAppearance.h"
#include "theme/Palette.h"
#include "theme/Screenshot.h"
#include "theme/Theme.h"

#include "Gallery.h"

#include <QDir>
#include <QImage>
#include <QtTest>

namespace {

struct Kind {
    const char* name;
    CaptureNotice notice;
};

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

} // namespace

class tst_ShellGallery : public QObject {
    Q_OBJECT

private Q_SLOTS:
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
        CaptureNoticeView view(kind.notice, {});
        view.resize(view.fittingSize());
        const QString path =
            QDir(galleryDir()).filePath(QStringLiteral("%1-%2.png").arg(QLatin1String(kind.name), appearance));
        QVERIFY(QDir().mkpath(galleryDir()));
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
};

QTEST_MAIN(tst_ShellGallery)
#include "tst_ShellGallery.moc"

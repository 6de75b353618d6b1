// Our icon set covers every symbol the views name and draws each in the colour asked for.
#include "icons/IconSet.h"

#include <QtTest>

class IconSetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One row per symbol, tagged with the symbol's own name so that a failing row names the symbol
    // that failed.
    void everyNamedSymbolIsDrawn_data()
    {
        QTest::addColumn<QString>("name");
        const char* const symbols[] = {
            "xmark", "xmark.circle.fill", "number", "magnifyingglass", "checkmark", "checkmark.circle.fill",
            "checkmark.square.fill", "circle", "square", "trash", "text.quote", "ellipsis", "chevron.left",
            "chevron.down", "archivebox", "tray", "tray.full", "tray.fill", "star", "star.fill",
            "square.stack.3d.up", "square.and.pencil", "sparkles", "rectangle.on.rectangle", "plus", "pencil",
            "lock", "line.3.horizontal.decrease", "hand.draw", "globe", "exclamationmark",
            "exclamationmark.circle", "command", "bookmark", "bookmark.badge.plus", "arrow.up.right",
            "arrow.up.arrow.down", "arrow.left", "arrow.clockwise", "arrow.counterclockwise",
            "arrow.uturn.backward", "link", "envelope", "checklist", "slider.horizontal.3", "xmark.bold",
        };
        for (const char* symbol : symbols)
            QTest::newRow(symbol) << QString::fromLatin1(symbol);
    }

    void everyNamedSymbolIsDrawn()
    {
        QFETCH(QString, name);
        QVERIFY(IconSet::contains(name));
        QVERIFY(IconSet::names().contains(name));
        // A tint unlike black or white, so a pixel drawn in any default colour fails the colour
        // comparison below.
        const QColor tint(0x3a, 0xd1, 0xa0);
        // At device pixel ratio 2.0, a 24-point request becomes 24 × 2 = 48 physical pixels on
        // each side.
        const QImage image = IconSet::image(name, 24, tint, 2.0);
        QCOMPARE(image.size(), QSize(48, 48));
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Only fully opaque pixels are compared. Antialiased edge pixels with partial
                // alpha are skipped because their colour may be blended.
                if (c.alpha() == 255) {
                    ++inked;
                    QCOMPARE(c.rgb(), tint.rgb()); // one colour, chosen at paint time
                }
            }
        // Requiring more than 20 fully inked pixels rules out a blank or nearly blank image. The
        // failure message prints the count found.
        QVERIFY2(inked > 20, qPrintable(QString::number(inked)));
    }

    void filledShapesShowTheirMarksAsHoles()
    {
        // No pixel ratio is given here, so the image is 48 × 48. The point (24, 6) lies near the
        // top centre, inside the disc.
        const QImage filled = IconSet::image(QStringLiteral("checkmark.circle.fill"), 48, Qt::black);
        QCOMPARE(filled.pixelColor(24, 6).alpha(), 255); // the disc
        // On the check's stroke, near its corner at (10.6, 15.3) of 24.
        QCOMPARE(filled.pixelColor(21, 30).alpha(), 0);
    }

    void unknownNameIsBlank()
    {
        // An unknown name is not an error. It yields a fully transparent image of the requested
        // size.
        QVERIFY(!IconSet::contains(QStringLiteral("no.such.symbol")));
        const QImage image = IconSet::image(QStringLiteral("no.such.symbol"), 16, Qt::black);
        QCOMPARE(image.size(), QSize(16, 16));
        QCOMPARE(image.pixelColor(8, 8).alpha(), 0);
    }
};

QTEST_MAIN(IconSetTest)
#include "tst_IconSet.moc"

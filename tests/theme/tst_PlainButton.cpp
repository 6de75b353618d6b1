// The one plain text button of the views: its label as written, its size in each variant.
#include "icons/IconSet.h"
#include "theme/PlainButton.h"
#include "theme/Theme.h"

#include <QFontMetricsF>
#include <QtMath>
#include <QtTest>

#include <functional>
#include <memory>

using MakeButton = std::function<PlainButton*()>;
// Registering the factory type lets a std::function be a test data column, so each row builds its
// own fresh button.
Q_DECLARE_METATYPE(MakeButton)

class PlainButtonTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Covers all three ways of making a plain button, each given a label with an ampersand.
    void labelIsShownAsWrittenWithoutMnemonic_data()
    {
        QTest::addColumn<MakeButton>("make");
        QTest::newRow("sheet") << MakeButton([] { return PlainButton::sheet(QStringLiteral("Tom & Jerry"), PaletteColor::ink); });
        QTest::newRow("settings link") << MakeButton([] { return PlainButton::link(QStringLiteral("Tom & Jerry")); });
        QTest::newRow("window link")
            << MakeButton([] { return PlainButton::windowLink(QStringLiteral("Tom & Jerry"), Theme::font(11)); });
    }

    void labelIsShownAsWrittenWithoutMnemonic()
    {
        QFETCH(MakeButton, make);
        // The button has no parent, so the unique_ptr owns it and deletes it when the row ends.
        const std::unique_ptr<PlainButton> button(make());
        QCOMPARE(button->label(), QStringLiteral("Tom & Jerry"));
        QCOMPARE(button->accessibleName(), QStringLiteral("Tom & Jerry"));
        // A Qt button would normally turn "&" in its text into a mnemonic shortcut. An empty
        // shortcut shows the ampersand is kept as plain text.
        QVERIFY(button->shortcut().isEmpty());
        // Relabelling must follow the same rule. Here "&r" would otherwise become a mnemonic.
        button->setLabel(QStringLiteral("#rock&roll"));
        // text() returns the string unchanged, with no doubled ampersand added for escaping.
        QCOMPARE(button->text(), QStringLiteral("#rock&roll"));
        QCOMPARE(button->accessibleName(), QStringLiteral("#rock&roll"));
        QVERIFY(button->shortcut().isEmpty());
    }

    void sizeHintInEachVariant_data()
    {
        QTest::addColumn<MakeButton>("make");
        QTest::addColumn<int>("extraWidth");  // beyond the label's rounded-up width
        QTest::addColumn<int>("extraHeight"); // beyond the font's rounded-up height

        // The expected width of the chevron row depends on the icon size derived for a 12 px font.
        const int chevron = IconSet::pixelSizeForFont(12);
        QTest::newRow("sheet: a pixel to spare") << MakeButton([] {
            return PlainButton::sheet(QStringLiteral("Cancel"), PaletteColor::ink);
        }) << 1 << 0;
        // The expected extra width is 1 spare pixel, plus 9 + 9 of horizontal padding, plus the
        // two numbers passed to setTrailingSymbol. The extra height is 6 + 6 of vertical padding.
        QTest::newRow("sheet with padding and a trailing symbol") << MakeButton([] {
            auto* chip = PlainButton::sheet(QStringLiteral("#travel"), PaletteColor::sage);
            chip->setPadding(QMargins(9, 6, 9, 6));
            chip->setTrailingSymbol(QStringLiteral("xmark.bold"), 8, 5);
            return chip;
        }) << 1 + 18 + 5 + 8 << 12;
        QTest::newRow("settings link: a pixel around") << MakeButton([] {
            return PlainButton::link(QStringLiteral("Show in Finder"));
        }) << 2 << 2;
        // The extra width is the 2 px a settings button adds, plus the chevron's pixel size, plus
        // 4.
        QTest::newRow("settings with a leading symbol") << MakeButton([] {
            auto* back = new PlainButton(QStringLiteral("Library"), Theme::font(12, QFont::Medium), PaletteColor::muted,
                                         PlainButton::Variant::settings);
            back->setLeadingSymbol(QStringLiteral("chevron.left"));
            return back;
        }) << 2 + chevron + 4 << 2;
        // Window links add two pixels on each side and one above and below, giving 4 extra width
        // and 2 extra height.
        QTest::newRow("window link: two pixels beside, one above and below") << MakeButton([] {
            return PlainButton::windowLink(QStringLiteral("Undo"), Theme::font(10));
        }) << 4 << 2;
    }

    void sizeHintInEachVariant()
    {
        QFETCH(MakeButton, make);
        QFETCH(int, extraWidth);
        QFETCH(int, extraHeight);
        const std::unique_ptr<PlainButton> button(make());
        const QFontMetricsF metrics(button->font());
        // The expected size is built from the button's own font metrics, so the check holds
        // whatever font is installed. qCeil rounds a fractional advance up, for example 41.3
        // becomes 42.
        QCOMPARE(button->sizeHint(), QSize(qCeil(metrics.horizontalAdvance(button->label())) + extraWidth,
                                           qCeil(metrics.height()) + extraHeight));
    }

    // With an empty label the width is exactly the symbol's 14. Neither the sheet variant's spare
    // pixel nor any label width is added.
    void emptyLabelTakesOnlyItsSymbol()
    {
        const std::unique_ptr<PlainButton> refresh(PlainButton::sheet(QString(), PaletteColor::ink));
        refresh->setTrailingSymbol(QStringLiteral("arrow.clockwise"), 14, 0);
        QCOMPARE(refresh->sizeHint().width(), 14);
    }
};

QTEST_MAIN(PlainButtonTest)
#include "tst_PlainButton.moc"

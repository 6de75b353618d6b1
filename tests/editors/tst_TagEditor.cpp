// The tag editor (chips, typed tags, completions, Tab), the flow layout it places its chips
// with, and the note field.
#include "editors/NoteEditor.h"
#include "theme/PlainButton.h"
#include "editors/TagEditor.h"
#include "editors/TagFlowLayout.h"

#include "theme/Theme.h"

#include "ShownToolTip.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using SizeList = QList<QSizeF>;
using PointList = QList<QPointF>;

namespace {

// A window holding a tag editor between two other fields, shown and active.
struct EditorWindow {
    // The three fields are created unparented and become children of window when the constructor
    // adds them to its layout. The window then deletes them.
    QWidget window;
    QLineEdit* before = new QLineEdit;
    TagEditor* editor = new TagEditor;
    QLineEdit* after = new QLineEdit;

    // Adding the widgets in the order before, editor, after makes Tab run from before into the
    // editor and on to after. The Tab tests check this order.
    explicit EditorWindow(const QStringList& suggestions = {})
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(editor);
        layout->addWidget(after);
        editor->setSuggestions(suggestions);
        window.resize(460, 300);
    }

    // Returns false if the window never becomes active. Otherwise it focuses the tag input and
    // waits, with qWaitFor's default timeout, until the focus has really arrived.
    bool showActive()
    {
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        editor->inputField()->setFocus();
        return QTest::qWaitFor([this] { return editor->inputField()->hasFocus(); });
    }

    // findChildren also returns buttons the editor has hidden, so only visible ones are kept. The
    // result is in child order.
    QList<PlainButton*> buttons(const QString& name) const
    {
        QList<PlainButton*> shown;
        for (PlainButton* b : editor->findChildren<PlainButton*>(name))
            if (!b->isHidden())
                shown.append(b);
        return shown;
    }
    // The visible labels of the named buttons, in the same order as buttons().
    QStringList labels(const QString& name) const
    {
        QStringList result;
        for (PlainButton* b : buttons(name))
            result.append(b->label());
        return result;
    }
};

// A widget of a given ideal size.
class Box : public QWidget {
public:
    // Reports a fixed size hint, so flow-layout placement can be checked against exact numbers.
    explicit Box(QSize hint) : m_hint(hint) {}
    QSize sizeHint() const override { return m_hint; }

private:
    QSize m_hint;
};

} // namespace

class TagEditorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every test runs with the cream appearance, set once before the first test.
    void initTestCase() { Theme::setApplicationAppearance(AppAppearance::cream); }

    // --- Flow layout -------------------------------------------------------------------------

    void flowPlacesRowsGreedily_data()
    {
        // All rows use a spacing of 6. In the second row, 100 + 6 + 100 = 206, and a third child
        // would end at 312 > 250, so it starts a new row at y = 20 + 6 = 26, giving a height of
        // 46. In the last row, the second child ends at 106 ≤ 120. The third would pass 120, so it
        // drops below the tallest (30) by 6, to y = 36, giving a height of 36 + 12 = 48.
        QTest::addColumn<SizeList>("sizes");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<PointList>("points");
        QTest::addColumn<QSizeF>("size");
        QTest::newRow("no children report the width and no height") << SizeList{} << 300.0 << PointList{} << QSizeF(300, 0);
        QTest::newRow("a third child that would end beyond the width starts a new row")
            << SizeList{{100, 20}, {100, 20}, {100, 20}} << 250.0
            << PointList{{0, 0}, {106, 0}, {0, 26}} << QSizeF(250, 46);
        QTest::newRow("a child that ends exactly at the width stays in the row")
            << SizeList{{100, 20}, {144, 20}} << 250.0 << PointList{{0, 0}, {106, 0}} << QSizeF(250, 20);
        QTest::newRow("a first child wider than the width stays on the first row, the next moves on")
            << SizeList{{400, 20}, {50, 20}} << 250.0 << PointList{{0, 0}, {0, 26}} << QSizeF(250, 46);
        QTest::newRow("children of different heights share the row's top; the next row starts below the tallest")
            << SizeList{{50, 10}, {50, 30}, {200, 12}} << 120.0
            << PointList{{0, 0}, {56, 0}, {0, 36}} << QSizeF(120, 48);
    }

    void flowPlacesRowsGreedily()
    {
        QFETCH(SizeList, sizes);
        QFETCH(qreal, width);
        QFETCH(PointList, points);
        QFETCH(QSizeF, size);
        // The sizes are placed with a spacing of 6. The placement's size uses the given width and
        // the bottom of the last row.
        const TagFlowLayout::Placement placement = TagFlowLayout::positions(sizes, width, 6);
        QCOMPARE(placement.points, points);
        QCOMPARE(placement.size, size);
    }

    void flowLayoutPlacesWidgetsAndOffersWideOnesTheWidth()
    {
        QWidget host;
        auto* layout = new TagFlowLayout(6, &host);
        // An empty layout needs no height.
        QCOMPARE(layout->heightForWidth(250), 0);
        QList<Box*> children;
        for (const int width : {100, 100, 100, 600}) {
            children.append(new Box(QSize(width, 20)));
            layout->addWidget(children.last());
        }
        // The hint's width is TagFlowLayout::defaultWidth, whatever the children are.
        QCOMPARE(layout->sizeHint().width(), TagFlowLayout::defaultWidth);
        // At 250 wide, two 100-wide boxes share the first row. The third box wraps, and the
        // 600-wide box wraps again, giving three rows of 20 with two gaps of 6: 74.
        QCOMPARE(layout->heightForWidth(250), 20 + 6 + 20 + 6 + 20);
        // Positions are offset by the rectangle's origin (10, 5). The second box sits at 10 + 106
        // = 116, and the rows at 5, 31 and 57. The 600-wide box gets the full 250.
        layout->setGeometry(QRect(10, 5, 250, 200));
        QCOMPARE(children[0]->geometry(), QRect(10, 5, 100, 20));
        QCOMPARE(children[1]->geometry(), QRect(116, 5, 100, 20));
        QCOMPARE(children[2]->geometry(), QRect(10, 31, 100, 20));
        QCOMPARE(children[3]->geometry(), QRect(10, 57, 250, 20));
    }

    // --- Typed tags ----------------------------------------------------------------------------

    void typedTextBecomesTags_data()
    {
        QTest::addColumn<QStringList>("chips");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected");
        // The rows cover splitting at commas, trimming, dropping a leading "#", case-insensitive
        // duplicates, cutting to 50 characters, blank input and keeping typed order.
        QTest::newRow("pasted comma list adds each tag once, without #")
            << QStringList{} << QStringLiteral("design, Reading ,#ux") << QStringList{"design", "Reading", "ux"};
        QTest::newRow("a tag typed again in another case leaves the chip as it was")
            << QStringList{"Design"} << QStringLiteral("design") << QStringList{"Design"};
        QTest::newRow("a tag of 60 characters becomes a chip of its first 50")
            << QStringList{} << QString(60, u'x') << QStringList{QString(50, u'x')};
        QTest::newRow("only spaces add nothing") << QStringList{"a"} << QStringLiteral("   ") << QStringList{"a"};
        QTest::newRow("a lone comma adds nothing") << QStringList{} << QStringLiteral(",") << QStringList{};
        QTest::newRow("new tags go to the end in typed order")
            << QStringList{"b"} << QStringLiteral("c,a") << QStringList{"b", "c", "a"};
    }

    void typedTextBecomesTags()
    {
        QFETCH(QStringList, chips);
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        EditorWindow w;
        w.editor->setTags(chips);
        QVERIFY(w.showActive());
        // Pasted at once: a comma in the text commits everything.
        QApplication::clipboard()->setText(typed);
        w.editor->inputField()->paste();
        if (!typed.contains(u','))
            QTest::keyClick(w.editor->inputField(), Qt::Key_Return);
        QCOMPARE(w.editor->tags(), expected);
        // After committing, the field is empty, there is one chip per tag, and focus stays in the
        // field.
        QCOMPARE(w.editor->input(), QString());
        QCOMPARE(w.labels(QStringLiteral("tagChip")).size(), expected.size());
        QVERIFY(w.editor->inputField()->hasFocus());
    }

    void typingACommaAddsTheTagAtOnce()
    {
        EditorWindow w;
        QVERIFY(w.showActive());
        // The comma commits "design" at once and emits tagsChanged exactly once. The following "
        // Reading" stays in the field until Return. Chip labels carry a leading "#".
        QSignalSpy changed(w.editor, &TagEditor::tagsChanged);
        QTest::keyClicks(w.editor->inputField(), QStringLiteral("design,"));
        QCOMPARE(w.editor->tags(), QStringList{QStringLiteral("design")});
        QCOMPARE(w.editor->input(), QString());
        QCOMPARE(changed.size(), 1);
        QTest::keyClicks(w.editor->inputField(), QStringLiteral(" Reading"));
        QCOMPARE(w.editor->tags(), QStringList{QStringLiteral("design")});
        QTest::keyClick(w.editor->inputField(), Qt::Key_Return);
        QCOMPARE(w.editor->tags(), (QStringList{QStringLiteral("design"), QStringLiteral("Reading")}));
        QCOMPARE(w.labels(QStringLiteral("tagChip")), (QStringList{QStringLiteral("#design"), QStringLiteral("#Reading")}));
    }

    void addButtonShowsOnlyForTypedText()
    {
        EditorWindow w;
        QVERIFY(w.showActive());
        auto* add = w.editor->findChild<PlainButton*>(QStringLiteral("tagAddButton"));
        QVERIFY(add->isHidden());
        // Spaces and a tab character count as no text, so the add button stays hidden. Real text
        // shows it, and clicking it commits the tag and hides the button again.
        QTest::keyClicks(w.editor->inputField(), QStringLiteral(" \t "));
        QVERIFY(add->isHidden());
        QTest::keyClicks(w.editor->inputField(), QStringLiteral("ux"));
        QVERIFY(!add->isHidden());
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(w.editor->tags(), QStringList{QStringLiteral("ux")});
        QVERIFY(add->isHidden());
    }

    void clickingAChipRemovesExactlyThatTag()
    {
        EditorWindow w;
        w.editor->setTags({QStringLiteral("news"), QStringLiteral("News letter"), QStringLiteral("code")});
        QVERIFY(w.showActive());
        // Half-typed text is entered first, to check that removing a chip leaves it untouched.
        // "news" and "News letter" differ only by the second word, so only the clicked chip's tag
        // may go.
        QTest::keyClicks(w.editor->inputField(), QStringLiteral("half typ"));
        const QList<PlainButton*> chips = w.buttons(QStringLiteral("tagChip"));
        QCOMPARE(chips.size(), 3);
        QCOMPARE(shownToolTip(chips[0]->toolTip()), QStringLiteral("Remove tag news"));
        QCOMPARE(chips[0]->accessibleName(), QStringLiteral("Remove tag news"));
        QTest::mouseClick(chips[0], Qt::LeftButton);
        QCOMPARE(w.editor->tags(), (QStringList{QStringLiteral("News letter"), QStringLiteral("code")}));
        QCOMPARE(w.editor->input(), QStringLiteral("half typ"));
        QVERIFY(w.editor->inputField()->hasFocus());
        // Retried, because the removed chip may remain a child until pending events run.
        QTRY_COMPARE(w.editor->findChildren<PlainButton*>(QStringLiteral("tagChip")).size(), 2);
    }

    // --- Completions ---------------------------------------------------------------------------

    void completionsFollowTheTypedCase_data()
    {
        QTest::addColumn<QStringList>("suggestions");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("buttons");
        // "de" occurs in "Design", "Code" and "decor", so all three match. Lower-case input
        // lower-cases them, and a capitalised input capitalises each one. "cafe" rules out "Café",
        // which differs only in accent. An empty field offers a, c, d, e, f, g: six candidates,
        // skipping the tag "b".
        const QStringList three{"Design", "Code", "decor"};
        QTest::newRow("lower-case input lower-cases every containing candidate")
            << three << QStringList{} << QStringLiteral("de") << QStringList{"+ design", "+ code", "+ decor"};
        QTest::newRow("capitalised input capitalises them")
            << three << QStringList{} << QStringLiteral("De") << QStringList{"+ Design", "+ Code", "+ Decor"};
        QTest::newRow("a candidate equal to a tag but for case or accents is never offered")
            << QStringList{"Café", "Cafeteria"} << QStringList{"cafe"} << QStringLiteral("caf") << QStringList{"+ cafeteria"};
        QTest::newRow("an empty field offers the first six candidates not on the link")
            << QStringList{"a", "b", "c", "d", "e", "f", "g", "h"} << QStringList{"b"} << QString()
            << QStringList{"+ a", "+ c", "+ d", "+ e", "+ f", "+ g"};
        QTest::newRow("nothing contains the text: no completions") << three << QStringList{} << QStringLiteral("zz") << QStringList{};
    }

    void completionsFollowTheTypedCase()
    {
        QFETCH(QStringList, suggestions);
        QFETCH(QStringList, tags);
        QFETCH(QString, typed);
        QFETCH(QStringList, buttons);
        EditorWindow w(suggestions);
        w.editor->setTags(tags);
        QVERIFY(w.showActive());
        QTest::keyClicks(w.editor->inputField(), typed);
        QCOMPARE(w.labels(QStringLiteral("tagCompletion")), buttons);
        // The completion container is hidden exactly when there is no completion to show.
        QCOMPARE(w.editor->findChild<QWidget*>(QStringLiteral("tagCompletions"))->isHidden(), buttons.isEmpty());
    }

    void tabAcceptsTheFirstCompletionOnlyWhenThereIsOne()
    {
        EditorWindow w({QStringLiteral("Design"), QStringLiteral("Code"), QStringLiteral("decor")});
        QVERIFY(w.showActive());
        QLineEdit* field = w.editor->inputField();

        // An empty field shows completions, yet Tab moves the focus and adds nothing.
        QCOMPARE(w.labels(QStringLiteral("tagCompletion")).size(), 3);
        // The empty field shows three completions, yet Tab still moves focus to the next field.
        // "De" then makes Tab accept "Design" and keep focus in the field.
        QTest::keyClick(field, Qt::Key_Tab);
        QVERIFY(w.after->hasFocus());
        QVERIFY(w.editor->tags().isEmpty());

        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("De"));
        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(w.editor->tags(), QStringList{QStringLiteral("Design")});
        QCOMPARE(w.editor->input(), QString());
        QVERIFY(field->hasFocus());

        // Shift-Tab keeps its meaning even with a completion on offer.
        QTest::keyClicks(field, QStringLiteral("co"));
        // The field still holds "co" when Shift-Tab moves focus back, and the later Control-Tab
        // does not accept "Code" either.
        QTest::keyClick(field, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(w.before->hasFocus());
        QCOMPARE(w.editor->tags(), QStringList{QStringLiteral("Design")});

        // Tab with Control held is not the completion key either.
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(w.editor->tags(), QStringList{QStringLiteral("Design")});
    }

    void tabActsOnlyForTheWindowWithTheKeyFocus()
    {
        const QStringList suggestions{QStringLiteral("design"), QStringLiteral("code")};
        EditorWindow first(suggestions);
        EditorWindow second(suggestions);
        QVERIFY(first.showActive());
        QTest::keyClicks(first.editor->inputField(), QStringLiteral("de"));
        QVERIFY(second.showActive());
        QTest::keyClicks(second.editor->inputField(), QStringLiteral("co"));
        // Each window keeps its own focused tag field; only the second is the key window.
        QCOMPARE(first.window.focusWidget(), first.editor->inputField());
        QVERIFY(!first.window.isActiveWindow());

        // The application's focus widget is the second window's field, because that window was
        // activated last.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(second.editor->tags(), QStringList{QStringLiteral("code")});
        QVERIFY(first.editor->tags().isEmpty());
        QCOMPARE(first.editor->input(), QStringLiteral("de"));

        // A Tab that reaches the inactive window's field is not the completion key either.
        QTest::keyClick(first.editor->inputField(), Qt::Key_Tab);
        QVERIFY(first.editor->tags().isEmpty());

        // Back in the first window, its Tab completes there only.
        QVERIFY(first.showActive());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(first.editor->tags(), QStringList{QStringLiteral("design")});
        QCOMPARE(second.editor->tags(), QStringList{QStringLiteral("code")});
    }

    void helpTextsShowTheTagAsWritten_data()
    {
        QTest::addColumn<QString>("tag");
        // The rows cover an ampersand, an entity spelled out, a less-than sign and markup. Each
        // must appear verbatim in the chip's tooltip and in the completion's label and tooltip.
        QTest::newRow("an ampersand") << QStringLiteral("R&D");
        QTest::newRow("an entity spelled out") << QStringLiteral("a&amp;b");
        QTest::newRow("a less-than sign") << QStringLiteral("a < b");
        QTest::newRow("markup") << QStringLiteral("<b>bold</b>");
    }

    void helpTextsShowTheTagAsWritten()
    {
        QFETCH(QString, tag);
        EditorWindow w({tag + QStringLiteral(" two")});
        w.editor->setTags({tag});
        QVERIFY(w.showActive());
        // Typing the tag's first character makes "<tag> two" a match. "R" is a capital and "a" is
        // lower case, so the case rule leaves the suggestion as written. The tag itself is already
        // a chip and is not offered.
        QTest::keyClicks(w.editor->inputField(), tag.left(1));
        const QList<PlainButton*> chips = w.buttons(QStringLiteral("tagChip"));
        const QList<PlainButton*> completions = w.buttons(QStringLiteral("tagCompletion"));
        QCOMPARE(chips.size(), 1);
        QCOMPARE(completions.size(), 1);
        QCOMPARE(shownToolTip(chips[0]->toolTip()), QStringLiteral("Remove tag ") + tag);
        QCOMPARE(completions[0]->label(), QStringLiteral("+ ") + tag + QStringLiteral(" two"));
        QCOMPARE(shownToolTip(completions[0]->toolTip()), QStringLiteral("Add existing tag ") + tag + QStringLiteral(" two"));
    }

    void clickingACompletionAddsItAndFocusesTheField()
    {
        EditorWindow w({QStringLiteral("Design"), QStringLiteral("Code")});
        QVERIFY(w.showActive());
        QTest::keyClicks(w.editor->inputField(), QStringLiteral("co"));
        // Focus is moved away before the click, to check that clicking a completion brings focus
        // back to the field.
        w.after->setFocus();
        const QList<PlainButton*> completions = w.buttons(QStringLiteral("tagCompletion"));
        QCOMPARE(completions.size(), 1);
        // The tooltip reads "code" in lower case because the typed "co" was lower case.
        QCOMPARE(shownToolTip(completions[0]->toolTip()), QStringLiteral("Add existing tag code"));
        QTest::mouseClick(completions[0], Qt::LeftButton);
        QCOMPARE(w.editor->tags(), QStringList{QStringLiteral("code")});
        QCOMPARE(w.editor->input(), QString());
        QVERIFY(w.editor->inputField()->hasFocus());
        // The added tag is no longer offered; the empty field offers the rest as stored.
        QCOMPARE(w.labels(QStringLiteral("tagCompletion")), QStringList{QStringLiteral("+ Design")});
    }

    // --- Note field ----------------------------------------------------------------------------

    void noteFieldKeepsPlainTextAndItsLineSpacing()
    {
        // The window holds only a NoteEditor constructed with 90, which fixes its height at 90.
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* note = new NoteEditor(90);
        layout->addWidget(note);
        window.resize(400, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(note->height(), 90);
        QCOMPARE(note->textEdit()->placeholderText(), QStringLiteral("Why did this catch your eye?"));

        // A click anywhere on the field, the placeholder included, puts the caret in it.
        QTest::mouseClick(note->textEdit()->viewport(), Qt::LeftButton, {}, QPoint(20, 18));
        QVERIFY(note->textEdit()->hasFocus());

        QSignalSpy changed(note, &NoteEditor::textChanged);
        QTest::keyClicks(note->textEdit(), QStringLiteral("first"));
        QTest::keyClick(note->textEdit(), Qt::Key_Return);
        // Text that looks like markup is pasted after a typed line and Return. It must arrive as
        // the same characters, and each of its lines becomes its own block.
        QApplication::clipboard()->setText(QStringLiteral("<b>pasted</b>\nline"));
        note->textEdit()->paste();
        QCOMPARE(note->text(), QStringLiteral("first\n<b>pasted</b>\nline"));
        QVERIFY(!changed.isEmpty());
        // Every block, pasted ones included, must have a line distance of 4.
        for (QTextBlock block = note->textEdit()->document()->begin(); block.isValid(); block = block.next()) {
            QCOMPARE(block.blockFormat().lineHeightType(), int(QTextBlockFormat::LineDistanceHeight));
            QCOMPARE(block.blockFormat().lineHeight(), 4.0);
        }
        // Setting empty text leaves the document with no content.
        note->setText(QString());
        QVERIFY(note->textEdit()->document()->isEmpty());
    }
};

QTEST_MAIN(TagEditorTest)
#include "tst_TagEditor.moc"

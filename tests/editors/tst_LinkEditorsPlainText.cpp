// Outside text (titles, addresses, notes, tags, browser names, failure texts) goes through the
// link editors exactly as written: no markup is rendered, no mnemonic is taken, tooltips are
// escaped, and what is saved is what was typed.
#include "editors/AddLinkView.h"
#include "editors/EmailShareView.h"
#include "editors/LinkDetailView.h"
#include "editors/NoteEditor.h"
#include "theme/PlainButton.h"
#include "editors/QuickCaptureView.h"
#include "theme/ErrorLine.h"
#include "editors/TagEditor.h"

#include "theme/Theme.h"
#include "theme/ThemedLabel.h"
#include "theme/TuckleButton.h"

#include "ModelFixture.h"
#include "ShownToolTip.h"

#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextEdit>
#include <QStandardPaths>
#include <QtTest>

namespace {

const QString kMarkup = QStringLiteral("<b>x</b> & <img src=x>");
const QString kAddress = QStringLiteral("https://site.example/<b>x</b>&<img src=x>");

// Every label shows plain text; every tooltip that carries outside text is escaped; every
// plain button shows its label as written.
void checkPlainEverywhere(QWidget* view)
{
    for (QLabel* label : view->findChildren<QLabel*>())
        QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName() + u' ' + label->text()));
    for (QWidget* widget : view->findChildren<QWidget*>())
        QVERIFY2(!widget->toolTip().contains(QStringLiteral("<b>")), qPrintable(widget->toolTip()));
}

bool hasLabel(QWidget* view, const QString& text)
{
    for (QLabel* label : view->findChildren<QLabel*>())
        if (label->text() == text)
            return true;
    return false;
}

QStringList buttonLabels(QWidget* view, const QString& name)
{
    QStringList labels;
    for (PlainButton* button : view->findChildren<PlainButton*>(name))
        if (!button->isHidden())
            labels.append(button->label());
    return labels;
}

// Types each character as a key press carrying it, whatever it is (Qt Test's own key clicks
// take Latin-1 only).
void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// A note with every character a text field likes to rewrite: no-break space, line and
// paragraph separators, CR LF, a lone CR and a final LF.
const QString kOddNote = QStringLiteral("one\u00a0two\u2028three\u2029four\r\nfive\rsix\n");
const QString kTyped = QStringLiteral("a\u00a0b\u2028c");
const QString kPasted = QStringLiteral("x\u00a0y\u2029z\r\nw");

// Types kTyped, pastes kPasted, starts a new line with Return and types "end" at the end of
// the note field: the note then ends with typedAndPasted().
void typeAndPaste(QTextEdit* edit)
{
    edit->setFocus();
    edit->moveCursor(QTextCursor::End);
    typeText(edit, kTyped);
    QGuiApplication::clipboard()->setText(kPasted);
    edit->paste();
    QTest::keyClick(edit, Qt::Key_Return);
    typeText(edit, QStringLiteral("end"));
}

QString typedAndPasted()
{
    return kTyped + kPasted + QStringLiteral("\nend");
}

// A note holding every character its field's document turns into a line break or reads back
// in another form: a lone CR, U+2029, the frame marks U+FDD0 and U+FDD1, U+2028, a no-break
// space, NUL, noncharacters, an emoji and a final CR LF.
const QString kMarkedNote = QStringLiteral("lone\rCR\u2029para\ufdd0frame\ufdd1end\u2028line\u00a0nb")
    + QChar(0) + QStringLiteral("nul\uffff\ufdef\U0001F600emoji\r\n");
// Nothing but line breaks and frame marks.
const QString kBreaksNote = QStringLiteral("\ufdd0\u2029\r\n\r\ufdd1\n");

// Puts the cursor where `before`, the start of the note, ends: its place in the document.
void placeCursorAfter(QTextEdit* edit, const QString& before)
{
    QTextDocument document;
    document.setPlainText(before);
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(document.characterCount() - 1);
    edit->setTextCursor(cursor);
}

// Types `typed` as one key press (an emoji's two halves together), "\n" as Return.
void typeOneCharacter(QWidget* widget, const QString& typed)
{
    if (typed == u"\n") {
        QTest::keyClick(widget, Qt::Key_Return);
        return;
    }
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, typed);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, typed);
    QApplication::sendEvent(widget, &release);
}

} // namespace

class LinkEditorsPlainText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        Theme::setApplicationAppearance(AppAppearance::cream);
    }

    void markupGoesThroughEveryLinkEditorAsWritten()
    {
        ModelFixture fixture;
        AppModel& model = fixture.start();

        // The tag editor: chips, their tooltips, completions.
        {
            TagEditor editor;
            editor.setSuggestions({kMarkup + QStringLiteral(" more")});
            editor.setTags({kMarkup});
            editor.show();
            QCOMPARE(buttonLabels(&editor, QStringLiteral("tagChip")), QStringList{QStringLiteral("#") + kMarkup});
            QCOMPARE(shownToolTip(editor.findChild<PlainButton*>(QStringLiteral("tagChip"))->toolTip()),
                     QStringLiteral("Remove tag ") + kMarkup);
            QCOMPARE(buttonLabels(&editor, QStringLiteral("tagCompletion")), QStringList{QStringLiteral("+ ") + kMarkup + QStringLiteral(" more")});
            checkPlainEverywhere(&editor);
        }

        // The add-link sheet saves what was typed.
        {
            AddLinkView sheet(model);
            sheet.show();
            sheet.findChild<QLineEdit*>(QStringLiteral("urlLineEdit"))->setText(kAddress);
            sheet.findChild<QLineEdit*>(QStringLiteral("titleLineEdit"))->setText(kMarkup);
            sheet.findChild<NoteEditor*>()->setText(kMarkup);
            sheet.findChild<TagEditor*>()->setInput(kMarkup);
            QVERIFY(sheet.findChild<SageButton*>(QStringLiteral("saveButton"))->isEnabled());
            sheet.save();
            QCOMPARE(model.library().links().size(), 1);
            const SavedLink saved = model.library().links().first();
            // The model keeps the address in its validated form; the field showed it as typed.
            QCOMPARE(sheet.findChild<QLineEdit*>(QStringLiteral("urlLineEdit"))->text(), kAddress);
            QCOMPARE(saved.url, Library::validatedURL(kAddress)->text());
            QCOMPARE(saved.title, kMarkup);
            QCOMPARE(saved.note, kMarkup);
            QCOMPARE(saved.tags, QStringList{kMarkup});
            checkPlainEverywhere(&sheet);
        }

        // The detail sheet shows it back, a failure text with markup included.
        {
            SavedLink link = model.library().links().first();
            link.url = kAddress;
            link.browser = kMarkup;
            LinkDetailView sheet(model, link);
            sheet.show();
            QCOMPARE(sheet.findChild<QLineEdit*>(QStringLiteral("titleLineEdit"))->text(), kMarkup);
            QCOMPARE(sheet.findChild<QPlainTextEdit*>(QStringLiteral("addressText"))->toPlainText(), kAddress);
            QCOMPARE(sheet.findChild<NoteEditor*>()->text(), kMarkup);
            QCOMPARE(sheet.findChild<NoteEditor*>()->textEdit()->toPlainText(), kMarkup);
            QVERIFY(sheet.findChild<NoteEditor*>()->textEdit()->toHtml().contains(kMarkup.toHtmlEscaped()));
            QCOMPARE(buttonLabels(&sheet, QStringLiteral("tagChip")), QStringList{QStringLiteral("#") + kMarkup});
            QVERIFY(hasLabel(&sheet, QStringLiteral("site.example")));
            QVERIFY(sheet.findChild<ThemedLabel*>(QStringLiteral("savedFromLabel"))->text().startsWith(QStringLiteral("Saved from ") + kMarkup + QStringLiteral(" · ")));
            model.setError(kMarkup);
            QCOMPARE(sheet.findChild<ErrorLine*>(QStringLiteral("errorLabel"))->text(), kMarkup);
            checkPlainEverywhere(&sheet);

            sheet.findChild<QLineEdit*>(QStringLiteral("titleLineEdit"))->setText(kMarkup + kMarkup);
            sheet.save();
            QCOMPARE(model.library().links().first().title, kMarkup + kMarkup);
            QCOMPARE(model.library().links().first().tags, QStringList{kMarkup});
        }

        // The capture editor.
        {
            SavedLink captured = ModelFixture::link(QStringLiteral("https://") + QStringLiteral("capture.example/<i>y</i>"), kMarkup, {kMarkup});
            captured.note = kMarkup;
            model.beginDraft(captured, CaptureAction::note, std::nullopt);
            QuickCaptureView view(model, *model.draft());
            view.show();
            QCOMPARE(view.findChild<QLineEdit*>(QStringLiteral("titleLineEdit"))->text(), kMarkup);
            QCOMPARE(view.findChild<QTextEdit*>(QStringLiteral("noteTextEdit"))->toPlainText(), kMarkup);
            QCOMPARE(view.findChild<ThemedLabel*>(QStringLiteral("domainLabel"))->text(), QStringLiteral("capture.example"));
            QCOMPARE(buttonLabels(&view, QStringLiteral("tagChip")), QStringList{QStringLiteral("#") + kMarkup});
            checkPlainEverywhere(&view);
            view.save();
            const SavedLink saved = model.library().links().first();
            QCOMPARE(saved.title, kMarkup);
            QCOMPARE(saved.note, kMarkup);
            QCOMPARE(saved.tags, QStringList{kMarkup});
        }
    }

    // A note keeps its own characters through every note field: untouched it is saved exactly
    // as it was, and typed or pasted text is saved as typed or pasted.
    void notesKeepTheirOwnCharacters()
    {
        ModelFixture fixture;
        AppModel& model = fixture.start();
        {
            AddLinkView sheet(model);
            sheet.show();
            sheet.findChild<QLineEdit*>(QStringLiteral("urlLineEdit"))->setText(QStringLiteral("https://odd.example/"));
            sheet.findChild<NoteEditor*>()->setText(kOddNote);
            sheet.save();
            QCOMPARE(model.library().links().size(), 1);
            QCOMPARE(model.library().links().first().note, kOddNote);
        }
        {
            // Only the title changes: the note is stored as it was.
            LinkDetailView sheet(model, model.library().links().first());
            sheet.show();
            QCOMPARE(sheet.findChild<NoteEditor*>()->text(), kOddNote);
            sheet.findChild<QLineEdit*>(QStringLiteral("titleLineEdit"))->setText(QStringLiteral("Renamed"));
            sheet.save();
            QCOMPARE(model.library().links().first().title, QStringLiteral("Renamed"));
            QCOMPARE(model.library().links().first().note, kOddNote);
        }
        {
            // An edit changes the edited place only.
            LinkDetailView sheet(model, model.library().links().first());
            sheet.show();
            QTextEdit* edit = sheet.findChild<NoteEditor*>()->textEdit();
            edit->setFocus();
            QTextCursor afterOne = edit->textCursor();
            afterOne.setPosition(3);
            edit->setTextCursor(afterOne);
            typeText(edit, QStringLiteral("!"));
            edit->moveCursor(QTextCursor::End);
            QTest::keyClick(edit, Qt::Key_Backspace);
            sheet.save();
            QString expected = kOddNote;
            expected.insert(3, u'!');
            expected.chop(1);
            QCOMPARE(model.library().links().first().note, expected);
        }
        {
            AddLinkView sheet(model);
            sheet.show();
            sheet.findChild<QLineEdit*>(QStringLiteral("urlLineEdit"))->setText(QStringLiteral("https://typed.example/"));
            typeAndPaste(sheet.findChild<NoteEditor*>()->textEdit());
            sheet.save();
            QCOMPARE(model.library().links().size(), 2);
            QCOMPARE(model.library().links().first().note, typedAndPasted());
        }
        {
            SavedLink captured = ModelFixture::link(QStringLiteral("https://capture.example/"), QStringLiteral("Captured"));
            model.beginDraft(captured, CaptureAction::note, std::nullopt);
            QuickCaptureView view(model, *model.draft());
            view.show();
            typeAndPaste(view.findChild<QTextEdit*>(QStringLiteral("noteTextEdit")));
            view.save();
            QCOMPARE(model.library().links().size(), 3);
            QCOMPARE(model.library().links().first().note, typedAndPasted());
        }
        {
            SavedLink shared = ModelFixture::link(QStringLiteral("https://share.example/"), QStringLiteral("Shared"));
            EmailShareView sheet(model, shared);
            sheet.show();
            sheet.findChild<QCheckBox*>(QStringLiteral("includeNoteCheckBox"))->setChecked(true);
            typeAndPaste(sheet.findChild<NoteEditor*>()->textEdit());
            QVERIFY(sheet.body().startsWith(typedAndPasted() + QStringLiteral("\n\n")));
        }
    }

    // Return starts a new line wherever it is pressed, on an empty line too, in the sheets' note
    // field (4 px between lines) and the capture editor's (none).
    void returnStartsALineOnAnEmptyLine_data()
    {
        QTest::addColumn<int>("lineSpacing");
        QTest::addColumn<QString>("note");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("once");
        QTest::addColumn<QString>("twice");
        for (const int lineSpacing : {4, 0}) {
            const QByteArray field = lineSpacing ? "sheet" : "capture";
            QTest::addRow("%s: empty note", field.constData())
                << lineSpacing << QString() << 0 << QStringLiteral("\n") << QStringLiteral("\n\n");
            QTest::addRow("%s: a blank line", field.constData())
                << lineSpacing << QStringLiteral("a\n\nb") << 2 << QStringLiteral("a\n\n\nb") << QStringLiteral("a\n\n\n\nb");
            QTest::addRow("%s: after a final line break", field.constData())
                << lineSpacing << QStringLiteral("a\r\n") << 2 << QStringLiteral("a\r\n\n") << QStringLiteral("a\r\n\n\n");
            QTest::addRow("%s: a line of its own", field.constData())
                << lineSpacing << QStringLiteral("a\nb") << 1 << QStringLiteral("a\n\nb") << QStringLiteral("a\n\n\nb");
        }
    }

    void returnStartsALineOnAnEmptyLine()
    {
        QFETCH(int, lineSpacing);
        QFETCH(QString, note);
        QFETCH(int, position);
        QFETCH(QString, once);
        QFETCH(QString, twice);
        NoteTextEdit edit;
        makePlainNoteEdit(&edit, 13, lineSpacing);
        edit.setNote(note);
        edit.show();
        edit.setFocus();
        QTextCursor cursor = edit.textCursor();
        cursor.setPosition(position);
        edit.setTextCursor(cursor);
        QTest::keyClick(&edit, Qt::Key_Return);
        QCOMPARE(edit.note(), once);
        QCOMPARE(edit.textCursor().position(), position + 1);
        QCOMPARE(edit.document()->blockCount(), int(once.count(u'\n')) + 1);
        // The new line has the field's line spacing too.
        for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next())
            QCOMPARE(block.blockFormat().lineHeight(), qreal(lineSpacing));
        // A second Return on the new, empty line starts one more.
        QTest::keyClick(&edit, Qt::Key_Return);
        QCOMPARE(edit.note(), twice);
    }

    // One character typed anywhere in a note changes the note by that character only, whatever
    // else the note holds; the character is kept as typed.
    void oneTypedCharacterChangesNothingElse_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        const QList<std::pair<const char*, QString>> typed = {
            {"x", QStringLiteral("x")},
            {"Return", QStringLiteral("\n")},
            {"U+2029", QStringLiteral("\u2029")},
            {"U+2028", QStringLiteral("\u2028")},
            {"an emoji", QStringLiteral("\U0001F44D")},
        };
        const QString afterFrame = QStringLiteral("lone\rCR\u2029para\ufdd0");
        const QString beforeFrameEnd = kMarkedNote.left(kMarkedNote.indexOf(QStringLiteral("\ufdd1end")));
        const QList<std::tuple<const char*, QString, QString>> places = {
            {"marked note, start", QString(), kMarkedNote},
            {"marked note, after U+FDD0", afterFrame, kMarkedNote.mid(afterFrame.size())},
            {"marked note, before U+FDD1", beforeFrameEnd, kMarkedNote.mid(beforeFrameEnd.size())},
            {"marked note, end", kMarkedNote, QString()},
            {"breaks, start", QString(), kBreaksNote},
            {"breaks, middle", kBreaksNote.left(2), kBreaksNote.mid(2)},
            {"breaks, before the last", kBreaksNote.chopped(1), kBreaksNote.right(1)},
            {"breaks, end", kBreaksNote, QString()},
        };
        for (const auto& [place, before, after] : places)
            for (const auto& [name, character] : typed)
                QTest::addRow("%s: %s", place, name) << before << character << after;
    }

    void oneTypedCharacterChangesNothingElse()
    {
        QFETCH(QString, before);
        QFETCH(QString, typed);
        QFETCH(QString, after);
        NoteEditor editor(130);
        editor.show();
        editor.setText(before + after);
        QCOMPARE(editor.text(), before + after);
        QTextEdit* edit = editor.textEdit();
        edit->setFocus();
        placeCursorAfter(edit, before);
        typeOneCharacter(edit, typed);
        QCOMPARE(editor.text(), before + typed + after);
    }

    // An edit that puts a line break right after a lone CR, which the note would read as one CR
    // LF, makes that CR an LF and changes nothing else; an edit beside a run of line breaks
    // changes the break it was made at.
    void anEditAmongLineBreaksChangesItsOwnPlace_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<int>("position");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("expected");
        const int ret = QKeyCombination(Qt::Key_Return).toCombined();
        const int del = QKeyCombination(Qt::Key_Delete).toCombined();
        const int backspace = QKeyCombination(Qt::Key_Backspace).toCombined();
        const int undo = QKeyCombination(Qt::ControlModifier, Qt::Key_Z).toCombined();
        const int redo = QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z).toCombined();
        const int paste = QKeyCombination(Qt::ControlModifier, Qt::Key_V).toCombined();
        QTest::newRow("Return after a lone CR")
            << QStringLiteral("a\rb\u2029c\ufdd0") << 2 << QList<int>{ret} << QString() << QStringLiteral("a\n\nb\u2029c\ufdd0");
        QTest::newRow("deleting what stood between a lone CR and an LF")
            << QStringLiteral("a\rx\nb\u2029c\ufdd1") << 2 << QList<int>{del} << QString() << QStringLiteral("a\n\nb\u2029c\ufdd1");
        QTest::newRow("Return before a run of breaks")
            << QStringLiteral("a\u2029\r\nb") << 1 << QList<int>{ret} << QString() << QStringLiteral("a\n\u2029\r\nb");
        QTest::newRow("Delete at the start of a run of breaks")
            << QStringLiteral("a\n\u2029\r\nb") << 1 << QList<int>{del} << QString() << QStringLiteral("a\u2029\r\nb");
        QTest::newRow("Backspace at the end of a run of breaks")
            << QStringLiteral("a\n\u2029\r\nb") << 4 << QList<int>{backspace} << QString() << QStringLiteral("a\n\u2029b");
        QTest::newRow("Return undone")
            << QStringLiteral("\u2029b\ufdd0") << 0 << QList<int>{ret, undo} << QString() << QStringLiteral("\u2029b\ufdd0");
        QTest::newRow("Delete undone")
            << QStringLiteral("a\u2029x\u2029\ufdd0\rb") << 2 << QList<int>{del, undo} << QString() << QStringLiteral("a\u2029x\u2029\ufdd0\rb");
        QTest::newRow("Return undone and redone")
            << QStringLiteral("\u2029b\ufdd0") << 0 << QList<int>{ret, undo, redo} << QString() << QStringLiteral("\n\u2029b\ufdd0");
        QTest::newRow("Ctrl+V pastes as it came")
            << QStringLiteral("a\u2029b\ufdd0") << 1 << QList<int>{paste} << QStringLiteral("x\u2029y\r\nz\ufdd1")
            << QStringLiteral("ax\u2029y\r\nz\ufdd1\u2029b\ufdd0");
        QTest::newRow("a line break pasted after a lone CR")
            << QStringLiteral("a\rb\u2029") << 2 << QList<int>{paste} << QStringLiteral("\nx")
            << QStringLiteral("a\n\nxb\u2029");
    }

    void anEditAmongLineBreaksChangesItsOwnPlace()
    {
        QFETCH(QString, note);
        QFETCH(int, position);
        QFETCH(QList<int>, keys);
        QFETCH(QString, clipboard);
        QFETCH(QString, expected);
        QGuiApplication::clipboard()->setText(clipboard);
        NoteEditor editor(130);
        editor.show();
        editor.setText(note);
        QTextEdit* edit = editor.textEdit();
        edit->setFocus();
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(position);
        edit->setTextCursor(cursor);
        for (const int key : keys) {
            const QKeyCombination combination = QKeyCombination::fromCombined(key);
            QTest::keyClick(edit, combination.key(), combination.keyboardModifiers());
        }
        QCOMPARE(editor.text(), expected);
    }

    // Through the detail sheet and the capture editor into the model and the library file: the
    // note comes back from the file with the typed character and every other character as it was.
    void anEditedNoteIsStoredWithEveryOtherCharacter()
    {
        ModelFixture fixture;
        AppModel& model = fixture.start();
        {
            AddLinkView sheet(model);
            sheet.show();
            sheet.findChild<QLineEdit*>(QStringLiteral("urlLineEdit"))->setText(QStringLiteral("https://marked.example/"));
            sheet.findChild<NoteEditor*>()->setText(kMarkedNote);
            sheet.save();
            model.flush();
            QCOMPARE(fixture.libraryOnDisk().links().size(), 1);
            QCOMPARE(fixture.libraryOnDisk().links().first().note, kMarkedNote);
        }
        const QString afterFrame = QStringLiteral("lone\rCR\u2029para\ufdd0");
        QString expected = kMarkedNote;
        expected.insert(afterFrame.size(), u'x');
        {
            LinkDetailView sheet(model, model.library().links().first());
            sheet.show();
            QTextEdit* edit = sheet.findChild<NoteEditor*>()->textEdit();
            edit->setFocus();
            placeCursorAfter(edit, afterFrame);
            typeOneCharacter(edit, QStringLiteral("x"));
            sheet.save();
            model.flush();
            QCOMPARE(model.library().links().first().note, expected);
            QCOMPARE(fixture.libraryOnDisk().links().first().note, expected);
        }
        {
            SavedLink captured = ModelFixture::link(QStringLiteral("https://captured.example/"), QStringLiteral("Captured"));
            captured.note = kMarkedNote;
            model.beginDraft(captured, CaptureAction::note, std::nullopt);
            QuickCaptureView view(model, *model.draft());
            view.show();
            auto* edit = view.findChild<QTextEdit*>(QStringLiteral("noteTextEdit"));
            edit->setFocus();
            placeCursorAfter(edit, afterFrame);
            typeOneCharacter(edit, QStringLiteral("x"));
            view.save();
            model.flush();
            QCOMPARE(model.library().links().size(), 2);
            QCOMPARE(fixture.libraryOnDisk().links().first().url, QStringLiteral("https://captured.example/"));
            QCOMPARE(fixture.libraryOnDisk().links().first().note, expected);
        }
    }

    void anAddressWithoutAHostShowsAsWritten()
    {
        // The domain falls back to the address text itself, markup and all.
        ModelFixture fixture;
        AppModel& model = fixture.start();
        SavedLink odd = ModelFixture::link(kMarkup, QStringLiteral("Odd"));
        LinkDetailView sheet(model, odd);
        sheet.show();
        QCOMPARE(sheet.findChild<ThemedLabel*>(QStringLiteral("domainLabel"))->text(), kMarkup);
        checkPlainEverywhere(&sheet);
    }
};

QTEST_MAIN(LinkEditorsPlainText)
#include "tst_LinkEditorsPlainText.moc"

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

// Outside text (titles, addresses, notes, tags, browser names, failure texts) goes through the
// link editors exactly as written: no markup is rendered, no mnemonic is taken, tooltips are
// escaped, and what is saved is what was typed.
#include "editors/AddLinkView.h"
#include "editors/LinkDetailView.h"
#include "editors/NoteEditor.h"
#include "theme/PlainStyleButton.h"
#include "editors/QuickCaptureView.h"
#include "theme/SheetErrorLine.h"
#include "editors/TagEditor.h"

#include "theme/Theme.h"
#include "theme/ThemedLabel.h"
#include "theme/TuckleButton.h"

#include "ModelFixture.h"
#include "ShownToolTip.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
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
    for (PlainStyleButton* button : view->findChildren<PlainStyleButton*>(name))
        if (!button->isHidden())
            labels.append(button->label());
    return labels;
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
            QCOMPARE(shownToolTip(editor.findChild<PlainStyleButton*>(QStringLiteral("tagChip"))->toolTip()),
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
            QCOMPARE(sheet.findChild<SheetErrorLine*>()->text(), kMarkup);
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

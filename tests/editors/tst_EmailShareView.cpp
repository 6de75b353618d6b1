// The e-mail share sheet on the real model with a recording mail program: the subject and body
// it hands over, its keys, and what it offers when no mail program takes the message.
#include "MailComposer.h"
#include "ModelFixture.h"
#include "editors/EmailShareView.h"
#include "editors/NoteEditor.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QtTest>

namespace {

// A mail program that keeps every message it is handed.
class RecordingComposer : public MailComposer {
public:
    // The tests switch available off to reach the copy offer.
    bool canCompose() const override { return available; }
    // Returns false and records nothing when takes is off, so a refused message leaves sent empty.
    bool compose(const QString& subject, const QString& body) override
    {
        if (!takes)
            return false;
        sent.append({subject, body});
        return true;
    }

    bool available = true;
    bool takes = true;
    // Each accepted message in order, as a subject and body pair.
    QList<std::pair<QString, QString>> sent;
};

} // namespace

class TestEmailShareView : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ModelFixture> fixture;
    std::shared_ptr<RecordingComposer> composer;
    std::unique_ptr<QWidget> window;
    // A QPointer because the sheet deletes itself on close; it then reads as null, which the tests
    // wait for with QTRY_VERIFY(!sheet).
    QPointer<EmailShareView> sheet;
    SavedLink shared;

    // Reads the fixture's model at each call, since open replaces that model.
    AppModel& model() { return *fixture->model; }
    // The sheet's children are found by object name, so renaming a widget in the view makes these
    // lookups return null.
    QLineEdit* subject() const
    {
        return sheet->findChild<QLineEdit*>(QStringLiteral("subjectLineEdit"));
    }
    QCheckBox* includeNote() const
    {
        return sheet->findChild<QCheckBox*>(QStringLiteral("includeNoteCheckBox"));
    }
    QTextEdit* note() const { return sheet->findChild<QTextEdit*>(QStringLiteral("noteTextEdit")); }
    QAbstractButton* button(const char* name) const
    {
        return sheet->findChild<QAbstractButton*>(QLatin1String(name));
    }
    QLabel* error() const { return sheet->findChild<QLabel*>(QStringLiteral("errorLabel")); }

    // The model (with the given mail program, or none) and a saved link; the sheet on a library
    // window for it, as the library window presents it.
    void open(const QString& title, const QString& savedNote, bool withComposer = true)
    {
        // The composer has to be in the environment before the model is built from it; leaving it
        // out gives a model with no mail program at all.
        AppEnvironment environment = fixture->environment();
        if (withComposer)
            environment.mailComposer = composer;
        Library library;
        shared = ModelFixture::link(QStringLiteral("https://kitchenscience.org/articles/maillard"),
                                    title);
        shared.note = savedNote;
        library.insert({shared});
        // The library is saved first and a new model is created after it, so the model starts from
        // that saved library.
        fixture->saveLibrary(library);
        fixture->model = std::make_unique<AppModel>(environment);
        // Starts sharing the link; the sheet is built on sharingLink, which the tests expect to be
        // cleared once the sheet closes.
        model().share(model().library().links().front());
        window = std::make_unique<QWidget>();
        window->show();
        // Waiting for the parent to be active lets the sheet become the active window, which the
        // key presses need.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        sheet = new EmailShareView(model(), *model().sharingLink(), window.get());
        // Deletion on close is what sets the QPointer to null after a send, a cancel or a copy.
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
        QTRY_COMPARE(QApplication::activeWindow(), sheet.data());
    }

    // Ctrl+Return in the subject field sends from the keyboard.
    void openMailWithKeys() { QTest::keyClick(subject(), Qt::Key_Return, Qt::ControlModifier); }

private Q_SLOTS:
    void init()
    {
        fixture = std::make_unique<ModelFixture>();
        composer = std::make_shared<RecordingComposer>();
    }
    void cleanup()
    {
        // The sheet is deleted before its parent window, then the model goes; deleting an
        // already-null QPointer has no effect.
        delete sheet;
        window.reset();
        fixture.reset();
    }

    void handsTheMailProgramTheSubjectAndBody_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("savedNote");
        QTest::addColumn<bool>("include");
        QTest::addColumn<QString>("typedSubject"); // replaces the subject when not null
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        const QString url = QStringLiteral("https://kitchenscience.org/articles/maillard");
        QTest::newRow("without the note the body is the title and the address")
            << "Toast, explained"
            << "Read the part on sugars" << false << QString() << "Toast, explained"
            << "Toast, explained\n" + url;
        // The note is trimmed of leading and trailing blanks and line breaks, and a blank line
        // separates it from the title.
        QTest::newRow("an included note comes first, trimmed, then a blank line")
            << "Toast, explained"
            << "\n  Read the part on sugars  \n\n"
            << true << QString() << "Toast, explained"
            << "Read the part on sugars\n\nToast, explained\n" + url;
        QTest::newRow("an included note of blanks and line breaks is left out")
            << "Toast, explained"
            << " \n \n"
            << true << QString() << "Toast, explained"
            << "Toast, explained\n" + url;
        // CR and LF each become a space, giving two spaces, and the trailing space is trimmed.
        QTest::newRow("a title over several lines becomes one line in subject and body")
            << "Toast,\r\nexplained "
            << "" << false << QString() << "Toast,  explained"
            << "Toast,  explained\n" + url;
        // Line breaks become spaces and the ends are trimmed, so "  For you\nand the team  "
        // arrives as "For you and the team".
        QTest::newRow(
            "a typed subject with line breaks reaches the mail program as one trimmed line")
            << "Toast"
            << "" << false << "  For you\nand the team  "
            << "For you and the team"
            << "Toast\n" + url;
        // An empty string, unlike a null QString, is typed into the field, so the subject stays
        // empty instead of showing the title.
        QTest::newRow("an emptied subject is an empty subject") << "Toast"
                                                                << "" << false << ""
                                                                << ""
                                                                << "Toast\n" + url;
    }

    void handsTheMailProgramTheSubjectAndBody()
    {
        QFETCH(QString, title);
        QFETCH(QString, savedNote);
        QFETCH(bool, include);
        QFETCH(QString, typedSubject);
        QFETCH(QString, subject);
        QFETCH(QString, body);
        open(title, savedNote);
        // A null typedSubject keeps the subject the sheet opened with.
        if (!typedSubject.isNull())
            this->subject()->setText(typedSubject);
        // The click lands 8 pixels from the left edge at mid-height, so it goes through the real
        // mouse path to the check box.
        if (include)
            QTest::mouseClick(includeNote(), Qt::LeftButton, {},
                              QPoint(8, includeNote()->height() / 2));
        QCOMPARE(includeNote()->isChecked(), include);
        const QByteArray libraryBefore = fixture->libraryBytes();
        openMailWithKeys();
        QCOMPARE(composer->sent.size(), 1);
        QCOMPARE(composer->sent[0].first, subject);
        QCOMPARE(composer->sent[0].second, body);
        // Sending closes the sheet, and with it the model's sharing link.
        QTRY_VERIFY(!sheet);
        QVERIFY(!model().sharingLink());
        QCOMPARE(fixture->libraryBytes(), libraryBefore); // the library is never written
    }

    void opensWithTheTitleAsSubjectAndTheSavedNote()
    {
        open(QStringLiteral("Toast,\nexplained"), QStringLiteral("Read the part on sugars"));
        QCOMPARE(subject()->text(), QStringLiteral("Toast, explained"));
        QCOMPARE(subject()->placeholderText(), QStringLiteral("An article for you"));
        QVERIFY(!includeNote()->isChecked());
        // The note field stays hidden until the box is checked, but it already holds the saved
        // note.
        QVERIFY(!note()->isVisible());
        QCOMPARE(note()->toPlainText(), QStringLiteral("Read the part on sugars"));
        QCOMPARE(sheet->findChild<QPlainTextEdit*>(QStringLiteral("addressText"))->toPlainText(),
                 shared.url);
        // Window-modal, so it blocks only its parent window.
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QVERIFY(!error()->isVisible());
        QVERIFY(!button("copyTextButton")->isVisible());
        QCOMPARE(button("openMailButton")->text(), QStringLiteral("Open Mail ↗"));
    }

    // The note edited here goes into this e-mail only; hiding it keeps what was typed.
    void theNoteIsThisEmailsOnly()
    {
        open(QStringLiteral("Toast"), QStringLiteral("Saved note"));
        includeNote()->setChecked(true);
        QVERIFY(note()->isVisible());
        note()->setPlainText(QStringLiteral("Typed for Sam"));
        includeNote()->setChecked(false);
        QVERIFY(!note()->isVisible());
        includeNote()->setChecked(true);
        // Hiding and showing the field keeps the text typed into it.
        QCOMPARE(note()->toPlainText(), QStringLiteral("Typed for Sam"));
        QTest::mouseClick(button("openMailButton"), Qt::LeftButton);
        QCOMPARE(composer->sent.size(), 1);
        // The body uses the typed note, while both the model and the file on disk keep the saved
        // note.
        QCOMPARE(composer->sent[0].second, QStringLiteral("Typed for Sam\n\nToast\n") + shared.url);
        QCOMPARE(model().library().links().front().note, QStringLiteral("Saved note"));
        QCOMPARE(fixture->libraryOnDisk().links().front().note, QStringLiteral("Saved note"));
    }

    void plainReturnDoesNotSend()
    {
        open(QStringLiteral("Toast"), QString());
        // Plain Return and Enter neither send nor close the sheet.
        QTest::keyClick(subject(), Qt::Key_Return);
        QTest::keyClick(subject(), Qt::Key_Enter);
        QVERIFY(composer->sent.isEmpty());
        QVERIFY(sheet && sheet->isVisible());
        // Ctrl+Enter on the keypad sends like Ctrl+Return.
        QTest::keyClick(subject(), Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
        QCOMPARE(composer->sent.size(), 1);
    }

    void escapeCancelsWithoutSending()
    {
        open(QStringLiteral("Toast"), QString());
        // Escape closes the sheet without sending and ends the share.
        QTest::keyClick(subject(), Qt::Key_Escape);
        QTRY_VERIFY(!sheet);
        QVERIFY(composer->sent.isEmpty());
        QVERIFY(!model().sharingLink());
    }

    void withoutAMailProgramItOffersToCopy_data()
    {
        QTest::addColumn<bool>("withComposer");
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("takes");
        // With no composer in the environment, available and takes go unused.
        QTest::newRow("no mail program at all") << false << true << true;
        QTest::newRow("a mail program that cannot compose") << true << false << true;
        QTest::newRow("a mail program that refuses the message") << true << true << false;
    }

    void withoutAMailProgramItOffersToCopy()
    {
        QFETCH(bool, withComposer);
        QFETCH(bool, available);
        QFETCH(bool, takes);
        composer->available = available;
        composer->takes = takes;
        open(QStringLiteral("Toast"), QStringLiteral("Saved"), withComposer);
        subject()->setText(QStringLiteral("For Sam"));
        includeNote()->setChecked(true);
        // All three failures end the same way: the sheet stays open with an error line and a copy
        // button, and the subject, check box and note are kept as entered.
        QTest::mouseClick(button("openMailButton"), Qt::LeftButton);
        QVERIFY(sheet && sheet->isVisible());
        QVERIFY(error()->isVisible());
        QCOMPARE(error()->text(),
                 QStringLiteral("Mail isn’t available. Set up an email app, or copy this draft."));
        // Plain text format keeps the message from being read as rich text.
        QCOMPARE(error()->textFormat(), Qt::PlainText);
        QVERIFY(button("copyTextButton")->isVisible());
        QCOMPARE(button("copyTextButton")->text(), QStringLiteral("Copy email text"));
        QCOMPARE(subject()->text(), QStringLiteral("For Sam"));
        QVERIFY(includeNote()->isChecked());
        QCOMPARE(note()->toPlainText(), QStringLiteral("Saved"));

        // Copy puts the body alone on the clipboard, replacing what was there, and closes.
        fixture->pasteboard->setContents({{QStringLiteral("text/html"), QByteArray("<b>old</b>")}});
        QTest::mouseClick(button("copyTextButton"), Qt::LeftButton);
        QCOMPARE(fixture->pasteboard->string(),
                 std::optional(QStringLiteral("Saved\n\nToast\n") + shared.url));
        QCOMPARE(fixture->pasteboard->types(), QStringList{QStringLiteral("text/plain")});
        QTRY_VERIFY(!sheet);
        QVERIFY(!model().sharingLink());
        QVERIFY(composer->sent.isEmpty());
    }

    // A later Open Mail tries again; the failure line stays until the sheet closes.
    void aLaterOpenMailTriesAgain()
    {
        // The first attempt fails; turning the program on without reopening shows that the next
        // Ctrl+Return tries again instead of keeping the failure.
        composer->available = false;
        open(QStringLiteral("Toast"), QString());
        openMailWithKeys();
        QVERIFY(error()->isVisible());
        composer->available = true;
        openMailWithKeys();
        QCOMPARE(composer->sent.size(), 1);
        QTRY_VERIFY(!sheet);
    }
};

QTEST_MAIN(TestEmailShareView)
#include "tst_EmailShareView.moc"

// The add-link and link-detail sheets on a real model: what they save, their keys, their
// states while the model works, and the error line.
#include "editors/AddLinkView.h"
#include "editors/LinkDetailView.h"
#include "editors/NoteEditor.h"
#include "theme/PlainButton.h"
#include "theme/ErrorLine.h"
#include "editors/TagEditor.h"

#include "theme/Theme.h"
#include "theme/ThemedLabel.h"
#include "theme/TuckleButton.h"

#include "ModelFixture.h"

#include "days/LinkDay.h"
#include "days/ReferenceTime.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimeZone>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

namespace {

// The one address the sheets save and show. DetailFixture stores it, and
// aDuplicateClosesTheSheetAndAddsNothing types it back with an upper-case scheme and host so that
// it counts as a duplicate.
const QString kExample = QStringLiteral("https://news.example/article");

// Makes the next library write fail: a folder stands where the file goes.
void blockWrites(const ModelFixture& fixture)
{
    // Removing the file first leaves the path free, so mkpath can put a folder exactly where the
    // library file goes. Any later write to that path then fails until allowWrites runs.
    QFile::remove(fixture.libraryPath);
    // A failed QVERIFY here records the failure and returns only from this helper. The calling
    // test carries on, so its own checks are what then fail.
    QVERIFY(QDir().mkpath(fixture.libraryPath));
}

// Undoes blockWrites by deleting the folder, so the next write can create the library file again.
// Call it only after blockWrites on the same fixture.
void allowWrites(const ModelFixture& fixture)
{
    QVERIFY(QDir(fixture.libraryPath).removeRecursively());
}

// Works for both sheet types. It returns false when the sheet has not become the active window
// within QTest::qWaitFor's default timeout, so callers wrap it in QVERIFY.
template <class Sheet>
bool openActive(Sheet& sheet)
{
    // QDialog::open shows the sheet window-modally and returns at once, so the test keeps running
    // while the sheet is up.
    sheet.open();
    // The offscreen platform leaves the library window active; a window manager would
    // activate the sheet.
    sheet.activateWindow();
    return QTest::qWaitFor([&] { return QApplication::activeWindow() == &sheet; });
}

// Finds the first stored link whose address equals url exactly, with no trimming and no case
// folding. It returns nullptr when there is none, so tests QVERIFY the result before reading it.
const SavedLink* storedLink(const AppModel& model, const QString& url)
{
    for (const SavedLink& link : model.library().links())
        if (link.url == url)
            return &link;
    return nullptr;
}

// Lists the menu's action texts in order and writes each separator as "—". That lets the _data
// rows give a separator's place in a plain string list.
QStringList menuTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("—") : action->text());
    return texts;
}

} // namespace

// Each slot builds its own ModelFixture, so no library state passes from one test to the next.
// Only the library window in m_window is shared, and each sheet is parented to it.
class LinkSheets : public QObject {
    Q_OBJECT

private:
    // A library window for the sheets to sit on.
    std::unique_ptr<QWidget> m_window;

    // Holds one add-link sheet and the children the tests drive, found by object name. A test may
    // start the model itself before build() to give it an error or a filter. It may also call
    // build() a second time to get a fresh sheet on the same model.
    struct AddFixture {
        ModelFixture fixture;
        AppModel* model = nullptr;
        std::unique_ptr<AddLinkView> sheet;
        QLineEdit* url = nullptr;
        QLineEdit* title = nullptr;
        NoteEditor* note = nullptr;
        TagEditor* tags = nullptr;
        SageButton* save = nullptr;
        ErrorLine* error = nullptr;

        // Each pointer below is nullptr when no child has that object name, so a renamed widget
        // shows up as a crash in the test that uses it.
        void build(QWidget* window)
        {
            // The fixture is started only once. A second build() reuses the model together with
            // its error, filter and library.
            if (!model)
                model = &fixture.start();
            // Assigning to sheet destroys any earlier sheet, and the child pointers are looked up
            // again from the new one.
            sheet = std::make_unique<AddLinkView>(*model, window);
            url = sheet->findChild<QLineEdit*>(QStringLiteral("urlLineEdit"));
            title = sheet->findChild<QLineEdit*>(QStringLiteral("titleLineEdit"));
            note = sheet->findChild<NoteEditor*>(QStringLiteral("noteEditor"));
            tags = sheet->findChild<TagEditor*>(QStringLiteral("tagEditor"));
            save = sheet->findChild<SageButton*>(QStringLiteral("saveButton"));
            error = sheet->findChild<ErrorLine*>(QStringLiteral("errorLabel"));
        }
    };

    // Seeds the library file with one link (kExample, title "An article", tag "Design", browser
    // "Manual", note "Read again") before the model starts. The sheet therefore edits a link the
    // model loaded itself.
    struct DetailFixture {
        ModelFixture fixture;
        AppModel* model = nullptr;
        SavedLink link;
        std::unique_ptr<LinkDetailView> sheet;

        // archived decides which options menu the sheet offers: Archive for a library link,
        // Restore and Delete for an archived one.
        void build(QWidget* window, bool archived = false)
        {
            SavedLink stored = ModelFixture::link(kExample, QStringLiteral("An article"), {QStringLiteral("Design")});
            stored.browser = QStringLiteral("Manual");
            stored.note = QStringLiteral("Read again");
            stored.isArchived = archived;
            Library library;
            library.insert({stored});
            // The library has to be saved before start(), because the model reads the file when it
            // starts.
            fixture.saveLibrary(library);
            model = &fixture.start();
            // The link is taken back from the model rather than from `stored`, so it carries every
            // field the model fills in, such as createdAt, which detailShowsTheLink reads.
            link = model->library().links().first();
            sheet = std::make_unique<LinkDetailView>(*model, link, window);
        }
        // Looks up a sheet child by type and object name and returns nullptr when none matches.
        template <class T>
        T* child(const QString& name) const { return sheet->findChild<T*>(name); }
    };

private Q_SLOTS:
    // Runs once before every other slot.
    void initTestCase()
    {
        // Test mode sends QStandardPaths' writable locations to test folders, so the tests never
        // touch a real user library.
        QStandardPaths::setTestModeEnabled(true);
        Theme::setApplicationAppearance(AppAppearance::black);
        // Every sheet sits on this window. It is shown and must be exposed before any test, so
        // that openActive has a visible parent to activate the sheet over.
        m_window = std::make_unique<QWidget>();
        m_window->resize(750, 680);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // Destroys the window once all test slots have run.
    void cleanupTestCase() { m_window.reset(); }

    // --- The model's error line ---------------------------------------------------------------

    void successfulAddOrUpdateClearsTheModelsError()
    {
        // The model alone, with no sheet: which calls clear a pending error and which set their
        // own.
        ModelFixture fixture;
        AppModel& model = fixture.start();
        // The same stale error is set again before each call, so each QVERIFY(!model.error())
        // shows that this one call cleared it.
        model.setError(QStringLiteral("Export failed: the disk is full."));
        QVERIFY(model.add(kExample, QStringLiteral("A"), QStringLiteral("Inbox"), {}, {}));
        QVERIFY(!model.error());
        model.setError(QStringLiteral("Export failed: the disk is full."));
        // Adding an address that is already stored still returns true, and it clears the error
        // like a new add does.
        QVERIFY(model.add(kExample, QStringLiteral("again"), QStringLiteral("Inbox"), {}, {})); // a duplicate
        QVERIFY(!model.error());
        model.setError(QStringLiteral("Export failed: the disk is full."));
        SavedLink edited = model.library().links().first();
        edited.title = QStringLiteral("B");
        QVERIFY(model.update(edited));
        QVERIFY(!model.error());
        // A refusal keeps its own text.
        QVERIFY(!model.add(QStringLiteral("nonsense"), {}, QStringLiteral("Inbox"), {}, {}));
        QCOMPARE(model.error(), std::optional<QString>(QStringLiteral("Enter a complete web address beginning with https:// or http://.")));
    }

    // A sheet shows only errors raised while it is open, and not an error the model already held
    // when the sheet opened.
    void sheetShowsOnlyErrorsRaisedWhileOpen()
    {
        AddFixture f;
        f.model = &f.fixture.start();
        // This error is set before the sheet exists, so the hidden error line checked below shows
        // that old errors are not carried onto a new sheet.
        f.model->setError(QStringLiteral("Export failed: the disk is full."));
        f.build(m_window.get());
        QVERIFY(openActive(*f.sheet));
        QVERIFY(f.error->isHidden());

        // A failed write while open shows; the sheet keeps everything as typed.
        blockWrites(f.fixture);
        QTest::keyClicks(f.url, kExample);
        QTest::keyClicks(f.title, QStringLiteral("Kept"));
        QTest::keyClick(f.url, Qt::Key_Return, Qt::ControlModifier);
        // flush makes the pending write happen now, so the failure is in the model's error before
        // the checks run.
        f.model->flush();
        QVERIFY(f.sheet->isVisible());
        QVERIFY(!f.error->isHidden());
        QVERIFY(f.error->text().startsWith(QStringLiteral("Couldn’t write to your library. ")));
        // The line shows the model's own text word for word, not a message of its own.
        QCOMPARE(f.error->text(), *f.model->error());
        QCOMPARE(f.url->text(), kExample);
        QCOMPARE(f.title->text(), QStringLiteral("Kept"));
        QCOMPARE(f.save->text(), QStringLiteral("Save link"));
        QVERIFY(f.save->isEnabled());
        // Kept so the second sheet can be shown to raise the very same text.
        const QString failure = *f.model->error();

        // The same failure is stale for the next sheet, until that sheet raises it again.
        f.sheet->reject();
        f.build(m_window.get());
        QVERIFY(openActive(*f.sheet));
        QVERIFY(f.error->isHidden());
        QTest::keyClicks(f.url, kExample);
        QTest::keyClick(f.url, Qt::Key_Return, Qt::ControlModifier);
        f.model->flush();
        // The text equals the stale failure, yet the line below is shown, because this sheet
        // raised it again while it was open.
        QCOMPARE(*f.model->error(), failure);
        QVERIFY(!f.error->isHidden());

        // The error goes with a successful save, and so does the sheet.
        allowWrites(f.fixture);
        // The same key again, now that writes can succeed. The successful save clears both the
        // error and the line, and accepts the sheet.
        QTest::keyClick(f.url, Qt::Key_Return, Qt::ControlModifier);
        f.model->flush();
        QVERIFY(!f.model->error());
        QVERIFY(f.error->isHidden());
        QCOMPARE(f.sheet->result(), int(QDialog::Accepted));
        QVERIFY(!f.sheet->isVisible());
    }

    // --- Add-link sheet -----------------------------------------------------------------------

    void saveNeedsACompleteWebAddress_data()
    {
        // Each row gives what is typed into the address field and whether Save is enabled for it.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("nothing typed") << QString() << false;
        QTest::newRow("a bare word without a scheme") << QStringLiteral("example") << false;
        QTest::newRow("a host without a scheme") << QStringLiteral("example.com") << false;
        QTest::newRow("an https address") << QStringLiteral("https://example.com") << true;
        // Spaces around the address are allowed: the address is judged after trimming.
        QTest::newRow("an http address with spaces around it") << QStringLiteral("  http://example.com/a  ") << true;
        // An address carrying a user name and password keeps Save disabled, even with an https
        // scheme.
        QTest::newRow("an address with a user name and password") << QStringLiteral("https://me:pw@example.com") << false;
        QTest::newRow("another scheme") << QStringLiteral("ftp://example.com") << false;
        QTest::newRow("a scheme without a host") << QStringLiteral("https://") << false;
    }

    // For each row, Ctrl+Return is pressed as well, which saves one link only when Save was
    // enabled. Otherwise nothing is stored and the sheet stays open.
    void saveNeedsACompleteWebAddress()
    {
        QFETCH(QString, typed);
        QFETCH(bool, enabled);
        AddFixture f;
        f.build(m_window.get());
        QVERIFY(openActive(*f.sheet));
        // The address field must have focus as soon as the sheet is open, so keyClicks below go
        // straight into it.
        QVERIFY(f.url->hasFocus());
        QTest::keyClicks(f.url, typed);
        QCOMPARE(f.save->isEnabled(), enabled);
        // Ctrl+Return is sent even when Save is disabled, to show that the key does not get around
        // the disabled button.
        QTest::keyClick(f.url, Qt::Key_Return, Qt::ControlModifier);
        f.model->flush();
        QCOMPARE(f.model->library().links().size(), enabled ? 1 : 0);
        QCOMPARE(f.sheet->isVisible(), !enabled);
    }

    // One save carries every field into the model, along with the defaults the sheet supplies.
    void saveHandsEverythingToTheModel()
    {
        AddFixture f;
        f.build(m_window.get());
        QVERIFY(openActive(*f.sheet));
        // storedLink compares addresses exactly, so finding kExample below shows the surrounding
        // spaces were trimmed before storing.
        QTest::keyClicks(f.url, QStringLiteral("  ") + kExample + QStringLiteral(" "));
        QTest::keyClicks(f.title, QStringLiteral("Worth keeping"));
        f.note->setText(QStringLiteral("Line one\nline two"));
        f.tags->setTags({QStringLiteral("Design")});
        // Commas turn "#ux" and "design" into chips as they are typed ("design" is the chip
        // already); "news" is never confirmed and is saved all the same.
        QTest::keyClicks(f.tags->inputField(), QStringLiteral("#ux, design, news"));
        // Only the text after the last comma stays in the field, with its leading space.
        QCOMPARE(f.tags->input(), QStringLiteral(" news"));
        QTest::mouseClick(f.save, Qt::LeftButton);
        f.model->flush();

        const SavedLink* saved = storedLink(*f.model, kExample);
        QVERIFY(saved);
        QCOMPARE(saved->title, QStringLiteral("Worth keeping"));
        QCOMPARE(saved->note, QStringLiteral("Line one\nline two"));
        // The order is the existing chip, then "ux" without its "#", then the unconfirmed "news".
        // The typed "design" matches "Design" and adds nothing.
        QCOMPARE(saved->tags, (QStringList{QStringLiteral("Design"), QStringLiteral("ux"), QStringLiteral("news")}));
        // The add sheet offers no browser or collection field here, so the stored values "Manual"
        // and "Inbox" come from the sheet and model.
        QCOMPARE(saved->browser, QStringLiteral("Manual"));
        QCOMPARE(saved->collection, QStringLiteral("Inbox"));
        QCOMPARE(f.sheet->result(), int(QDialog::Accepted));
        QCOMPARE(f.model->toast()->message, QStringLiteral("Link saved"));
    }

    // Each row gives the model's filter and the collection a new link goes into. Only an exact
    // collection name is kept. "All links", "Favorites", "Archive" and a name that differs only in
    // case all fall back to "Inbox".
    void newLinkGoesIntoTheCollectionOnShow_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("collection");
        QTest::newRow("a collection scope") << QStringLiteral("Read later") << QStringLiteral("Read later");
        QTest::newRow("all links") << QStringLiteral("All links") << QStringLiteral("Inbox");
        QTest::newRow("favorites") << QStringLiteral("Favorites") << QStringLiteral("Inbox");
        QTest::newRow("archive") << QStringLiteral("Archive") << QStringLiteral("Inbox");
        QTest::newRow("a collection name in another case") << QStringLiteral("read later") << QStringLiteral("Inbox");
    }

    void newLinkGoesIntoTheCollectionOnShow()
    {
        QFETCH(QString, filter);
        QFETCH(QString, collection);
        AddFixture f;
        f.model = &f.fixture.start();
        // The filter is set before build(), and the sheet reads it when shown, as the comparison
        // below checks.
        f.model->setFilter(filter);
        f.build(m_window.get());
        QVERIFY(openActive(*f.sheet));
        QCOMPARE(f.sheet->collection(), collection);
        QTest::keyClicks(f.url, kExample);
        QTest::mouseClick(f.save, Qt::LeftButton);
        f.model->flush();
        QCOMPARE(storedLink(*f.model, kExample)->collection, collection);
    }

    // Each row gives whether the clipboard holds text, what it holds, and what the address field
    // shows after the paste button is pressed.
    void pasteURLTakesTheClipboardTextTrimmed_data()
    {
        QTest::addColumn<bool>("hasText");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("field");
        QTest::newRow("an address with spaces and a line break")
            << true << QStringLiteral("  https://example.com/x \n") << QStringLiteral("https://example.com/x");
        QTest::newRow("text that is not an address is taken as it is")
            << true << QStringLiteral(" not a link ") << QStringLiteral("not a link");
        // With only image data on the clipboard, the field keeps "typed" unchanged.
        QTest::newRow("no text on the clipboard keeps what was typed") << false << QString() << QStringLiteral("typed");
    }

    void pasteURLTakesTheClipboardTextTrimmed()
    {
        QFETCH(bool, hasText);
        QFETCH(QString, clipboard);
        QFETCH(QString, field);
        AddFixture f;
        f.build(m_window.get());
        // The clipboard is filled before the sheet opens, so the paste button reads the fixture's
        // pasteboard as it stands.
        if (hasText)
            f.fixture.pasteboard->clearContentsAndSetString(clipboard);
        else
            f.fixture.pasteboard->setContents({{QStringLiteral("image/png"), QByteArray("png")}});
        QVERIFY(openActive(*f.sheet));
        QTest::keyClicks(f.url, QStringLiteral("typed"));
        QTest::mouseClick(f.sheet->findChild<QuietButton*>(QStringLiteral("pasteButton")), Qt::LeftButton);
        QCOMPARE(f.url->text(), field);
    }

    // Each row gives a child's object name, a key and modifiers, whether a link is saved, and
    // whether the sheet stays open.
    void keysOfTheAddSheet_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("open");
        QTest::newRow("Ctrl+Return in the address saves") << "urlLineEdit" << int(Qt::Key_Return) << int(Qt::ControlModifier) << true << false;
        // A keypad Enter arrives with KeypadModifier, so this row checks that the extra modifier
        // does not stop the save.
        QTest::newRow("Ctrl+Enter on the keypad saves")
            << "urlLineEdit" << int(Qt::Key_Enter) << int(Qt::ControlModifier | Qt::KeypadModifier) << true << false;
        // "noteTextEdit" names the text edit inside the note editor, where plain Return would only
        // start a new line.
        QTest::newRow("Ctrl+Return in the note saves") << "noteTextEdit" << int(Qt::Key_Return) << int(Qt::ControlModifier) << true << false;
        QTest::newRow("Return in the address does not save") << "urlLineEdit" << int(Qt::Key_Return) << 0 << false << true;
        QTest::newRow("Return in the title does not save") << "titleLineEdit" << int(Qt::Key_Return) << 0 << false << true;
        QTest::newRow("Enter in the title does not save") << "titleLineEdit" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false << true;
        QTest::newRow("Escape closes without saving") << "titleLineEdit" << int(Qt::Key_Escape) << 0 << false << false;
    }

    // A valid address is typed first, so Save is enabled and only the key decides whether a link
    // is stored.
    void keysOfTheAddSheet()
    {
        QFETCH(QString, field);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, saved);
        QFETCH(bool, open);
        AddFixture f;
        f.build(m_window.get());
        QVERIFY(openActive(*f.sheet));
        QTest::keyClicks(f.url, kExample);
        QWidget* target = f.sheet->findChild<QWidget*>(field);
        target->setFocus();
        QVERIFY(target->hasFocus());
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        f.model->flush();
        QCOMPARE(f.model->library().links().size(), saved ? 1 : 0);
        QCOMPARE(f.sheet->isVisible(), open);
        // result() is checked only once the sheet has closed: Accepted after a save, Rejected
        // after Escape.
        if (!open)
            QCOMPARE(f.sheet->result(), int(saved ? QDialog::Accepted : QDialog::Rejected));
    }

    // Cancel must leave the model untouched. The spy shows libraryChanged is never emitted, and no
    // toast appears either.
    void cancelClosesWithoutAModelCall()
    {
        AddFixture f;
        f.build(m_window.get());
        QVERIFY(openActive(*f.sheet));
        QTest::keyClicks(f.url, kExample);
        QSignalSpy library(f.model, &AppModel::libraryChanged);
        QTest::mouseClick(f.sheet->findChild<PlainButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
        QCOMPARE(f.sheet->result(), int(QDialog::Rejected));
        QVERIFY(!f.sheet->isVisible());
        QVERIFY(library.isEmpty());
        QVERIFY(!f.model->toast());
    }

    // The showToast hook runs while the add is still in progress, which is the only point where
    // the sheet's busy state can be seen.
    void saveIsDisabledWhileTheModelWorks()
    {
        AddFixture f;
        f.build(m_window.get());
        QVERIFY(openActive(*f.sheet));
        QTest::keyClicks(f.url, kExample);
        // The model raises its notice during the add: look at the sheet from there, and try
        // to save a second time.
        QString title;
        bool enabled = true;
        bool saving = false;
        f.model->showToast = [&](const CaptureNotice&) {
            title = f.save->text();
            enabled = f.save->isEnabled();
            saving = f.sheet->isSaving();
            // A second save is tried both by key and by click while the first is still running.
            QTest::keyClick(f.url, Qt::Key_Return, Qt::ControlModifier);
            QTest::mouseClick(f.save, Qt::LeftButton);
        };
        QTest::keyClick(f.url, Qt::Key_Return, Qt::ControlModifier);
        f.model->flush();
        QCOMPARE(title, QStringLiteral("Saving…"));
        QVERIFY(!enabled);
        QVERIFY(saving);
        // Only one link is stored, so saves made while the sheet is saving are ignored. isSaving
        // is cleared once the add finishes.
        QCOMPARE(f.model->library().links().size(), 1);
        QVERIFY(!f.sheet->isSaving());
    }

    // The link is first added straight through the model and written out, so the sheet's save
    // meets an existing link.
    void aDuplicateClosesTheSheetAndAddsNothing()
    {
        AddFixture f;
        f.model = &f.fixture.start();
        QVERIFY(f.model->add(kExample, QStringLiteral("First"), QStringLiteral("Inbox"), {}, {}));
        f.model->flush();
        f.build(m_window.get());
        QVERIFY(openActive(*f.sheet));
        // The scheme and host differ only in case from kExample, and this still counts as the same
        // link: nothing is added, an "Already saved" toast appears, and the sheet closes as
        // accepted.
        QTest::keyClicks(f.url, QStringLiteral("HTTPS://NEWS.example/article"));
        QTest::mouseClick(f.save, Qt::LeftButton);
        f.model->flush();
        QCOMPARE(f.model->library().links().size(), 1);
        QCOMPARE(f.model->toast()->title, QStringLiteral("Already saved"));
        QCOMPARE(f.sheet->result(), int(QDialog::Accepted));
    }

    // --- Link-detail sheet --------------------------------------------------------------------

    void detailShowsTheLink()
    {
        // Checks what the detail sheet shows for the seeded link.
        DetailFixture f;
        f.build(m_window.get());
        QVERIFY(openActive(*f.sheet));
        QCOMPARE(f.child<ThemedLabel>(QStringLiteral("domainLabel"))->text(), QStringLiteral("news.example"));
        // The expected day is built the way the sheet builds it, from createdAt in the system time
        // zone and the default locale, so the check holds on any machine.
        const QString day = LinkDay::abbreviatedDate(ReferenceTime::toDateTime(f.link.createdAt),
                                                     QTimeZone::systemTimeZone(), QLocale());
        QCOMPARE(f.child<ThemedLabel>(QStringLiteral("savedFromLabel"))->text(), QStringLiteral("Saved from Manual · ") + day);
        // The date line shows a day only, so it holds no time of day with a colon.
        QVERIFY(!day.contains(u':')); // a day, no time
        QCOMPARE(f.child<QLineEdit>(QStringLiteral("titleLineEdit"))->text(), QStringLiteral("An article"));
        QCOMPARE(f.child<QPlainTextEdit>(QStringLiteral("addressText"))->toPlainText(), kExample);
        QVERIFY(f.child<QPlainTextEdit>(QStringLiteral("addressText"))->isReadOnly());
        QCOMPARE(f.child<NoteEditor>(QStringLiteral("noteEditor"))->text(), QStringLiteral("Read again"));
        QCOMPARE(f.child<TagEditor>(QStringLiteral("tagEditor"))->tags(), QStringList{QStringLiteral("Design")});
        QCOMPARE(f.child<TuckleIconButton>(QStringLiteral("openButton"))->toolTip(), QStringLiteral("Open link"));
        QCOMPARE(f.sheet->width(), 510);
    }

    // Each row gives whether the link is archived and the options menu's texts in order. "—" marks
    // a separator.
    void menuOffersDeletionOnlyForArchivedLinks_data()
    {
        QTest::addColumn<bool>("archived");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("a link in the library") << false << QStringList{"Copy link", "Archive link"};
        QTest::newRow("an archived link")
            << true << QStringList{"Copy link", "Restore to library", "—", "Delete permanently…"};
    }

    // The menu is read without opening the sheet, so it already exists once the sheet is
    // constructed.
    void menuOffersDeletionOnlyForArchivedLinks()
    {
        QFETCH(bool, archived);
        QFETCH(QStringList, items);
        DetailFixture f;
        f.build(m_window.get(), archived);
        QCOMPARE(menuTexts(f.sheet->optionsMenu()), items);
    }

    void archiveOrRestoreClosesTheSheet_data()
    {
        QTest::addColumn<bool>("archived");
        QTest::newRow("archive") << false;
        QTest::newRow("restore") << true;
    }

    // Action 1 is "Archive link" for a library link and "Restore to library" for an archived one.
    // Either flips isArchived and accepts the sheet.
    void archiveOrRestoreClosesTheSheet()
    {
        QFETCH(bool, archived);
        DetailFixture f;
        f.build(m_window.get(), archived);
        QVERIFY(openActive(*f.sheet));
        f.sheet->optionsMenu()->actions().at(1)->trigger();
        QCOMPARE(f.model->library().links().first().isArchived, !archived);
        QCOMPARE(f.sheet->result(), int(QDialog::Accepted));
        QVERIFY(!f.sheet->isVisible());
    }

    // Action 0, "Copy link", puts the address on the fixture's pasteboard and raises a toast, but
    // does not close the sheet.
    void copyKeepsTheSheetOpen()
    {
        DetailFixture f;
        f.build(m_window.get());
        QVERIFY(openActive(*f.sheet));
        f.sheet->optionsMenu()->actions().at(0)->trigger();
        QCOMPARE(f.fixture.pasteboard->string(), std::optional<QString>(kExample));
        QCOMPARE(f.model->toast()->message, QStringLiteral("Link copied"));
        QVERIFY(f.sheet->isVisible());
    }

    // Only an archived link has "Delete permanently…", and it is always the menu's last action.
    void deletingNeedsTheConfirmation()
    {
        DetailFixture f;
        f.build(m_window.get(), true);
        QVERIFY(openActive(*f.sheet));

        f.sheet->optionsMenu()->actions().last()->trigger();
        // deleteConfirmation() returns the box while it is up and nullptr once it is dismissed.
        // The box appears asynchronously, hence QTRY_VERIFY.
        QMessageBox* box = f.sheet->deleteConfirmation();
        QVERIFY(box);
        QTRY_VERIFY(box->isVisible());
        QCOMPARE(box->text(), QStringLiteral("Delete this link?"));
        QCOMPARE(box->informativeText(), QStringLiteral("This permanently removes the link and its note from Tuckery."));
        // Cancelling the box deletes nothing, and the sheet stays open.
        QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("cancelDeleteButton")), Qt::LeftButton);
        QTRY_VERIFY(!f.sheet->deleteConfirmation());
        QCOMPARE(f.model->library().links().size(), 1);
        QVERIFY(f.sheet->isVisible());

        f.sheet->optionsMenu()->actions().last()->trigger();
        box = f.sheet->deleteConfirmation();
        QTRY_VERIFY(box->isVisible());
        // Confirming removes the link at once, with no flush needed for the in-memory library, and
        // closes the sheet as accepted.
        QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("deleteButton")), Qt::LeftButton);
        QVERIFY(f.model->library().links().isEmpty());
        QCOMPARE(f.sheet->result(), int(QDialog::Accepted));
        QVERIFY(!f.sheet->isVisible());
    }

    // A title cleared to nothing is stored as an empty string.
    void saveWritesTitleNoteAndTags()
    {
        DetailFixture f;
        f.build(m_window.get());
        QVERIFY(openActive(*f.sheet));
        f.child<QLineEdit>(QStringLiteral("titleLineEdit"))->clear();
        f.child<NoteEditor>(QStringLiteral("noteEditor"))->setText(QStringLiteral("New note"));
        // A typed tag equal to the chip but for case is not added twice.
        QTest::keyClicks(f.child<TagEditor>(QStringLiteral("tagEditor"))->inputField(), QStringLiteral("design"));
        QTest::mouseClick(f.child<SageButton>(QStringLiteral("saveButton")), Qt::LeftButton);
        f.model->flush();
        QCOMPARE(f.model->library().links().first().title, QString()); // stored as typed
        QCOMPARE(f.model->library().links().first().note, QStringLiteral("New note"));
        QCOMPARE(f.model->library().links().first().tags, QStringList{QStringLiteral("Design")});
        QCOMPARE(f.sheet->result(), int(QDialog::Accepted));
    }

    // "Alpha" is typed without a comma. The Ctrl+Return save turns it into a chip first, even
    // though the write then fails.
    void failedSaveKeepsTheMergedChips()
    {
        DetailFixture f;
        f.build(m_window.get());
        QVERIFY(openActive(*f.sheet));
        auto* tags = f.child<TagEditor>(QStringLiteral("tagEditor"));
        QTest::keyClicks(tags->inputField(), QStringLiteral("Alpha"));
        blockWrites(f.fixture);
        QTest::keyClick(tags->inputField(), Qt::Key_Return, Qt::ControlModifier);
        f.model->flush();
        QVERIFY(f.sheet->isVisible());
        QCOMPARE(tags->tags(), (QStringList{QStringLiteral("Design"), QStringLiteral("Alpha")}));
        // After the failed save the chip is kept and the field still holds the typed text, so a
        // second save does not add "Alpha" twice.
        QCOMPARE(tags->input(), QStringLiteral("Alpha")); // the typed text stays
        QVERIFY(!f.child<ErrorLine>(QStringLiteral("errorLabel"))->isHidden());
        QCOMPARE(f.child<SageButton>(QStringLiteral("saveButton"))->text(), QStringLiteral("Save changes"));

        // With writes allowed again, the same keys store both tags and accept the sheet.
        allowWrites(f.fixture);
        QTest::keyClick(tags->inputField(), Qt::Key_Return, Qt::ControlModifier);
        f.model->flush();
        QCOMPARE(f.model->library().links().first().tags, (QStringList{QStringLiteral("Design"), QStringLiteral("Alpha")}));
        QCOMPARE(f.sheet->result(), int(QDialog::Accepted));
    }

    // The error is set before a new sheet replaces the one build() made, so that error is stale
    // for the sheet under test.
    void aVanishedLinkRefusesWithoutAnOldError()
    {
        DetailFixture f;
        f.build(m_window.get());
        f.model->setError(QStringLiteral("Export failed: the disk is full."));
        f.sheet = std::make_unique<LinkDetailView>(*f.model, f.link, m_window.get());
        QVERIFY(openActive(*f.sheet));
        // The link is deleted from the model while its sheet is open. The save that follows is
        // refused: the sheet stays open, the stale error stays hidden, and the sheet is not left
        // saving.
        f.model->deleteLink(f.link);
        f.sheet->save();
        QVERIFY(f.sheet->isVisible());
        QVERIFY(f.child<ErrorLine>(QStringLiteral("errorLabel"))->isHidden());
        QVERIFY(!f.sheet->isSaving());
    }

    // The same columns as the add-sheet keys. "tagInputLineEdit" is the tag editor's input, where
    // plain Return makes chips.
    void keysOfTheDetailSheet_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("open");
        QTest::newRow("Ctrl+Return in the title saves") << "titleLineEdit" << int(Qt::Key_Return) << int(Qt::ControlModifier) << true << false;
        QTest::newRow("Ctrl+Enter in the note saves")
            << "noteTextEdit" << int(Qt::Key_Enter) << int(Qt::ControlModifier | Qt::KeypadModifier) << true << false;
        QTest::newRow("Return in the title does not save") << "titleLineEdit" << int(Qt::Key_Return) << 0 << false << true;
        QTest::newRow("Return in the tag field makes chips, not a save") << "tagInputLineEdit" << int(Qt::Key_Return) << 0 << false << true;
        QTest::newRow("Escape closes and drops the edits") << "titleLineEdit" << int(Qt::Key_Escape) << 0 << false << false;
    }

    // The title is always edited first, so the stored title shows whether the key saved.
    void keysOfTheDetailSheet()
    {
        QFETCH(QString, field);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, saved);
        QFETCH(bool, open);
        DetailFixture f;
        f.build(m_window.get());
        QVERIFY(openActive(*f.sheet));
        // End moves the cursor past "An article", so the typed text is appended to the title.
        QTest::keyClick(f.child<QLineEdit>(QStringLiteral("titleLineEdit")), Qt::Key_End);
        QTest::keyClicks(f.child<QLineEdit>(QStringLiteral("titleLineEdit")), QStringLiteral(" (edited)"));
        QWidget* target = f.sheet->findChild<QWidget*>(field);
        target->setFocus();
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        f.model->flush();
        QCOMPARE(f.model->library().links().first().title,
                 saved ? QStringLiteral("An article (edited)") : QStringLiteral("An article"));
        QCOMPARE(f.sheet->isVisible(), open);
    }

    // An address with a scheme other than http or https cannot be opened. Pressing the open button
    // shows the model's error on this sheet and leaves the sheet open.
    void openingAnInvalidAddressShowsTheModelsError()
    {
        ModelFixture fixture;
        AppModel& model = fixture.start();
        SavedLink odd = ModelFixture::link(QStringLiteral("notes://nowhere"), QStringLiteral("Odd"));
        LinkDetailView sheet(model, odd, m_window.get());
        QVERIFY(openActive(sheet));
        QTest::mouseClick(sheet.findChild<TuckleIconButton*>(QStringLiteral("openButton")), Qt::LeftButton);
        auto* line = sheet.findChild<ErrorLine*>(QStringLiteral("errorLabel"));
        QVERIFY(!line->isHidden());
        QCOMPARE(line->text(), QStringLiteral("This link is not a valid web address."));
        QVERIFY(sheet.isVisible());
    }
};

// QTEST_MAIN supplies main(), creates the application object and runs the private slots in the
// order they are declared, each _data slot feeding the rows of the test that shares its name.
QTEST_MAIN(LinkSheets)
#include "tst_LinkSheets.moc"

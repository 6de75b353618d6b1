// The capture editor's content on a real model: focus, keys, what it saves, Cancel, and the
// editor staying as typed when the save fails.
#include "theme/PlainButton.h"
#include "editors/QuickCaptureView.h"
#include "editors/TagEditor.h"

#include "theme/Theme.h"
#include "theme/ThemedLabel.h"
#include "theme/TuckleButton.h"

#include "ModelFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// The page address of the captured link; stored() finds the saved copy by matching this exact URL.
const QString kPage = QStringLiteral("https://www.example.com/read/this");

// The model with a capture draft open in an editor hosted by a plain window, as the shell's
// panel hosts it.
struct CaptureFixture {
    ModelFixture fixture;
    AppModel* model = nullptr;
    std::unique_ptr<QWidget> panel;
    QuickCaptureView* view = nullptr;
    // Counts calls to the model's closeCaptureEditor hook, so each test can tell whether the
    // editor was dismissed.
    int closeCalls = 0;

    CaptureFixture()
    {
        model = &fixture.start();
        // Stands in for the host's close handling: it counts the call and hides the window, which
        // the failed-save test relies on to see the panel stay visible.
        model->closeCaptureEditor = [this] {
            ++closeCalls;
            if (panel)
                panel->hide();
        };
        SavedLink captured = ModelFixture::link(kPage, QStringLiteral("Read this"), {QStringLiteral("reading")});
        // Opens a note-style draft for the link before the view exists, because the view is built
        // from the draft.
        model->beginDraft(captured, CaptureAction::note, std::nullopt);
        panel = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(panel.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // Dereferences the draft just opened; the layout reparents the view to the panel, so
        // destroying the panel also destroys the view.
        view = new QuickCaptureView(*model, *model->draft());
        layout->addWidget(view);
    }

    // Returns whether the window became active; every test checks this because focus and key
    // clicks need an active window.
    bool show()
    {
        panel->show();
        panel->activateWindow();
        return QTest::qWaitForWindowActive(panel.get());
    }

    // Finds a child by object name and returns null when no child has that name and type, so a
    // renamed widget fails at the use site.
    template <class T>
    T* child(const QString& name) const { return view->findChild<T*>(name); }
    QTextEdit* note() const { return child<QTextEdit>(QStringLiteral("noteTextEdit")); }
    QLineEdit* title() const { return child<QLineEdit>(QStringLiteral("titleLineEdit")); }
    TagEditor* tags() const { return child<TagEditor>(QStringLiteral("tagEditor")); }
    SageButton* save() const { return child<SageButton>(QStringLiteral("saveButton")); }

    // Yields null when no link with kPage is in the library, which is how the tests tell whether a
    // save happened.
    const SavedLink* stored() const
    {
        for (const SavedLink& link : model->library().links())
            if (link.url == kPage)
                return &link;
        return nullptr;
    }
};

} // namespace

class QuickCaptureTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before all tests, so every editor is built under the black appearance.
    void initTestCase() { Theme::setApplicationAppearance(AppAppearance::black); }

    void showsTheDraftWithTheCaretInTheNote()
    {
        CaptureFixture f;
        QVERIFY(f.show());
        QCOMPARE(f.child<ThemedLabel>(QStringLiteral("headingLabel"))->text(), QStringLiteral("Save with a note"));
        QCOMPARE(f.title()->text(), QStringLiteral("Read this"));
        QCOMPARE(f.title()->placeholderText(), QStringLiteral("Link title"));
        QCOMPARE(f.child<ThemedLabel>(QStringLiteral("domainLabel"))->text(), QStringLiteral("example.com"));
        QCOMPARE(f.child<ThemedLabel>(QStringLiteral("hintLabel"))->text(), QStringLiteral("⌘↵ to save · Esc to cancel"));
        QCOMPARE(f.tags()->tags(), QStringList{QStringLiteral("reading")});
        QCOMPARE(f.save()->text(), QStringLiteral("Save"));
        // The editor keeps a fixed width of 460.
        QCOMPARE(f.view->width(), 460);
        QVERIFY(f.note()->hasFocus());
        // Typing goes to whatever holds focus, which proves the caret lands in the note without a
        // click.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Typed at once"));
        QCOMPARE(f.note()->toPlainText(), QStringLiteral("Typed at once"));
    }

    // Each row names the focused field, a key with its modifiers, and whether that key should
    // save; Enter from the keypad also carries KeypadModifier.
    void keysOfTheEditor_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("saved");
        QTest::newRow("Ctrl+Return in the note saves") << "noteTextEdit" << int(Qt::Key_Return) << int(Qt::ControlModifier) << true;
        QTest::newRow("Ctrl+Enter in the title saves")
            << "titleLineEdit" << int(Qt::Key_Enter) << int(Qt::ControlModifier | Qt::KeypadModifier) << true;
        QTest::newRow("Ctrl+Return in the tag field saves") << "tagInputLineEdit" << int(Qt::Key_Return) << int(Qt::ControlModifier) << true;
        QTest::newRow("Return in the title saves nothing") << "titleLineEdit" << int(Qt::Key_Return) << 0 << false;
        QTest::newRow("Return in the note starts a new line") << "noteTextEdit" << int(Qt::Key_Return) << 0 << false;
        QTest::newRow("Return in the tag field makes chips") << "tagInputLineEdit" << int(Qt::Key_Return) << 0 << false;
    }

    void keysOfTheEditor()
    {
        QFETCH(QString, field);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, saved);
        CaptureFixture f;
        QVERIFY(f.show());
        // The note gets text first, so a row that expects no save still has an edited draft to
        // lose.
        QTest::keyClicks(f.note(), QStringLiteral("note"));
        QWidget* target = f.view->findChild<QWidget*>(field);
        target->setFocus();
        // Only the tag field gets text ("later"); the other fields get an empty string, so the key
        // alone decides the outcome.
        QTest::keyClicks(target, field == u"tagInputLineEdit" ? QStringLiteral("later") : QString());
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Lets the model finish pending work before the results are read.
        f.model->flush();
        QCOMPARE(f.stored() != nullptr, saved);
        QCOMPARE(f.closeCalls, saved ? 1 : 0);
        QCOMPARE(f.model->draft().has_value(), !saved);
        // Return without Ctrl in the note adds a line break, giving "note" plus a newline instead
        // of a save.
        if (field == u"noteTextEdit" && !saved)
            QCOMPARE(f.note()->toPlainText(), QStringLiteral("note\n"));
        // In both tag rows the typed "later" ends up as a chip after "reading", whether or not the
        // key also saved.
        if (field == u"tagInputLineEdit")
            QCOMPARE(f.tags()->tags(), (QStringList{QStringLiteral("reading"), QStringLiteral("later")}));
    }

    void saveHandsTheEditedCopyToTheModel()
    {
        CaptureFixture f;
        QVERIFY(f.show());
        // An empty title is handed over unchanged; the model then names the link after its site.
        f.title()->clear();
        QTest::keyClicks(f.note(), QStringLiteral("  why it matters  "));
        // "Reading, tools" is split at the comma, and "Reading" matches the existing "reading"
        // chip, so the tags come out as reading and tools.
        QTest::keyClicks(f.tags()->inputField(), QStringLiteral("Reading, tools"));
        QTest::mouseClick(f.save(), Qt::LeftButton);
        f.model->flush();
        const SavedLink* saved = f.stored();
        QVERIFY(saved);
        // The emptied title reaches the model as it is, which names an untitled link after
        // its site.
        QCOMPARE(saved->title, QStringLiteral("example.com"));
        QCOMPARE(saved->note, QStringLiteral("  why it matters  "));
        QCOMPARE(saved->tags, (QStringList{QStringLiteral("reading"), QStringLiteral("tools")}));
        // The new link is the first one in the library.
        QCOMPARE(saved->id, f.model->library().links().first().id);
        QCOMPARE(f.model->toast()->title, QStringLiteral("Link saved"));
        QVERIFY(!f.model->draft());
        QCOMPARE(f.closeCalls, 1);
    }

    void cancelDropsTheDraft_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("the Cancel button") << false;
        QTest::newRow("Escape in the note") << true;
    }

    void cancelDropsTheDraft()
    {
        QFETCH(bool, escape);
        CaptureFixture f;
        QVERIFY(f.show());
        QTest::keyClicks(f.note(), QStringLiteral("never mind"));
        // Watches libraryChanged so the test can prove that cancelling writes nothing.
        QSignalSpy library(f.model, &AppModel::libraryChanged);
        if (escape)
            QTest::keyClick(f.note(), Qt::Key_Escape);
        else
            QTest::mouseClick(f.child<PlainButton>(QStringLiteral("cancelButton")), Qt::LeftButton);
        QVERIFY(!f.model->draft());
        QCOMPARE(f.closeCalls, 1);
        QVERIFY(library.isEmpty());
        QVERIFY(!f.model->toast());
    }

    void saveIsDisabledWhileTheModelWorks()
    {
        CaptureFixture f;
        QVERIFY(f.show());
        QString title;
        bool enabled = true;
        // Replaces the close hook so that, during the save, it records the button's label and
        // state and presses Ctrl+Return again; that second press must not save a second time.
        f.model->closeCaptureEditor = [&] {
            ++f.closeCalls;
            title = f.save()->text();
            enabled = f.save()->isEnabled();
            QTest::keyClick(f.note(), Qt::Key_Return, Qt::ControlModifier);
        };
        QTest::keyClick(f.note(), Qt::Key_Return, Qt::ControlModifier);
        f.model->flush();
        QCOMPARE(title, QStringLiteral("Saving…"));
        QVERIFY(!enabled);
        QCOMPARE(f.closeCalls, 1);
        // Exactly one link exists, so the repeated Ctrl+Return was ignored.
        QCOMPARE(f.model->library().links().size(), 1);
        // After the model finishes, the view is no longer in its saving state.
        QVERIFY(!f.view->isSaving());
    }

    void aFailedSaveKeepsTheEditorAsTyped()
    {
        CaptureFixture f;
        QVERIFY(f.show());
        QTest::keyClicks(f.note(), QStringLiteral("keep me"));
        QTest::keyClicks(f.tags()->inputField(), QStringLiteral("tools"));
        // A folder where the library file goes: the write fails.
        QFile::remove(f.fixture.libraryPath);
        QVERIFY(QDir().mkpath(f.fixture.libraryPath));
        QTest::keyClick(f.note(), Qt::Key_Return, Qt::ControlModifier);
        f.model->flush();
        // The failure shows up as an error toast, and the draft and the window both stay open.
        QCOMPARE(f.model->toast()->title, QStringLiteral("Couldn’t save your tab"));
        QVERIFY(f.model->toast()->isError);
        QVERIFY(f.model->draft());
        QCOMPARE(f.closeCalls, 0);
        QVERIFY(f.panel->isVisible());
        QCOMPARE(f.note()->toPlainText(), QStringLiteral("keep me"));
        QCOMPARE(f.tags()->tags(), (QStringList{QStringLiteral("reading"), QStringLiteral("tools")}));
        // After the failure, "tools" is a chip and is also still the text in the tag input, just
        // as it was typed.
        QCOMPARE(f.tags()->input(), QStringLiteral("tools"));
        // The button goes back to "Save" and is enabled again, so the user can retry.
        QCOMPARE(f.save()->text(), QStringLiteral("Save"));
        QVERIFY(f.save()->isEnabled());

        // With the folder gone the write can succeed, and the retry saves the tags that were kept.
        QVERIFY(QDir(f.fixture.libraryPath).removeRecursively());
        QTest::keyClick(f.note(), Qt::Key_Return, Qt::ControlModifier);
        f.model->flush();
        QCOMPARE(f.stored()->tags, (QStringList{QStringLiteral("reading"), QStringLiteral("tools")}));
        QCOMPARE(f.closeCalls, 1);
    }

    void heightFollowsTheTags()
    {
        CaptureFixture f;
        QVERIFY(f.show());
        const int before = f.view->height();
        // The size hint matches the fixed width of 460 and the current height.
        QCOMPARE(f.view->sizeHint(), QSize(460, before));
        QStringList many;
        // Twenty-four long tag names make the chips wrap onto more rows.
        for (int i = 0; i < 24; ++i)
            many.append(QStringLiteral("tag number %1").arg(i));
        f.tags()->setTags(many);
        // Polls until the relayout takes effect; the height must grow by more than 40 pixels.
        QTRY_VERIFY(f.view->height() > before + 40);
        // The size hint's height follows the new height.
        QCOMPARE(f.view->sizeHint().height(), f.view->height());
    }
};

// Creates the QApplication that the widgets need and runs every slot in order.
QTEST_MAIN(QuickCaptureTest)
#include "tst_QuickCaptureView.moc"

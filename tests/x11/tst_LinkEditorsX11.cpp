// The link editors in real windows on a real X server, driven from the keyboard with xdotool:
// Tab completion only in the window that has the key focus, and the keys of the add-link sheet
// (window-modal on the library window) and of the capture editor.
#include "ModelFixture.h"
#include "XdoTool.h"

#include "editors/AddLinkView.h"
#include "editors/QuickCaptureView.h"
#include "editors/TagEditor.h"
#include "theme/Theme.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Types text on the X server as a user would.
bool typeText(const QString& text)
{
    // xdotool type with no window argument sends to whichever X window has the keyboard, so the
    // caller must activate the target first; 20 ms between keys. A timeout after 10 s, a crash or
    // a non-zero exit all return false.
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
    return xdotool.waitForFinished(10000) && xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
}

bool activate(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
    // activateWindow only asks the window manager; this waits until Qt reports the window active
    // and returns false on timeout.
    return QTest::qWaitForWindowActive(window);
}

// A window with a tag editor, as a sheet or panel would hold it.
struct TagWindow {
    QWidget window;
    // Created without a parent; the layout in the constructor reparents it into window, which then
    // owns and deletes it.
    TagEditor* editor = new TagEditor;
    explicit TagWindow(const QStringList& suggestions, QPoint at)
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(editor);
        // A second focusable widget, so a Tab that does not complete has somewhere to move the
        // focus.
        layout->addWidget(new QLineEdit);
        editor->setSuggestions(suggestions);
        window.resize(420, 220);
        // The windows are 420 wide, so x = 40 and x = 520 leave them side by side without overlap.
        window.move(at);
    }
};

} // namespace

class LinkEditorsX11 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        REQUIRE_XDOTOOL_ON_X_SERVER();
        QStandardPaths::setTestModeEnabled(true);
        Theme::setApplicationAppearance(AppAppearance::black);
    }

    void tabCompletesOnlyInTheKeyWindow()
    {
        const QStringList suggestions{QStringLiteral("design"), QStringLiteral("code")};
        TagWindow first(suggestions, QPoint(40, 40));
        TagWindow second(suggestions, QPoint(520, 40));
        QVERIFY(activate(&first.window));
        first.editor->inputField()->setFocus();
        QVERIFY(typeText(QStringLiteral("de")));
        // "de" stays pending in the first window; later checks prove the Tab sent to the second
        // window did not complete it.
        QTRY_COMPARE(first.editor->input(), QStringLiteral("de"));

        QVERIFY(activate(&second.window));
        second.editor->inputField()->setFocus();
        QVERIFY(typeText(QStringLiteral("co")));
        QTRY_COMPARE(second.editor->input(), QStringLiteral("co"));
        // "co" matches only "code" among the suggestions, so Tab commits that tag.
        QVERIFY(sendKeys(QStringLiteral("Tab")));
        QTRY_COMPARE(second.editor->tags(), QStringList{QStringLiteral("code")});
        // Nothing signals an unwanted completion, so a short fixed wait gives one the chance to
        // appear before its absence is asserted.
        QTest::qWait(100);
        QVERIFY(first.editor->tags().isEmpty());
        QCOMPARE(first.editor->input(), QStringLiteral("de"));
        QVERIFY(second.editor->inputField()->hasFocus());

        // With nothing typed, Tab moves the focus on as usual.
        QVERIFY(sendKeys(QStringLiteral("Tab")));
        QTRY_VERIFY(!second.editor->inputField()->hasFocus());
        QCOMPARE(second.editor->tags(), QStringList{QStringLiteral("code")});

        QVERIFY(activate(&first.window));
        // The first window's focus returns to its tag field when it is activated again, so its
        // pending "de" now completes to "design".
        QTRY_VERIFY(first.editor->inputField()->hasFocus());
        QVERIFY(sendKeys(QStringLiteral("Tab")));
        QTRY_COMPARE(first.editor->tags(), QStringList{QStringLiteral("design")});
        QCOMPARE(second.editor->tags(), QStringList{QStringLiteral("code")});
    }

    void addSheetTakesTheKeysItShould()
    {
        ModelFixture fixture;
        AppModel& model = fixture.start();
        QWidget library;
        library.resize(750, 680);
        QVERIFY(activate(&library));

        AddLinkView sheet(model, &library);
        sheet.open();
        // Window-modal blocks only the library window it was opened on.
        QCOMPARE(sheet.windowModality(), Qt::WindowModal);
        QVERIFY(activate(&sheet));
        auto* url = sheet.findChild<QLineEdit*>(QStringLiteral("urlLineEdit"));
        QTRY_VERIFY(url->hasFocus());
        QVERIFY(typeText(QStringLiteral("https://keys.example/page")));
        QTRY_COMPARE(url->text(), QStringLiteral("https://keys.example/page"));

        // Return in a one-line field neither saves nor closes the sheet.
        QVERIFY(sendKeys(QStringLiteral("Return")));
        QVERIFY(sendKeys(QStringLiteral("KP_Enter")));
        // Return and Enter have no effect to wait for, so a fixed wait precedes the check that
        // nothing was saved.
        QTest::qWait(150);
        QVERIFY(sheet.isVisible());
        QVERIFY(model.library().links().isEmpty());

        // A tag typed in the tag field goes in with ⌘Return (Ctrl+Return here).
        sheet.findChild<TagEditor*>()->inputField()->setFocus();
        QVERIFY(typeText(QStringLiteral("later")));
        // "later" is still uncommitted text in the tag field; the save must take it in as a tag.
        QVERIFY(sendKeys(QStringLiteral("ctrl+Return")));
        QTRY_VERIFY(!sheet.isVisible());
        QCOMPARE(model.library().links().size(), 1);
        QCOMPARE(model.library().links().first().tags, QStringList{QStringLiteral("later")});

        // Escape closes a fresh sheet without saving.
        AddLinkView another(model, &library);
        another.open();
        QVERIFY(activate(&another));
        QVERIFY(typeText(QStringLiteral("https://other.example/")));
        QVERIFY(sendKeys(QStringLiteral("Escape")));
        QTRY_VERIFY(!another.isVisible());
        QCOMPARE(model.library().links().size(), 1);
    }

    void captureEditorTypesIntoTheNoteAndSavesWithCtrlReturn()
    {
        ModelFixture fixture;
        AppModel& model = fixture.start();
        int closed = 0;
        model.closeCaptureEditor = [&] { ++closed; };
        model.beginDraft(ModelFixture::link(QStringLiteral("https://capture.example/read"), QStringLiteral("Read")),
                         CaptureAction::note, std::nullopt);
        QWidget panel;
        auto* layout = new QVBoxLayout(&panel);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* view = new QuickCaptureView(model, *model.draft());
        layout->addWidget(view);
        QVERIFY(activate(&panel));
        auto* note = view->findChild<QTextEdit*>(QStringLiteral("noteTextEdit"));
        QTRY_VERIFY(note->hasFocus());
        QVERIFY(typeText(QStringLiteral("first line")));
        // In the multi-line note, Return inserts a newline instead of saving, unlike the one-line
        // URL field.
        QVERIFY(sendKeys(QStringLiteral("Return")));
        QVERIFY(typeText(QStringLiteral("second")));
        QTRY_COMPARE(note->toPlainText(), QStringLiteral("first line\nsecond"));
        // Typing alone saves nothing; only Ctrl+Return does.
        QVERIFY(model.library().links().isEmpty());
        QVERIFY(sendKeys(QStringLiteral("ctrl+Return")));
        QTRY_COMPARE(closed, 1);
        QCOMPARE(model.library().links().first().note, QStringLiteral("first line\nsecond"));
    }
};

// Supplies main, which creates the application and runs every slot above.
QTEST_MAIN(LinkEditorsX11)
#include "tst_LinkEditorsX11.moc"

/*
 * Tests the desktop-facing classes against a desktop JSON file that TestDesktop or
 * SimulatedDesktop writes. DesktopWorkspace reads the running applications and the frontmost one
 * from that file, and it writes activations back into it. DesktopWindowServer reads the window
 * list from the same file. Opening and revealing go through an `xdg-open` found by name, which
 * ProgramFolder swaps for a script that records its arguments. Several tests change PATH,
 * TUCKERY_DESKTOP or TUCKERY_SCRIPT_HOST, so the objects built after such a change see the new
 * environment.
 */
#include "ScriptHost.h"
#include "SimulatedDesktop.h"
#include "TestDesktop.h"
#include "WindowServer.h"
#include "Workspace.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

#include <chrono>
#include <future>
#include <sys/stat.h>

// An editor in front, Safari running behind it.
static QJsonObject editorInFrontOfSafari()
{
    // The editor is frontmost; tests later set "frontmost" to the pid 501 entry so that the
    // frontmost application changes.
    return {{"frontmost", "com.example.editor"},
            {"applications",
             QJsonArray{TestDesktop::application("com.apple.Safari", "Safari", 501),
                        TestDesktop::application("com.example.editor", "Editor", 600)}}};
}

// A folder of programs that stands in for PATH while it lives: programs written into it are the
// only ones found by name.
class ProgramFolder {
public:
    // Both members are built before this body runs, so m_dir.path() is ready and the old PATH is
    // saved before it is overwritten.
    ProgramFolder() : m_previousPath(qgetenv("PATH")) { qputenv("PATH", QFile::encodeName(m_dir.path())); }
    // Members are destroyed after this body, so PATH names the folder no longer by the time the
    // temporary folder is deleted.
    ~ProgramFolder() { qputenv("PATH", m_previousPath); }
    // A copy would restore PATH a second time and share the saved value with the original, so
    // copying is ruled out.
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    // An executable script named `name` with these lines after its "#!" line.
    void add(const QString& name, const QByteArray& interpreter, const QByteArray& body) const
    {
        // A failing QVERIFY here returns only from this helper; the calling test records the
        // failure and goes on.
        QFile script(m_dir.filePath(name));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The first line becomes "#!" plus the interpreter, so "/bin/sh" gives "#!/bin/sh", and
        // the body follows on the next line.
        script.write("#!" + interpreter + "\n" + body);
        script.close();
        // Without ExeOwner the script could not be started by name from PATH.
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    // An `xdg-open` that writes its arguments into `record`, one line each, and a line "end".
    void addRecordingOpener(const QString& record) const
    {
        // Each call appends one line per argument and then "end", so a call with one argument adds
        // exactly two lines, for example the path and "end".
        add(QStringLiteral("xdg-open"), "/bin/sh",
            "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + QFile::encodeName(record)
                + "'; done\nprintf 'end\\n' >> '" + QFile::encodeName(record) + "'\n");
    }

private:
    // Deleted together with every script in it when the ProgramFolder goes.
    QTemporaryDir m_dir;
    // The PATH seen at construction, written back by the destructor.
    QByteArray m_previousPath;
};

// The lines a recording `xdg-open` wrote so far.
static QStringList recorded(const QString& record)
{
    // A record that does not exist yet gives an empty list, the same as an opener that never ran.
    QFile file(record);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // SkipEmptyParts drops the empty piece after the final newline, so only written lines remain.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

class TestDesktopWorkspace : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsTheApplicationsAndTheFrontmostOne()
    {
        TestDesktop desktop;
        // An entry whose bundleID is null and that has no name still counts, with both values
        // empty and terminated false.
        QJsonObject noID{{"bundleID", QJsonValue::Null}, {"pid", 5}};
        QJsonObject gone = TestDesktop::application("com.example.gone", "Gone", 9);
        gone["terminated"] = true;
        desktop.write({{"frontmost", "com.apple.Safari"},
                       {"applications",
                        QJsonArray{TestDesktop::application("com.apple.Safari", "Safari", 501),
                                   noID, gone}}});
        DesktopWorkspace workspace; // from TUCKERY_DESKTOP
        const QList<RunningApplication> applications = workspace.runningApplications();
        // Every entry is kept, including the terminated one, in the order of the array.
        QCOMPARE(applications.size(), 3);
        QCOMPARE(applications[0], (RunningApplication{QStringLiteral("com.apple.Safari"), 501,
                                                      QStringLiteral("Safari"), false}));
        QCOMPARE(applications[1], (RunningApplication{std::nullopt, 5, std::nullopt, false}));
        QVERIFY(applications[2].terminated);
        // The frontmost bundle identifier is resolved to the entry with pid 501.
        QCOMPARE(workspace.frontmostApplication()->processID, 501);
    }

    void withoutADesktopNothingRuns()
    {
        // With the variable gone, the default-constructed objects below have no desktop file at
        // all.
        qunsetenv("TUCKERY_DESKTOP");
        DesktopWorkspace workspace;
        QVERIFY(workspace.runningApplications().isEmpty());
        QVERIFY(!workspace.frontmostApplication().has_value());
        QVERIFY(!workspace.activateApplication("com.apple.Safari"));
        DesktopWindowServer windowServer;
        // Without a desktop the window list is present but empty, unlike an unreadable list, which
        // yields no value (see readsTheWindowList).
        QCOMPARE(windowServer.onScreenWindows(),
                 std::optional<QList<WindowInfo>>(QList<WindowInfo>()));
    }

    // A desktop path naming a FIFO (or anything but a regular file) is refused at once, with a
    // message, rather than waiting forever for something to be written into it.
    void refusesADesktopThatIsNoRegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a FIFO") << "fifo";
        QTest::newRow("a folder") << "folder";
    }

    void refusesADesktopThatIsNoRegularFile()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("desktop.json"));
        // The FIFO is created with owner-only permissions; the folder case instead puts a
        // directory where the file is expected.
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            QVERIFY(QDir().mkdir(path));
        // The test also fails if no warning matching this text is printed.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("is not a regular file")));

        // Read on another thread, so that a read that waits fails the test instead of hanging it.
        auto reading = std::async(std::launch::async, [path] { return SimulatedDesktop::read(path); });
        // If the read is still blocked after ten seconds, opening the path for writing releases a
        // reader stuck opening a FIFO.
        if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            QFile writer(path); // lets the waiting reader go
            QVERIFY(writer.open(QIODevice::WriteOnly));
            writer.close();
            // The future's thread must finish before QFAIL returns from the test, or the test
            // would hang on the future instead.
            reading.wait();
            QFAIL("reading the desktop waited for a writer");
        }
        QVERIFY(!reading.get().has_value());

        // Everything answers as without a desktop.
        DesktopWorkspace workspace(path);
        QVERIFY(workspace.runningApplications().isEmpty());
        QVERIFY(!workspace.frontmostApplication());
        QVERIFY(!workspace.activateApplication(QStringLiteral("com.apple.Safari")));
        // value_or turns an absent list into an empty one, so both answers count as "no windows".
        QVERIFY(!DesktopWindowServer(path).onScreenWindows().value_or(QList<WindowInfo>()).size());
    }

    void announcesActivations()
    {
        TestDesktop desktop;
        QJsonObject state = editorInFrontOfSafari();
        desktop.write(state);
        DesktopWorkspace workspace(desktop.path());
        QSignalSpy activated(&workspace, &Workspace::applicationActivated);

        // The constructor has already read the state, so a refresh of an unchanged file emits
        // nothing.
        workspace.refresh();
        QCOMPARE(activated.size(), 0); // nothing changed

        state["frontmost"] = "com.apple.Safari";
        desktop.write(state);
        // A different frontmost application in the file produces one signal carrying that
        // application.
        workspace.refresh();
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated.last().at(0).value<RunningApplication>().processID, 501);

        // Activation writes the new frontmost into the file and emits the signal itself, without
        // waiting for a refresh.
        QVERIFY(workspace.activateApplication("com.example.editor"));
        QCOMPARE(activated.size(), 2);
        QCOMPARE(desktop.read()["frontmost"].toString(), QStringLiteral("com.example.editor"));
        // An unknown bundle identifier returns false and emits nothing.
        QVERIFY(!workspace.activateApplication("com.example.missing"));
        // The file now matches what the activation wrote, so the refresh finds no change.
        workspace.refresh();
        QCOMPARE(activated.size(), 2);
    }

    void noticesANewFrontmostApplicationByItself()
    {
        TestDesktop desktop;
        QJsonObject state = editorInFrontOfSafari();
        desktop.write(state);
        DesktopWorkspace workspace(desktop.path());
        QSignalSpy activated(&workspace, &Workspace::applicationActivated);
        state["frontmost"] = "com.apple.Safari";
        desktop.write(state);
        // No refresh is called: QTRY runs the event loop, during which the workspace must notice
        // the change in the file itself.
        QTRY_COMPARE_WITH_TIMEOUT(activated.size(), 1, 30000);
        QCOMPARE(activated.last().at(0).value<RunningApplication>().processID, 501);
    }

    void readsTheWindowList()
    {
        TestDesktop desktop;
        // Numeric layer and ownerPID values are kept, a missing field becomes empty, and a string
        // "0" or a non-integer 1.5 becomes empty too.
        desktop.write(
            {{"windowServer",
              QJsonArray{QJsonObject{{"layer", 0}, {"ownerPID", 502}}, QJsonObject{{"layer", 25}},
                         QJsonObject{{"layer", "0"}, {"ownerPID", 1.5}}}}});
        const auto windows = DesktopWindowServer(desktop.path()).onScreenWindows();
        QVERIFY(windows.has_value());
        QCOMPARE(*windows,
                 (QList<WindowInfo>{{0, 502}, {25, std::nullopt}, {std::nullopt, std::nullopt}}));

        // A windowServer value that is not an array makes the whole list absent rather than empty.
        desktop.write({{"windowServer", "broken"}});
        QVERIFY(!DesktopWindowServer(desktop.path()).onScreenWindows().has_value());
    }

    // Automation access is granted in the desktop file, so the settings open that file; a file
    // shown in the file manager opens its folder. Both go to the desktop's default program as
    // one argument each, however the path is spelled.
    void opensWithTheDesktopsDefaultProgram_data()
    {
        QTest::addColumn<QString>("request");
        QTest::newRow("the Automation settings open the desktop file") << "automation";
        QTest::newRow("a file shows its folder") << "file";
        QTest::newRow("a folder shows the folder that holds it") << "folder";
    }

    void opensWithTheDesktopsDefaultProgram()
    {
        QFETCH(QString, request);
        QTemporaryDir dir;
        // The semicolon, "$(…)", ampersand, quotes and spaces would split the path or run a
        // command if it passed unquoted through a shell.
        const QString place = dir.filePath(QStringLiteral("a folder; with $(spaces) & 'quotes'"));
        QVERIFY(QDir().mkpath(place + QStringLiteral("/Tuckery")));
        const QString desktop = place + QStringLiteral("/desktop.json");
        QVERIFY(SimulatedDesktop::write(desktop, editorInFrontOfSafari()));
        const QString library = place + QStringLiteral("/Tuckery/library.json");
        QFile file(library);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        // From here on, the recording script is the only `xdg-open` that can be found, until
        // `programs` is destroyed at the end of the test.
        ProgramFolder programs;
        const QString record = dir.filePath(QStringLiteral("opened.txt"));
        programs.addRecordingOpener(record);
        DesktopWorkspace workspace(desktop);
        QString expected;
        // Automation opens the desktop file itself, a file reveals its folder, and a folder
        // reveals its parent.
        if (request == QLatin1String("automation")) {
            QVERIFY(workspace.openAutomationSettings());
            expected = desktop;
        } else if (request == QLatin1String("file")) {
            QVERIFY(workspace.revealFile(library));
            expected = place + QStringLiteral("/Tuckery");
        } else {
            QVERIFY(workspace.revealFile(place + QStringLiteral("/Tuckery")));
            expected = place;
        }
        // The opener may still be running, so the comparison is retried; the exact list proves one
        // run with the path as a single argument.
        QTRY_COMPARE_WITH_TIMEOUT(recorded(record), (QStringList{expected, QStringLiteral("end")}), 30000);
        // The desktop is only opened, never changed.
        QCOMPARE(SimulatedDesktop::read(desktop), std::optional(editorInFrontOfSafari()));
    }

    // When nothing can open it, the caller hears so: no default program, one that cannot be
    // started, or (for the Automation settings) no desktop file to open.
    void saysSoWhenNothingOpens_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<bool>("withDesktop");
        // In "none" the program folder stays empty; in "broken" the script's interpreter does not
        // exist, so the opener cannot start.
        QTest::newRow("no xdg-open") << "none" << true;
        QTest::newRow("an xdg-open that cannot start") << "broken" << true;
        QTest::newRow("no desktop file") << "recording" << false;
    }

    void saysSoWhenNothingOpens()
    {
        QFETCH(QString, opener);
        QFETCH(bool, withDesktop);
        QTemporaryDir dir;
        const QString desktop = dir.filePath(QStringLiteral("desktop.json"));
        if (withDesktop)
            QVERIFY(SimulatedDesktop::write(desktop, editorInFrontOfSafari()));
        ProgramFolder programs;
        const QString record = dir.filePath(QStringLiteral("opened.txt"));
        if (opener == QLatin1String("broken"))
            programs.add(QStringLiteral("xdg-open"), "/nonexistent/interpreter", "");
        else if (opener == QLatin1String("recording"))
            programs.addRecordingOpener(record);

        // The Automation settings must fail in every row; revealFile is checked only where the
        // desktop file exists.
        DesktopWorkspace workspace(desktop);
        QVERIFY(!workspace.openAutomationSettings());
        if (withDesktop)
            QVERIFY(!workspace.revealFile(desktop));
        qunsetenv("TUCKERY_DESKTOP");
        // With no desktop path at all, there is no file to open, so this also fails.
        QVERIFY(!DesktopWorkspace().openAutomationSettings());
        // No row may have run the recorder, not even the one that installed it.
        QVERIFY(recorded(record).isEmpty());
    }

    void findsTheScriptHost()
    {
        // The variable takes precedence over any installed host.
        qputenv("TUCKERY_SCRIPT_HOST", "/opt/elsewhere/osascript");
        QCOMPARE(ScriptHost::standard().executable(), QStringLiteral("/opt/elsewhere/osascript"));
        qunsetenv("TUCKERY_SCRIPT_HOST");
        // Without the variable, the system path is used when that file exists; otherwise the tool
        // inside the source tree is used.
        const QString expected =
            QFileInfo::exists("/usr/bin/osascript")
                ? QStringLiteral("/usr/bin/osascript")
                : QStringLiteral(TUCKERY_SOURCE_DIR "/tools/script-host/osascript");
        QCOMPARE(ScriptHost::standard().executable(), expected);
    }
};

// The GUI-less main still creates a core application, whose event loop the signal spies and QTRY
// macros need.
QTEST_GUILESS_MAIN(TestDesktopWorkspace)
#include "tst_DesktopWorkspace.moc"

/*
 * Checks BrowserScript, which hands a program to a script host process and reports either its
 * standard output or a CaptureFailure through a callback tied to a context object. Most tests
 * write a throwaway shell script as the host, so each case controls the arguments it sees, its
 * output, its exit status and its timing. One test uses TestDesktop's host instead. Another drives
 * ScriptProcess directly to check that a run completes once and that its time limit is cancelled.
 * Callbacks come from the event loop, so each test waits for them with QTRY macros.
 */
#include "TestDesktop.h"
#include "browser/BrowserScript.h"
#include "browser/ScriptProcess.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

using RunResult = Result<QByteArray, CaptureFailure>;

// The runner against a small fake host: a shell script that does what each test needs with the
// program text it is given.
class TestBrowserScript : public QObject {
    Q_OBJECT

private:
    // Holds every fake host script; QTemporaryDir removes it with the test object.
    QTemporaryDir dir;

    ScriptHost fakeHost(const QByteArray& body)
    {
        // Static, so each host gets a new file name (host1.sh, host2.sh, ...) across all tests
        // sharing the one directory.
        static int count = 0;
        const QString path = dir.filePath(QStringLiteral("host%1.sh").arg(++count));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("#!/bin/sh\n" + body);
        file.close();
        // The host is started as a program, so its owner must be able to execute it; the shebang
        // written above hands the body to /bin/sh.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return ScriptHost(path);
    }

    RunResult run(const BrowserScript& script,
                  const QString& program = QStringLiteral("function run() {}"))
    {
        std::optional<RunResult> result;
        int calls = 0;
        script.run(program, this, [&](const RunResult& r) {
            ++calls;
            result = r;
        });
        // QTRY_VERIFY returns from the enclosing function on failure, which only compiles in a
        // void function; the immediately called lambda gives it one inside this value-returning
        // helper.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 20000); }();
        return *result;
    }

private Q_SLOTS:
    void returnsTheOutputUnchanged()
    {
        const RunResult result = run(BrowserScript(ScriptHost(TestDesktop::scriptHost())),
                                     QStringLiteral("function run() { return 'true'; }"));
        QVERIFY(result.ok());
        // The host's trailing newline is kept: the output is passed on as raw bytes.
        QCOMPARE(result.value(), QByteArray("true\n"));
    }

    void passesTheProgramAsOneArgument()
    {
        // The fake host prints its arguments, one per line.
        const ScriptHost host = fakeHost("for a in \"$@\"; do printf '%s|' \"$a\"; done\n");
        // The program holds spaces, a command substitution and quotes. The expected output shows
        // it reaches the host after -l JavaScript -e as one argument, with no shell splitting or
        // expansion.
        const RunResult result = run(BrowserScript(host), QStringLiteral("a b; $(touch x) 'c'"));
        QCOMPARE(result.value(), QByteArray("-l|JavaScript|-e|a b; $(touch x) 'c'|"));
    }

    void ignoresErrorOutputWhenTheScriptSucceeds()
    {
        // Writes to standard error and exits with 0; only standard output becomes the value.
        const RunResult result = run(BrowserScript(fakeHost("echo warning 1743 >&2\necho 4\n")));
        QVERIFY(result.ok());
        QCOMPARE(result.value(), QByteArray("4\n"));
    }

    void mapsFailures_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        const QString automation =
            QStringLiteral("Allow Tuckery in System Settings → Privacy & Security → Automation.");
        const QString noAnswer = QStringLiteral("The browser did not respond. Try refreshing.");
        // Only error text carrying both the not-authorized message and -1743 yields the permission
        // message. The same text without the number, any other error, error output that is not
        // UTF-8 (a \377 byte ahead of 1743) and death by a signal all fall back to noAnswer.
        QTest::newRow("refused permission")
            << QByteArray("echo 'execution error: Error: Not authorized to send Apple events to "
                          "Safari. (-1743)' >&2\nexit 1\n")
            << automation;
        QTest::newRow("not authorized without the number")
            << QByteArray("echo 'Not authorized to send Apple events' >&2\nexit 1\n") << noAnswer;
        QTest::newRow("other error")
            << QByteArray("echo 'execution error: Error: boom (-2700)' >&2\nexit 1\n") << noAnswer;
        QTest::newRow("error output not UTF-8")
            << QByteArray("printf '\\3771743' >&2\nexit 1\n") << noAnswer;
        QTest::newRow("killed by a signal") << QByteArray("kill -9 $$\n") << noAnswer;
    }

    void mapsFailures()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        const RunResult result = run(BrowserScript(fakeHost(body)));
        QVERIFY(!result.ok());
        QCOMPARE(result.error(), CaptureFailure::browser(CaptureError::failed(message)));
    }

    void stopsAProgramAtTheTimeLimit()
    {
        QElapsedTimer clock;
        clock.start();
        // The second argument sets a 500 ms limit. exec makes sleep the host process itself, so
        // ending the host ends the sleep; finishing under 10 s shows the run was cut off rather
        // than left for 30 s.
        const RunResult result = run(BrowserScript(fakeHost("exec sleep 30\n"), 500));
        QVERIFY(clock.elapsed() < 10000);
        QCOMPARE(result.error(), CaptureFailure::browser(CaptureError::failed(
                                     "The browser did not respond. Try refreshing.")));
    }

    void reportsAHostThatCannotStart()
    {
        bool calledAtOnce = false;
        // The host file does not exist, so launching fails, yet the callback must not run inside
        // run().
        BrowserScript(ScriptHost(dir.filePath(QStringLiteral("missing"))))
            .run(QStringLiteral("p"), this, [&](const RunResult&) { calledAtOnce = true; });
        QVERIFY(!calledAtOnce); // reported later, from the event loop
        QTRY_VERIFY(calledAtOnce);

        const RunResult result =
            run(BrowserScript(ScriptHost(dir.filePath(QStringLiteral("missing")))));
        QVERIFY(!result.ok());
        // A second run checks what is reported: a launch failure with a non-empty detail.
        QCOMPARE(result.error().kind, CaptureFailure::Kind::launch);
        QVERIFY(!result.error().detail.isEmpty());
    }

    // A run that ended in time completes once, as a success, even long after its limit passed.
    void completesOnceAndCancelsTheLimit()
    {
        std::optional<ScriptOutcome> outcome;
        int calls = 0;
        ScriptProcess::start(fakeHost("echo done\n"), QStringLiteral("p"), 300, this,
                             [&](const ScriptOutcome& o) {
                                 ++calls;
                                 outcome = o;
                             });
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 20000);
        // The limit was 300 ms and the host finishes at once; the extra 700 ms gives a limit that
        // was not cancelled time to fire a second callback.
        QTest::qWait(700);
        QCOMPARE(calls, 1);
        QVERIFY(outcome->succeeded());
    }

    void aDestroyedContextGetsNothing()
    {
        // Deleted before the host finishes. The marker file proves the host ran to its end, and
        // the further 300 ms leaves room for a late callback that must never arrive.
        auto* receiver = new QObject;
        bool called = false;
        const QString marker = dir.filePath(QStringLiteral("ran"));
        BrowserScript(fakeHost("sleep 0.2\ntouch \"" + marker.toLocal8Bit() + "\"\n"))
            .run(QStringLiteral("p"), receiver, [&](const RunResult&) { called = true; });
        delete receiver;
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 20000);
        QTest::qWait(300);
        QVERIFY(!called);
    }
};

QTEST_GUILESS_MAIN(TestBrowserScript)
#include "tst_BrowserScript.moc"

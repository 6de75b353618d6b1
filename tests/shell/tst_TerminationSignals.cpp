#include "shell/TerminationSignals.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

// Requests to end the process arrive as a signal on the event loop, and the process lives on
// until it quits by itself.
class tst_TerminationSignals : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void requestToEndArrivesOnTheEventLoop_data()
    {
        QTest::addColumn<int>("number");
        QTest::addRow("the session ends (SIGTERM)") << SIGTERM;
        QTest::addRow("Ctrl+C in a terminal (SIGINT)") << SIGINT;
        QTest::addRow("the terminal goes away (SIGHUP)") << SIGHUP;
    }

    void requestToEndArrivesOnTheEventLoop()
    {
        QFETCH(int, number);
        TerminationSignals requests;
        QSignalSpy requested(&requests, &TerminationSignals::requested);
        QCOMPARE(::raise(number), 0);
        QCOMPARE(requested.count(), 0); // never from inside the handler
        QTRY_COMPARE(requested.count(), 1);
        // Two requests before the loop turns are one quit.
        QCOMPARE(::raise(number), 0);
        QCOMPARE(::raise(number), 0);
        QTRY_COMPARE(requested.count(), 2);
        QTest::qWait(50);
        QCOMPARE(requested.count(), 2);
    }

    void defaultHandlersComeBackWithItGone()
    {
        {
            TerminationSignals requests;
        }
        struct sigaction current = {};
        QCOMPARE(::sigaction(SIGTERM, nullptr, &current), 0);
        QVERIFY(current.sa_handler == SIG_DFL);
    }
};

QTEST_GUILESS_MAIN(tst_TerminationSignals)
#include "tst_TerminationSignals.moc"

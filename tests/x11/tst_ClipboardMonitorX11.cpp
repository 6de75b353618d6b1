#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QProcess>
#include <QTest>

#include "system/ClipboardMonitor.h"

namespace {
const char* kItemsVariable = "TUCKERY_TEST_CLIPBOARD_ITEMS";
const char* kModeVariable = "TUCKERY_TEST_CLIPBOARD_MODE";
} // namespace

// The clipboard monitor on the real X11 clipboard, with the content offered by another
// process (this test program, started again as a clipboard owner).
class ClipboardMonitorX11Test : public QObject {
    Q_OBJECT

    QList<QProcess*> m_owners;

    // Starts another process that owns the clipboard (or the selection) with these items.
    bool offer(const QList<std::pair<QString, QByteArray>>& items, const QString& mode = QStringLiteral("clipboard"))
    {
        QJsonArray array;
        for (const auto& [type, data] : items)
            array.append(QJsonArray{type, QString::fromUtf8(data)});
        auto* owner = new QProcess(this);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kItemsVariable), QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
        environment.insert(QString::fromLatin1(kModeVariable), mode);
        owner->setProcessEnvironment(environment);
        owner->start(QCoreApplication::applicationFilePath(), {QStringLiteral("actAsClipboardOwner")});
        m_owners << owner;
        // The owner prints "ready" once it holds the clipboard.
        QElapsedTimer timer;
        timer.start();
        QByteArray output;
        while (timer.elapsed() < 10000) {
            owner->waitForReadyRead(100);
            output += owner->readAllStandardOutput();
            if (output.contains("ready"))
                return true;
        }
        return false;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!qEnvironmentVariableIsEmpty(kItemsVariable))
            return;
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            QSKIP("needs an X server");
    }

    void cleanup()
    {
        for (QProcess* owner : std::as_const(m_owners)) {
            owner->kill();
            owner->waitForFinished(3000);
            delete owner;
        }
        m_owners.clear();
    }

    // Run as a separate process by offer(): owns the clipboard until another owner replaces it.
    void actAsClipboardOwner()
    {
        if (qEnvironmentVariableIsEmpty(kItemsVariable))
            QSKIP("only run as the clipboard owner of another test");
        auto* mime = new QMimeData;
        const QJsonArray items = QJsonDocument::fromJson(qgetenv(kItemsVariable)).array();
        for (const QJsonValue& item : items)
            mime->setData(item.toArray().at(0).toString(), item.toArray().at(1).toString().toUtf8());
        const bool selection = qgetenv(kModeVariable) == "selection";
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->setMimeData(mime, selection ? QClipboard::Selection : QClipboard::Clipboard);
        QTRY_VERIFY(clipboard->ownsClipboard() || clipboard->ownsSelection());
        fputs("ready\n", stdout);
        fflush(stdout);
        QTest::qWait(30000); // killed by the test long before
    }

    void clearAndSetReachesOtherApplications()
    {
        Pasteboard& pasteboard = Pasteboard::general();
        const qint64 before = pasteboard.changeCount();
        const qint64 after = pasteboard.clearContentsAndSetString(QStringLiteral("Copied by us"));
        QVERIFY(after > before);
        QCOMPARE(pasteboard.string(), QStringLiteral("Copied by us"));
        QVERIFY(pasteboard.types().contains(QStringLiteral("text/plain")));
        QVERIFY(QGuiApplication::clipboard()->ownsClipboard());

        // Another application's copy moves the count on and replaces the content.
        QVERIFY(offer({{QStringLiteral("text/plain"), "theirs"}}));
        QTRY_VERIFY_WITH_TIMEOUT(pasteboard.changeCount() > after, 20000);
        QCOMPARE(pasteboard.string(), QStringLiteral("theirs"));
        // A selection made elsewhere does not.
        const qint64 counted = pasteboard.changeCount();
        QVERIFY(offer({{QStringLiteral("text/plain"), "selected"}}, QStringLiteral("selection")));
        QTest::qWait(300);
        QCOMPARE(pasteboard.changeCount(), counted);
        QCOMPARE(pasteboard.string(), QStringLiteral("theirs"));
    }

    void seesLinksCopiedInAnotherApplication()
    {
        Pasteboard& pasteboard = Pasteboard::general();
        const qint64 before = pasteboard.changeCount();
        QVERIFY(offer({{QStringLiteral("text/plain"), "https://already.example/"}}));
        // This program learns of the other owner before monitoring begins.
        QTRY_VERIFY_WITH_TIMEOUT(pasteboard.changeCount() > before, 20000);
        ClipboardMonitor monitor;
        QStringList offered;
        monitor.onLink = [&](const QString& url) { offered << url; };
        monitor.start();
        monitor.check();
        QVERIFY(offered.isEmpty()); // was there before monitoring began

        QVERIFY(offer({{QStringLiteral("text/plain"), "  https://copied.example/page\n"}}));
        QTRY_COMPARE_WITH_TIMEOUT(offered, QStringList({"https://copied.example/page"}), 20000);

        // A password manager's secret and a concealed marker are never offered: each is seen
        // here and looked at by the monitor's polling, and nothing comes of it.
        const QList<QList<std::pair<QString, QByteArray>>> secrets{
            {{QStringLiteral("text/plain"), "https://vault.example/1"}, {QStringLiteral("x-kde-passwordManagerHint"), "secret"}},
            {{QStringLiteral("text/plain"), "https://vault.example/2"}, {QStringLiteral("org.nspasteboard.ConcealedType"), ""}},
        };
        for (const auto& items : secrets) {
            const qint64 counted = pasteboard.changeCount();
            QVERIFY(offer(items));
            QTRY_VERIFY_WITH_TIMEOUT(pasteboard.changeCount() > counted, 20000);
            QTRY_COMPARE_WITH_TIMEOUT(monitor.changeCount(), pasteboard.changeCount(), 20000);
            QCOMPARE(offered, QStringList({"https://copied.example/page"}));
        }
        // Nor is a selection; the next public link still arrives, alone.
        QVERIFY(offer({{QStringLiteral("text/plain"), "https://selected.example/"}}, QStringLiteral("selection")));
        QVERIFY(offer({{QStringLiteral("text/plain"), "https://after.example/"}}));
        QTRY_COMPARE_WITH_TIMEOUT(offered, QStringList({"https://copied.example/page", "https://after.example/"}), 20000);
    }
};

QTEST_MAIN(ClipboardMonitorX11Test)
#include "tst_ClipboardMonitorX11.moc"

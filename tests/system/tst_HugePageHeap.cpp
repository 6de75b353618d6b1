#include "system/HugePageHeap.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The suite's own program, started with kProbe, restarts itself as the app does and prints what
// the restarted process sees: whether it was started with huge pages asked of glibc, the
// environment it hands on, and whether it counts itself as using huge pages.
namespace {

const char* const kProbe = "--probe";

int probe(char* argv[])
{
    HugePageHeap::restartWithHugePages(argv);
    // What the process was started with, as the kernel keeps it (glibc cuts the tunables' text
    // up in place as it reads it, so look for the setting itself).
    QFile environ(QStringLiteral("/proc/self/environ"));
    const bool asked = environ.open(QIODevice::ReadOnly)
                       && environ.readAll().contains("glibc.malloc.hugetlb=1");
    const char* handedOn = std::getenv("GLIBC_TUNABLES");
    std::printf("asked=%d\nhanded=%s\nmarker=%d\nactive=%d\n", asked ? 1 : 0,
                handedOn ? (std::string("[") + handedOn + "]").c_str() : "unset",
                std::getenv("TUCKERY_HEAP_RESTARTED") ? 1 : 0, HugePageHeap::active() ? 1 : 0);
    return 0;
}

bool kernelGivesHugePagesWhenAsked()
{
    QFile file(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    return file.open(QIODevice::ReadOnly) && file.readAll().contains("[madvise]");
}

} // namespace

class tst_HugePageHeap : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void restartAsksOnceAndHandsOnTheUsersEnvironment_data();
    void restartAsksOnceAndHandsOnTheUsersEnvironment();
};

void tst_HugePageHeap::restartAsksOnceAndHandsOnTheUsersEnvironment_data()
{
    QTest::addColumn<bool>("userSet");
    QTest::addColumn<QString>("userValue");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("handedOn");
    QTest::addColumn<bool>("active");

    QTest::newRow("unset") << false << QString() << true << "unset" << true;
    QTest::newRow("empty") << true << QString() << true << "[]" << true;
    QTest::newRow("other tunables kept")
        << true << "glibc.malloc.arena_max=2" << true << "[glibc.malloc.arena_max=2]" << true;
    QTest::newRow("the user's choice of huge pages")
        << true << "glibc.malloc.hugetlb=0" << false << "[glibc.malloc.hugetlb=0]" << false;
}

void tst_HugePageHeap::restartAsksOnceAndHandsOnTheUsersEnvironment()
{
    QFETCH(bool, userSet);
    QFETCH(QString, userValue);
    QFETCH(bool, asked);
    QFETCH(QString, handedOn);
    QFETCH(bool, active);
    const bool restarts = !userValue.contains(QStringLiteral("hugetlb"));
    if (restarts && !kernelGivesHugePagesWhenAsked())
        QSKIP("This kernel gives huge pages always or never: nothing to ask for.");

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("TUCKERY_HEAP_RESTARTED"));
    environment.remove(QStringLiteral("GLIBC_TUNABLES"));
    if (userSet)
        environment.insert(QStringLiteral("GLIBC_TUNABLES"), userValue);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kProbe)});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    const QStringList lines = QString::fromLocal8Bit(process.readAllStandardOutput()).split(u'\n');
    QCOMPARE(lines.value(0), QStringLiteral("asked=%1").arg(asked ? 1 : 0));
    QCOMPARE(lines.value(1), QStringLiteral("handed=") + handedOn);
    QCOMPARE(lines.value(2), QStringLiteral("marker=0"));
    QCOMPARE(lines.value(3), QStringLiteral("active=%1").arg(active ? 1 : 0));
}

int main(int argc, char* argv[])
{
    if (argc == 2 && std::strcmp(argv[1], kProbe) == 0)
        return probe(argv);
    QCoreApplication application(argc, argv);
    tst_HugePageHeap suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "tst_HugePageHeap.moc"

#include "system/HugePageHeap.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <elf.h>
#include <link.h>
#include <malloc.h>
#include <unistd.h>

// The suite's own program, started with kProbe, restarts itself as the app does and prints what
// the restarted process sees: whether it was started with huge pages asked of glibc, the
// environment it hands on, whether it counts itself as using huge pages, and whether its heap
// grows in the restart's large steps.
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
    // The heap's first growth: by what was asked plus glibc.malloc.top_pad (128 KiB unless set).
    // Grown with the restart's pad of 32 MiB, it holds at least that much.
    const bool padded = mallinfo2().arena >= (std::size_t(32) << 20);
    std::printf("asked=%d\nhanded=%s\nmarker=%d\nactive=%d\npadded=%d\n", asked ? 1 : 0,
                handedOn ? (std::string("[") + handedOn + "]").c_str() : "unset",
                std::getenv("TUCKERY_HEAP_RESTARTED") ? 1 : 0, HugePageHeap::active() ? 1 : 0,
                padded ? 1 : 0);
    return 0;
}

bool kernelGivesHugePagesWhenAsked()
{
    QFile file(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    return file.open(QIODevice::ReadOnly) && file.readAll().contains("[madvise]");
}

// The dynamic loader a program names in its PT_INTERP header; empty for a static program.
QString interpreterOf(const QString& program)
{
    QFile file(program);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray image = file.readAll();
    ElfW(Ehdr) header;
    if (image.size() < qsizetype(sizeof header))
        return {};
    std::memcpy(&header, image.constData(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_phentsize != sizeof(ElfW(Phdr)))
        return {};
    for (int i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment;
        const qsizetype at = qsizetype(header.e_phoff) + i * qsizetype(sizeof segment);
        if (at + qsizetype(sizeof segment) > image.size())
            return {};
        std::memcpy(&segment, image.constData() + at, sizeof segment);
        if (segment.p_type == PT_INTERP && qsizetype(segment.p_offset + segment.p_filesz) <= image.size())
            return QString::fromLocal8Bit(image.constData() + segment.p_offset); // ends in its NUL
    }
    return {};
}

// What the probe printed, line by line; empty when it did not end well.
QStringList runProbe(const QProcessEnvironment& environment, const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("probe: %s", process.readAllStandardError().constData());
        return {};
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput()).split(u'\n');
}

// This suite's environment without anything that steers the allocator or the restart.
QProcessEnvironment environmentOfTheUser()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"TUCKERY_HEAP_RESTARTED", "GLIBC_TUNABLES", "MALLOC_TOP_PAD_"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

} // namespace

class tst_HugePageHeap : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void restartAsksOnceAndHandsOnTheUsersEnvironment_data();
    void restartAsksOnceAndHandsOnTheUsersEnvironment();
    void startedThroughTheLoaderGoesOnWithoutRestarting_data();
    void startedThroughTheLoaderGoesOnWithoutRestarting();
};

void tst_HugePageHeap::restartAsksOnceAndHandsOnTheUsersEnvironment_data()
{
    QTest::addColumn<bool>("userSet");
    QTest::addColumn<QString>("userValue");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("handedOn");
    QTest::addColumn<bool>("active");
    QTest::addColumn<QStringList>("moreEnvironment"); // NAME=value
    QTest::addColumn<bool>("padded");

    QTest::newRow("unset") << false << QString() << true << "unset" << true << QStringList() << true;
    QTest::newRow("empty") << true << QString() << true << "[]" << true << QStringList() << true;
    QTest::newRow("other tunables kept") << true << "glibc.malloc.arena_max=2" << true
                                         << "[glibc.malloc.arena_max=2]" << true << QStringList() << true;
    QTest::newRow("the user's choice of huge pages") << true << "glibc.malloc.hugetlb=0" << false
                                                     << "[glibc.malloc.hugetlb=0]" << false << QStringList() << false;
    // A tunable the user set keeps the user's value.
    QTest::newRow("the user's top_pad") << true << "glibc.malloc.top_pad=0" << true << "[glibc.malloc.top_pad=0]"
                                        << true << QStringList() << false;
    QTest::newRow("the user's top_pad among others")
        << true << "glibc.malloc.arena_max=2:glibc.malloc.top_pad=0:glibc.malloc.arena_test=2" << true
        << "[glibc.malloc.arena_max=2:glibc.malloc.top_pad=0:glibc.malloc.arena_test=2]" << true << QStringList()
        << false;
    QTest::newRow("the user's top_pad by its older name")
        << false << QString() << true << "unset" << true << QStringList{QStringLiteral("MALLOC_TOP_PAD_=0")} << false;
    // The marker of a restart in the environment the user gave is not this process's own.
    QTest::newRow("the user's marker")
        << false << QString() << true << "unset" << true
        << QStringList{QStringLiteral("TUCKERY_HEAP_RESTARTED==glibc.malloc.hugetlb=0")} << true;
    QTest::newRow("another process's marker")
        << true << "glibc.malloc.arena_max=2" << true << "[glibc.malloc.arena_max=2]" << true
        << QStringList{QStringLiteral("TUCKERY_HEAP_RESTARTED=1=glibc.malloc.arena_max=1")} << true;
    QTest::newRow("a marker and the user's choice of huge pages")
        << true << "glibc.malloc.hugetlb=0" << false << "[glibc.malloc.hugetlb=0]" << false
        << QStringList{QStringLiteral("TUCKERY_HEAP_RESTARTED=")} << false;
    // The longest text the kernel passes to a program is 32 pages: the user's tunables fill it
    // almost, the restart's do not fit, and the process goes on as started.
    const qsizetype longest = 32 * ::sysconf(_SC_PAGESIZE) - 1; // less the ending NUL
    const QString filling = QStringLiteral("tuckery.filling=")
                            + QString(longest - qsizetype(std::strlen("GLIBC_TUNABLES=tuckery.filling=")) - 8, u'x');
    QTest::newRow("a restart that cannot be started")
        << true << filling << false << u'[' + filling + u']' << false << QStringList() << false;
}

void tst_HugePageHeap::restartAsksOnceAndHandsOnTheUsersEnvironment()
{
    QFETCH(bool, userSet);
    QFETCH(QString, userValue);
    QFETCH(bool, asked);
    QFETCH(QString, handedOn);
    QFETCH(bool, active);
    QFETCH(QStringList, moreEnvironment);
    QFETCH(bool, padded);
    const bool restarts = !userValue.contains(QStringLiteral("hugetlb"));
    if (restarts && !kernelGivesHugePagesWhenAsked())
        QSKIP("This kernel gives huge pages always or never: nothing to ask for.");

    QProcessEnvironment environment = environmentOfTheUser();
    if (userSet)
        environment.insert(QStringLiteral("GLIBC_TUNABLES"), userValue);
    for (const QString& setting : moreEnvironment)
        environment.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    const QStringList lines =
        runProbe(environment, QCoreApplication::applicationFilePath(), {QString::fromLatin1(kProbe)});
    QVERIFY(!lines.isEmpty());
    QCOMPARE(lines.value(0), QStringLiteral("asked=%1").arg(asked ? 1 : 0));
    QCOMPARE(lines.value(1), QStringLiteral("handed=") + handedOn);
    QCOMPARE(lines.value(2), QStringLiteral("marker=0"));
    QCOMPARE(lines.value(3), QStringLiteral("active=%1").arg(active ? 1 : 0));
#ifndef __SANITIZE_ADDRESS__ // whose allocator is not glibc's
    QCOMPARE(lines.value(4), QStringLiteral("padded=%1").arg(padded ? 1 : 0));
#else
    Q_UNUSED(padded);
#endif
}

// Started by the dynamic loader, as launchers of relocatable bundles do, /proc/self/exe is the
// loader and not the program: the process goes on as it was started.
void tst_HugePageHeap::startedThroughTheLoaderGoesOnWithoutRestarting_data()
{
    QTest::addColumn<QStringList>("loaderOptions");

    QTest::newRow("no options") << QStringList();
    QTest::newRow("the loader's own options")
        << QStringList{QStringLiteral("--inhibit-cache"), QStringLiteral("--argv0"), QStringLiteral("tuckery")};
}

void tst_HugePageHeap::startedThroughTheLoaderGoesOnWithoutRestarting()
{
    QFETCH(QStringList, loaderOptions);
    if (!kernelGivesHugePagesWhenAsked())
        QSKIP("This kernel gives huge pages always or never: nothing to ask for.");
    const QString self = QCoreApplication::applicationFilePath();
    const QString loader = interpreterOf(self);
    if (loader.isEmpty() || !QFile::exists(loader))
        QSKIP("This program is not started by a dynamic loader.");

    // Started by itself, the probe restarts (restartAsksOnceAndHandsOnTheUsersEnvironment).
    const QStringList lines =
        runProbe(environmentOfTheUser(), loader, loaderOptions + QStringList{self, QString::fromLatin1(kProbe)});
    QVERIFY(!lines.isEmpty());
    QCOMPARE(lines.value(0), QStringLiteral("asked=0"));
    QCOMPARE(lines.value(1), QStringLiteral("handed=unset"));
    QCOMPARE(lines.value(2), QStringLiteral("marker=0"));
    QCOMPARE(lines.value(3), QStringLiteral("active=0"));
    QCOMPARE(lines.value(4), QStringLiteral("padded=0"));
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

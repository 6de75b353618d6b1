// The run and test commands, run against stand-ins for the tools they call (cmake, the package
// query, node, xvfb-run and the application itself), each of which writes its arguments to a
// log: what each command asks to build, and what it starts.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

const QString kLogEnd = QStringLiteral("--");

// A stand-in program that appends its name and arguments, one a line, to $STUB_LOG.
void writeStub(const QString& path, const QByteArray& extra = {})
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n"
               "{ printf '%s\\n' \"$(basename \"$0\")\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; "
               "printf -- '--\\n'; } >> \"$STUB_LOG\"\n"
               + extra);
    file.close();
    QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                                | QFileDevice::ExeOther));
}

// The calls in the log: each one the program's name, then its arguments.
QList<QStringList> calls(const QString& log)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QStringList> result;
    QStringList current;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line == kLogEnd) {
            result.append(current);
            current.clear();
        } else if (!line.isEmpty() || !current.isEmpty()) {
            current.append(line);
        }
    }
    return result;
}

} // namespace

class ProjectScripts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void whatEachCommandBuilds_data();
    void whatEachCommandBuilds();
};

void ProjectScripts::whatEachCommandBuilds_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("targets");  // the --target arguments; none builds everything
    QTest::addColumn<QString>("started");      // the program it goes on to, after the build
    QTest::newRow("run") << "run" << QStringList{"tuckery"} << "tuckery";
    QTest::newRow("test") << "test" << QStringList() << "node";
}

void ProjectScripts::whatEachCommandBuilds()
{
    QFETCH(QString, script);
    QFETCH(QStringList, targets);
    QFETCH(QString, started);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString bin = dir.filePath(QStringLiteral("bin"));
    const QString build = dir.filePath(QStringLiteral("build"));
    QVERIFY(QDir().mkpath(bin));
    QVERIFY(QDir().mkpath(build + QStringLiteral("/app")));
    // A configured build folder: the build script goes straight to cmake --build.
    QFile ninja(build + QStringLiteral("/build.ninja"));
    QVERIFY(ninja.open(QIODevice::WriteOnly));
    ninja.close();
    writeStub(bin + QStringLiteral("/cmake"));
    writeStub(bin + QStringLiteral("/node"));
    writeStub(bin + QStringLiteral("/xvfb-run"));
    writeStub(bin + QStringLiteral("/apt-get"));
    writeStub(bin + QStringLiteral("/dpkg-query"), "printf 'install ok installed'\n");
    writeStub(build + QStringLiteral("/app/tuckery"));

    const QString log = dir.filePath(QStringLiteral("calls"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), bin + QStringLiteral(":") + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("STUB_LOG"), log);
    env.insert(QStringLiteral("TUCKERY_BUILD_DIR"), build);
    env.insert(QStringLiteral("TUCKERY_DESKTOP"), dir.filePath(QStringLiteral("desktop.json")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("TUCKERY_SANITIZE"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QStringLiteral(TUCKERY_SOURCE_DIR "/scripts/") + script, {});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);

    const QList<QStringList> made = calls(log);
    QVERIFY(made.size() >= 2);
    // Nothing was installed: every package counts as there.
    for (const QStringList& call : made)
        QVERIFY2(call.front() != u"apt-get", qPrintable(call.join(u' ')));
    QList<QStringList> builds;
    for (const QStringList& call : made) {
        if (call.front() == u"cmake")
            builds.append(call.mid(1));
    }
    QCOMPARE(builds.size(), 1);
    const QStringList& arguments = builds.front();
    QCOMPARE(arguments.mid(0, 2), (QStringList{QStringLiteral("--build"), build}));
    QStringList named;
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == u"--target" || arguments.at(i) == u"-t")
            named.append(arguments.at(i + 1));
    }
    QCOMPARE(named, targets);
    // Ninja builds in parallel by itself; an explicit job count must not be one.
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == u"--parallel" || arguments.at(i) == u"-j")
            QVERIFY2(arguments.at(i + 1).toInt() > 1 || QThread::idealThreadCount() == 1, qPrintable(arguments.join(u' ')));
    }
    // The build comes first, then what the command is for.
    const qsizetype at = made.indexOf(QStringList{QStringLiteral("cmake")} + arguments);
    QVERIFY(at + 1 < made.size());
    QCOMPARE(made.at(at + 1).front(), started);
}

QTEST_GUILESS_MAIN(ProjectScripts)
#include "tst_ProjectScripts.moc"

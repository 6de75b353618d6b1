/*
 * Tests UserDefaults, a store of typed values under string keys that can be backed by a JSON file
 * at a given path. Values written by one instance must come back with the same type when a new
 * instance reads the same file. A value is never converted to another type when it is read. The
 * changed signal fires only when a key really changes. A file that cannot be parsed is treated as
 * empty and is replaced on the next write.
 */
#include <QTemporaryDir>
#include <QTest>

#include "UserDefaults.h"

class UserDefaultsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void typesSurviveRestart()
    {
        QTemporaryDir dir;
        // The "sub" folder does not exist, so writing must create it.
        const QString path = dir.filePath(QStringLiteral("sub/defaults.json"));
        {
            // The inner scope destroys this instance before the file is reopened.
            UserDefaults defaults(path);
            defaults.setBool(QStringLiteral("flag"), false);
            // The text "true" has to stay a string and must not turn into a bool.
            defaults.setString(QStringLiteral("text"), QStringLiteral("true"));
            // The explicit length of 4 keeps the bytes after the embedded zero byte.
            defaults.setData(QStringLiteral("blob"), QByteArray("\x00\xff{}", 4));
            QVERIFY(defaults.lastWriteSucceeded());
        }
        UserDefaults reopened(path);
        QCOMPARE(reopened.boolValue(QStringLiteral("flag")), std::optional<bool>(false));
        QCOMPARE(reopened.stringValue(QStringLiteral("text")), std::optional<QString>(QStringLiteral("true")));
        QCOMPARE(reopened.dataValue(QStringLiteral("blob")), std::optional<QByteArray>(QByteArray("\x00\xff{}", 4)));
        // A value of another type is not converted.
        QVERIFY(!reopened.boolValue(QStringLiteral("text")).has_value());
        QVERIFY(!reopened.stringValue(QStringLiteral("flag")).has_value());
        // A missing key returns the given fallback.
        QCOMPARE(reopened.boolValue(QStringLiteral("missing"), true), true);
    }

    void removeAndChangeSignal()
    {
        // This instance is built without a path.
        UserDefaults defaults;
        QStringList changes;
        connect(&defaults, &UserDefaults::changed, this, [&](const QString& key) { changes << key; });
        defaults.setString(QStringLiteral("a"), QStringLiteral("x"));
        defaults.setString(QStringLiteral("a"), QStringLiteral("x")); // unchanged: no signal
        defaults.setBool(QStringLiteral("a"), true);                  // new type replaces the old
        defaults.remove(QStringLiteral("a"));
        // Removing a key that is absent emits nothing, so there are three signals in total: the
        // first set, the type change and the first removal.
        defaults.remove(QStringLiteral("a"));
        QCOMPARE(changes, QStringList({QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("a")}));
        QVERIFY(!defaults.contains(QStringLiteral("a")));
    }

    void damagedFileStartsEmpty()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("defaults.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{not json");
        file.close();
        UserDefaults defaults(path);
        QVERIFY(!defaults.contains(QStringLiteral("anything")));
        // This write replaces the damaged content, so the reopened instance can parse the file.
        defaults.setBool(QStringLiteral("k"), true);
        UserDefaults reopened(path);
        QCOMPARE(reopened.boolValue(QStringLiteral("k")), std::optional<bool>(true));
    }
};

QTEST_GUILESS_MAIN(UserDefaultsTest)
#include "tst_UserDefaults.moc"

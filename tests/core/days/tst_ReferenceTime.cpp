/*
 * Checks that ReferenceTime converts a QDateTime to seconds counted from 2001-01-01T00:00Z and
 * back. Fractions and negative values are kept: the reference instant gives 0, and half a second
 * before it gives -0.5.
 */
#include <QTest>

#include "days/ReferenceTime.h"

class ReferenceTimeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("iso");
        QTest::addColumn<double>("seconds");
        QTest::newRow("reference date") << "2001-01-01T00:00:00.000Z" << 0.0;
        QTest::newRow("before it") << "2000-12-31T23:59:59.500Z" << -0.5;
        QTest::newRow("recent") << "2026-12-14T15:11:39.250Z" << 818953899.25;
    }
    void roundTrip()
    {
        QFETCH(QString, iso);
        QFETCH(double, seconds);
        const QDateTime dt = QDateTime::fromString(iso, Qt::ISODateWithMs);
        QVERIFY(dt.isValid());
        QCOMPARE(ReferenceTime::fromDateTime(dt), seconds);
        // The conversion must invert exactly, down to the quarter second, so the result compares
        // equal to the parsed QDateTime.
        QCOMPARE(ReferenceTime::toDateTime(seconds), dt);
    }
};

QTEST_GUILESS_MAIN(ReferenceTimeTest)
#include "tst_ReferenceTime.moc"

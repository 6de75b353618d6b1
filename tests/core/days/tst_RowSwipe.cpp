#include <QTest>

#include "days/RowSwipe.h"

using Axis = RowSwipe::Axis;
using Outcome = RowSwipe::Outcome;
Q_DECLARE_METATYPE(RowSwipe::Outcome)
Q_DECLARE_METATYPE(RowSwipe::Axis)

class RowSwipeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsUndecided()
    {
        const RowSwipe swipe;
        QCOMPARE(swipe.axis(), Axis::undecided);
        QCOMPARE(swipe.x(), 0.0);
    }

    void axisLock_data()
    {
        QTest::addColumn<QList<QPointF>>("deltas");
        QTest::addColumn<Axis>("axis");
        QTest::addColumn<double>("x");
        QTest::newRow("small first move stays undecided") << QList<QPointF>{{7.9, 0}} << Axis::undecided << 7.9;
        QTest::newRow("locks once the sum reaches 8") << QList<QPointF>{{5, 0}, {3, 0}} << Axis::horizontal << 8.0;
        QTest::newRow("8 is not more than 1.5 x 6") << QList<QPointF>{{8, 6}} << Axis::vertical << 8.0;
        QTest::newRow("9.1 is more than 1.5 x 6") << QList<QPointF>{{9.1, 6}} << Axis::horizontal << 9.1;
        QTest::newRow("exactly 1.5 x locks vertical") << QList<QPointF>{{9, 6}} << Axis::vertical << 9.0;
        QTest::newRow("leftward locks horizontal") << QList<QPointF>{{-10, 1}} << Axis::horizontal << -10.0;
        QTest::newRow("vertical lock never changes") << QList<QPointF>{{0, 10}, {200, 0}} << Axis::vertical << 200.0;
        QTest::newRow("horizontal lock keeps adding")
            << QList<QPointF>{{10, 0}, {-3, 40}, {25, 0}} << Axis::horizontal << 32.0;
        QTest::newRow("upward movement locks vertical") << QList<QPointF>{{1, -8}} << Axis::vertical << 1.0;
    }
    void axisLock()
    {
        QFETCH(QList<QPointF>, deltas);
        QFETCH(Axis, axis);
        QFETCH(double, x);
        RowSwipe swipe;
        for (const QPointF& d : deltas)
            swipe.move(d.x(), d.y());
        QCOMPARE(swipe.axis(), axis);
        QCOMPARE(swipe.x(), x);
    }

    void finish_data()
    {
        QTest::addColumn<double>("offset");
        QTest::addColumn<Outcome>("outcome");
        QTest::newRow("-300") << -300.0 << Outcome::archive;
        QTest::newRow("-170") << -170.0 << Outcome::archive;
        QTest::newRow("-169.9") << -169.9 << Outcome::archiveButton;
        QTest::newRow("-40") << -40.0 << Outcome::archiveButton;
        QTest::newRow("-39.9") << -39.9 << Outcome::closed;
        QTest::newRow("0") << 0.0 << Outcome::closed;
        QTest::newRow("39.9") << 39.9 << Outcome::closed;
        QTest::newRow("40") << 40.0 << Outcome::shareButtons;
        QTest::newRow("169.9") << 169.9 << Outcome::shareButtons;
        QTest::newRow("170") << 170.0 << Outcome::copy;
        QTest::newRow("500") << 500.0 << Outcome::copy;
    }
    void finish()
    {
        QFETCH(double, offset);
        QFETCH(Outcome, outcome);
        QCOMPARE(RowSwipe::finish(offset, false), outcome);
        QCOMPARE(RowSwipe::finish(offset, true), Outcome::closed);
    }

    void intentProgress_data()
    {
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("archive");
        QTest::addColumn<double>("copy");
        QTest::newRow("rest") << 0.0 << 0.0 << 0.0;
        QTest::newRow("-140") << -140.0 << 0.0 << 0.0;
        QTest::newRow("-170 threshold") << -170.0 << 3.0 / 7.0 << 0.0;
        QTest::newRow("-175") << -175.0 << 0.5 << 0.0;
        QTest::newRow("-210") << -210.0 << 1.0 << 0.0;
        QTest::newRow("-300") << -300.0 << 1.0 << 0.0;
        QTest::newRow("140") << 140.0 << 0.0 << 0.0;
        QTest::newRow("170 threshold") << 170.0 << 0.0 << 3.0 / 7.0;
        QTest::newRow("175") << 175.0 << 0.0 << 0.5;
        QTest::newRow("210") << 210.0 << 0.0 << 1.0;
        QTest::newRow("400") << 400.0 << 0.0 << 1.0;
    }
    void intentProgress()
    {
        QFETCH(double, offset);
        QFETCH(double, archive);
        QFETCH(double, copy);
        QCOMPARE(RowSwipe::archiveIntentProgress(offset), archive);
        QCOMPARE(RowSwipe::copyIntentProgress(offset), copy);
    }
};

QTEST_GUILESS_MAIN(RowSwipeTest)
#include "tst_RowSwipe.moc"

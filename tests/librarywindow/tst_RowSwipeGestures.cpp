// The row swipe driven the way a touchpad drives it: wheel events from a touchpad device, with
// the platform's gesture phases or (as on X11) without them, through the list's one filter.
#include "LibraryTestSupport.h"

#include "librarywindow/RowSwipeEvents.h"

#include <QLineEdit>
#include <QSignalSpy>

using namespace LibraryTest;

namespace {

// Both titles belong to links in the library that init saves. Most tests swipe the first one.
// startingASwipeOnAnotherRowClosesTheFirst also uses the second.
const QString first = QStringLiteral("Growing tomatoes on a balcony");
const QString second = QStringLiteral("Morning news digest");

// Drives one gesture with phases over a row: began, one changed event per delta, then ended
// (or cancelled, which Qt has no phase for: the window losing focus cancels).
void swipe(Screen& screen, const QPoint& at, const QList<QPointF>& deltas, bool end = true)
{
    // Every event goes to the list's viewport, so the row is hit-tested at the same point for the
    // whole gesture.
    QWidget* viewport = screen.list().viewport();
    // The began and ended events carry no delta. Only the changed events move the row, so an
    // offset equals the sum of the deltas.
    wheel(viewport, at, {}, Qt::ScrollBegin);
    for (const QPointF& d : deltas)
        wheel(viewport, at, d.toPoint(), Qt::ScrollUpdate);
    // With end false the gesture stays live. The caller can then check the offset the row follows
    // before choosing how to release it.
    if (end)
        wheel(viewport, at, {}, Qt::ScrollEnd);
}

// Splits a total into integer steps whose sum is exactly the total. Each step is the difference
// between consecutive rounded running targets, so rounding error never piles up. For example, 175
// in 10 steps gives 18, 17, 18, 17 and so on, because std::round(17.5) is 18 and round(35) is 35.
QList<QPointF> horizontal(double total, int steps = 10)
{
    QList<QPointF> deltas;
    double moved = 0;
    for (int i = 1; i <= steps; ++i) {
        // Rounding the running target, not each step, is what keeps the sum exact after
        // d.toPoint() truncates nothing.
        const double next = std::round(total * i / steps);
        deltas.append(QPointF(next - moved, 0));
        moved = next;
    }
    return deltas;
}

} // namespace

// init gives every test a fresh saved library, model and screen, so the offsets and archived
// states of one test never leak into the next.
class RowSwipeGestures : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void releaseOutcomes_data();
    void releaseOutcomes();
    void dragStopsAtTheStripsWidth();
    void aVerticalGestureScrollsTheListAndNeverMovesTheRow();
    void eventsBeforeTheLockReachTheListThenTheSwipeSwallowsTheRest();
    void aClassicWheelNeverMovesARow();
    void aSwipeOnAnOpenRowContinuesFromItsOffset();
    void startingASwipeOnAnotherRowClosesTheFirst();
    void typingEscapeAndRefinementsCloseTheOpenRow();
    void theFirstMovementEndsEditingInTheSearchField();
    void phaseLessTouchpadGesturesBeginAtTheFirstMovementAndEndAfterAQuietGap();
    void theStripButtonsAct_data();
    void theStripButtonsAct();
    void stripCaptionsAndWidthsFollowTheOffset();

private:
    // Owns the model that the screen is built over.
    std::unique_ptr<ModelFixture> m_fixture;
    // Reset before the fixture in cleanup because it was built over the fixture's model.
    std::unique_ptr<Screen> m_screen;
};

void RowSwipeGestures::init()
{
    m_fixture = std::make_unique<ModelFixture>();
    m_fixture->saveLibrary(sampleLibrary());
    AppModel& model = m_fixture->start();
    m_screen = std::make_unique<Screen>(model);
}

void RowSwipeGestures::cleanup()
{
    m_screen.reset();
    m_fixture.reset();
}

// One row per release case. distance is the total horizontal movement while held, and
// restingOffset is where the row settles after release.
void RowSwipeGestures::releaseOutcomes_data()
{
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QString>("title");
    QTest::addColumn<double>("distance");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<double>("restingOffset");
    QTest::addColumn<bool>("archived"); // the link's archived state afterwards
    QTest::addColumn<bool>("copied");

    // The rows bracket each threshold by one point. At 170 or more the action runs and the row
    // closes. From 40 to 169 the row rests open at ±156. Below 40 it springs back to 0.
    QTest::newRow("released at -170 archives the link") << "All links" << first << -170.0 << false << 0.0 << true << false;
    QTest::newRow("released beyond -170 archives the link") << "All links" << first << -205.0 << false << 0.0 << true << false;
    QTest::newRow("released at -169 stays open on Delete and Archive") << "All links" << first << -169.0 << false << -156.0 << false << false;
    QTest::newRow("released at -40 stays open") << "All links" << first << -40.0 << false << -156.0 << false << false;
    QTest::newRow("released at -39 springs back") << "All links" << first << -39.0 << false << 0.0 << false << false;
    QTest::newRow("released at 39 springs back") << "All links" << first << 39.0 << false << 0.0 << false << false;
    QTest::newRow("released at 40 stays open on Copy and Email") << "All links" << first << 40.0 << false << 156.0 << false << false;
    QTest::newRow("released at 169 stays open") << "All links" << first << 169.0 << false << 156.0 << false << false;
    QTest::newRow("released at 170 copies the link") << "All links" << first << 170.0 << false << 0.0 << false << true;
    // A cancelled gesture closes the row from either side and runs no action, even past 170.
    QTest::newRow("a cancelled gesture closes far to the left") << "All links" << first << -200.0 << true << 0.0 << false << false;
    QTest::newRow("a cancelled gesture closes half-way to the right") << "All links" << first << 100.0 << true << 0.0 << false << false;
    // The Archive scope shows one button, so the open row rests at -82 instead of -156. At -170
    // the link is restored, so archived ends up false.
    QTest::newRow("an archived link opens on Restore alone") << "Archive" << "An old archived page" << -100.0 << false << -82.0 << true << false;
    QTest::newRow("an archived link released at -170 is restored") << "Archive" << "An old archived page" << -170.0 << false << 0.0 << false << false;
}

void RowSwipeGestures::releaseOutcomes()
{
    QFETCH(QString, scope);
    QFETCH(QString, title);
    QFETCH(double, distance);
    QFETCH(bool, cancelled);
    QFETCH(double, restingOffset);
    QFETCH(bool, archived);
    QFETCH(bool, copied);

    AppModel& model = *m_fixture->model;
    // Processing events lets the list show the chosen scope before its rows are located.
    model.setFilter(scope);
    QApplication::processEvents();
    const SavedLink link = linkTitled(model, title);
    const QPoint at = m_screen->pointIn(model, title);
    swipe(*m_screen, at, horizontal(distance), false);
    // While held, the row follows the full distance exactly. Every distance in the table stays
    // inside the 210 clamp.
    QCOMPARE(m_screen->list().swipes().offset(link.id), distance);
    QCOMPARE(model.swipedLinkID(), std::optional(link.id));
    if (cancelled) {
        // Qt has no cancelled phase: the window losing focus cancels the gesture.
        QEvent deactivate(QEvent::WindowDeactivate);
        QApplication::sendEvent(&m_screen->list(), &deactivate);
    } else
        wheel(m_screen->list().viewport(), at, {}, Qt::ScrollEnd);

    // The row animates to rest, so the comparison is retried.
    QTRY_COMPARE(m_screen->list().swipes().offset(link.id), restingOffset);
    QCOMPARE(linkTitled(model, title).isArchived, archived);
    // Compared both ways, so a row that should not copy also fails if anything reached the
    // clipboard.
    QCOMPARE(m_fixture->pasteboard->string() == link.url, copied);
    if (copied)
        QCOMPARE(model.toast()->message, QStringLiteral("Link copied"));
    // Archiving or restoring through a swipe offers an undo and clears the swiped link.
    if (archived != link.isArchived) {
        QVERIFY(model.archiveUndo().has_value());
        QVERIFY(!model.swipedLinkID());
    }
}

void RowSwipeGestures::dragStopsAtTheStripsWidth()
{
    AppModel& model = *m_fixture->model;
    const SavedLink link = linkTitled(model, first);
    const QPoint at = m_screen->pointIn(model, first);
    // 300 is clamped to 210.
    swipe(*m_screen, at, horizontal(300), false);
    QCOMPARE(m_screen->list().swipes().offset(link.id), 210.0);
    // A single -600 update from 210 lands at -390 before clamping. It ends at -210, so the clamp
    // holds on both sides, and one event can carry the row across zero.
    wheel(m_screen->list().viewport(), at, QPoint(-600, 0), Qt::ScrollUpdate);
    QCOMPARE(m_screen->list().swipes().offset(link.id), -210.0);
}

void RowSwipeGestures::aVerticalGestureScrollsTheListAndNeverMovesTheRow()
{
    AppModel& model = *m_fixture->model;
    // The smaller window leaves the list room to scroll.
    m_screen->view->resize(760, 420);
    QApplication::processEvents();
    const SavedLink link = linkTitled(model, first);
    const QPoint at = m_screen->pointIn(model, first);
    // The first 8 points go mostly down: |x| ≤ 1.5 × |y|.
    swipe(*m_screen, at, {QPointF(1, -5), QPointF(1, -5), QPointF(40, -10), QPointF(60, 0)}, false);
    QCOMPARE(m_screen->list().swipes().offset(link.id), 0.0);
    QVERIFY(!model.swipedLinkID());
    QVERIFY(m_screen->list().anchorRow() > 0 || m_screen->list().anchorOffset() > 0);
    // Folds the anchor row and its offset into one number, so any scroll shows up as a change.
    const qreal before = m_screen->list().anchorOffset() + m_screen->list().anchorRow() * 1000;
    wheel(m_screen->list().viewport(), at, {}, Qt::ScrollEnd);
    // Inertia after a vertical gesture scrolls too.
    wheel(m_screen->list().viewport(), at, QPoint(0, -20), Qt::ScrollMomentum);
    QVERIFY(m_screen->list().anchorOffset() + m_screen->list().anchorRow() * 1000 != before);
    QCOMPARE(m_screen->list().swipes().offset(link.id), 0.0);
}

void RowSwipeGestures::eventsBeforeTheLockReachTheListThenTheSwipeSwallowsTheRest()
{
    AppModel& model = *m_fixture->model;
    m_screen->view->resize(760, 420);
    QApplication::processEvents();
    const SavedLink link = linkTitled(model, first);
    // Scrolling down first leaves room for the list to move back up by the gesture's positive y.
    m_screen->list().scrollByPixels(30);
    const QPoint at = m_screen->pointIn(model, first);
    const qreal start = m_screen->list().anchorOffset();
    // Before the lock the small vertical movement scrolls the list.
    swipe(*m_screen, at, {QPointF(-4, 2)}, false);
    // The +2 vertical movement scrolled the list up by 2 before any lock.
    QCOMPARE(m_screen->list().anchorOffset(), start - 2);
    QCOMPARE(m_screen->list().swipes().offset(link.id), 0.0);
    // From the locking event on, the row takes the whole horizontal distance and the list stays.
    wheel(m_screen->list().viewport(), at, QPoint(-20, 3), Qt::ScrollUpdate);
    // -24 is the pre-lock -4 plus this -20, so the row also takes the horizontal movement that
    // came before the lock.
    QCOMPARE(m_screen->list().swipes().offset(link.id), -24.0);
    wheel(m_screen->list().viewport(), at, QPoint(-30, 5), Qt::ScrollUpdate);
    QCOMPARE(m_screen->list().swipes().offset(link.id), -54.0);
    // The y deltas of 3 and 5 after the lock were swallowed.
    QCOMPARE(m_screen->list().anchorOffset(), start - 2);
    wheel(m_screen->list().viewport(), at, {}, Qt::ScrollEnd);
    // Inertia after a swipe is swallowed.
    wheel(m_screen->list().viewport(), at, QPoint(-10, 10), Qt::ScrollMomentum);
    QCOMPARE(m_screen->list().anchorOffset(), start - 2);
    // Released at -54, which is past 40, so the row rests open at -156.
    QTRY_COMPARE(m_screen->list().swipes().offset(link.id), -156.0);
}

void RowSwipeGestures::aClassicWheelNeverMovesARow()
{
    AppModel& model = *m_fixture->model;
    const SavedLink link = linkTitled(model, first);
    const QPoint at = m_screen->pointIn(model, first);
    // A mouse device with the Scroll capability. Its events below carry no phase and a -120
    // horizontal angle delta, like a tilting wheel.
    const QPointingDevice mouse(QStringLiteral("test mouse"), 4243, QInputDevice::DeviceType::Mouse,
                                QPointingDevice::PointerType::Generic,
                                QInputDevice::Capability::Position | QInputDevice::Capability::Scroll, 1, 3);
    for (int i = 0; i < 5; ++i)
        wheel(m_screen->list().viewport(), at, {}, Qt::NoScrollPhase, mouse, QPoint(-120, 0));
    QCOMPARE(m_screen->list().swipes().offset(link.id), 0.0);
    QVERIFY(!model.swipedLinkID());
}

void RowSwipeGestures::aSwipeOnAnOpenRowContinuesFromItsOffset()
{
    AppModel& model = *m_fixture->model;
    const SavedLink link = linkTitled(model, first);
    const QPoint at = m_screen->pointIn(model, first);
    swipe(*m_screen, at, horizontal(-100));
    // Opened at -156 after the release at -100.
    QTRY_COMPARE(m_screen->list().swipes().offset(link.id), -156.0);
    swipe(*m_screen, at, horizontal(100), false);
    // The drag continues from -156: -156 + 100 = -56.
    QCOMPARE(m_screen->list().swipes().offset(link.id), -56.0);
    wheel(m_screen->list().viewport(), at, {}, Qt::ScrollEnd);
    // -56 is still past 40 in magnitude, so the row reopens at -156.
    QTRY_COMPARE(m_screen->list().swipes().offset(link.id), -156.0);
}

void RowSwipeGestures::startingASwipeOnAnotherRowClosesTheFirst()
{
    AppModel& model = *m_fixture->model;
    const SavedLink one = linkTitled(model, first);
    const SavedLink two = linkTitled(model, second);
    swipe(*m_screen, m_screen->pointIn(model, first), horizontal(80));
    QTRY_COMPARE(m_screen->list().swipes().offset(one.id), 156.0);
    // Two steps of -6 on the second row, kept live so its offset can be checked.
    swipe(*m_screen, m_screen->pointIn(model, second), horizontal(-12, 2), false);
    QCOMPARE(model.swipedLinkID(), std::optional(two.id));
    QTRY_COMPARE(m_screen->list().swipes().offset(one.id), 0.0);
    QCOMPARE(m_screen->list().swipes().offset(two.id), -12.0);
}

void RowSwipeGestures::typingEscapeAndRefinementsCloseTheOpenRow()
{
    AppModel& model = *m_fixture->model;
    const SavedLink link = linkTitled(model, first);
    const QPoint at = m_screen->pointIn(model, first);
    // Opens the first row at -156 again before each closing trigger.
    const auto open = [&] {
        swipe(*m_screen, at, horizontal(-90));
        QTRY_COMPARE(m_screen->list().swipes().offset(link.id), -156.0);
    };
    open();
    // Even a query of a single space closes the row.
    model.setQuery(QStringLiteral(" "));
    QTRY_COMPARE(m_screen->list().swipes().offset(link.id), 0.0);
    // Each trigger is undone before the next open, so the same row is on screen again.
    model.setQuery(QString());
    QApplication::processEvents();

    open();
    m_screen->list().setFocus();
    QTest::keyClick(&m_screen->list(), Qt::Key_Escape);
    QVERIFY(!model.swipedLinkID());
    QTRY_COMPARE(m_screen->list().swipes().offset(link.id), 0.0);

    open();
    model.setNotesOnly(true);
    QTRY_COMPARE(m_screen->list().swipes().offset(link.id), 0.0);
    model.setNotesOnly(false);
    QApplication::processEvents();

    open();
    model.setFilter(QStringLiteral("Favorites"));
    QTRY_COMPARE(m_screen->list().swipes().offset(link.id), 0.0);
}

void RowSwipeGestures::theFirstMovementEndsEditingInTheSearchField()
{
    AppModel& model = *m_fixture->model;
    // The window must be active for the search field to take focus.
    m_screen->view->activateWindow();
    m_screen->view->toolbar()->focusSearch();
    QTRY_VERIFY(m_screen->view->toolbar()->searchField()->hasFocus());
    swipe(*m_screen, m_screen->pointIn(model, first), horizontal(-30, 3), false);
    QVERIFY(!m_screen->view->toolbar()->searchField()->hasFocus());
}

void RowSwipeGestures::phaseLessTouchpadGesturesBeginAtTheFirstMovementAndEndAfterAQuietGap()
{
    AppModel& model = *m_fixture->model;
    const SavedLink link = linkTitled(model, first);
    const QPoint at = m_screen->pointIn(model, first);
    // Counts the adapter's ended signal, which only the quiet gap can emit here because no event
    // ends the gesture.
    QSignalSpy ended(&m_screen->list().gestures(), &WheelGestureAdapter::ended);
    // Seven steps of -25 with no phase, as on X11, reaching -175.
    for (const QPointF& d : horizontal(-175, 7))
        wheel(m_screen->list().viewport(), at, d.toPoint(), Qt::NoScrollPhase);
    QVERIFY(m_screen->list().gestures().isSynthesizing());
    QCOMPARE(m_screen->list().swipes().offset(link.id), -175.0);
    QCOMPARE(model.swipedLinkID(), std::optional(link.id));
    // No more events: the gesture ends by itself and the release archives.
    QTRY_COMPARE(ended.count(), 1);
    // -175 is past 170, so the synthesized release archives.
    QTRY_VERIFY(linkTitled(model, first).isArchived);

    // The adapter alone: the first moving event gives a began record, later ones changed records.
    WheelGestureAdapter adapter;
    // Pixel delta (-3, 0) and angle delta (-6, 0). The dx checked below comes from the pixel
    // delta.
    QWheelEvent start(QPointF(5, 5), QPointF(5, 5), QPoint(-3, 0), QPoint(-6, 0), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false, Qt::MouseEventNotSynthesized, &touchpad());
    const QList<ScrollRecord> records = adapter.translate(start);
    // The first moving event yields two records: a began, then a changed that carries the
    // movement.
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[0].phase, int(ScrollRecord::began));
    QCOMPARE(records[1].phase, int(ScrollRecord::changed));
    QCOMPARE(records[1].dx, -3.0);
    // The same event again gives one record, because the adapter has already begun a gesture.
    QCOMPARE(adapter.translate(start).size(), 1);
}

void RowSwipeGestures::theStripButtonsAct_data()
{
    QTest::addColumn<double>("open");
    QTest::addColumn<QString>("button");

    // 80 is past 40, so the row rests open at 156 on the side holding that pair of buttons.
    QTest::newRow("Copy puts the address on the clipboard") << 80.0 << "copy";
    QTest::newRow("Email opens the share sheet") << 80.0 << "email";
    QTest::newRow("Delete removes the link") << -80.0 << "delete";
    QTest::newRow("Archive archives the link") << -80.0 << "archive";
}

void RowSwipeGestures::theStripButtonsAct()
{
    QFETCH(double, open);
    QFETCH(QString, button);
    AppModel& model = *m_fixture->model;
    const SavedLink link = linkTitled(model, first);
    const QPoint at = m_screen->pointIn(model, first);
    swipe(*m_screen, at, horizontal(open));
    QTRY_COMPARE(m_screen->list().swipes().offset(link.id), open > 0 ? 156.0 : -156.0);
    const QRectF frame = m_screen->list().linkFrame(m_screen->rowOf(model, first));
    // Rebuilds the strip from the same offset and frame the list paints, to get each button's
    // rectangle. The false matches an unarchived link; stripCaptionsAndWidthsFollowTheOffset shows
    // true giving Restore alone.
    const auto buttons = SwipeableLinks::strip(m_screen->list().swipes().offset(link.id), false, frame,
                                               SwipeableLinks::Button::none);
    QCOMPARE(buttons.size(), 2);
    const QStringList titles{buttons[0].title, buttons[1].title};
    QCOMPARE(titles, open > 0 ? QStringList({"Copy", "Email"}) : QStringList({"Delete", "Archive"}));
    // Copy and Delete come first in their strips, and Email and Archive second.
    const int index = (button == u"copy" || button == u"delete") ? 0 : 1;
    QTest::mouseClick(m_screen->list().viewport(), Qt::LeftButton, {}, buttons[index].rect.center().toPoint());

    // Every button closes the row after acting.
    QTRY_COMPARE(m_screen->list().swipes().offset(link.id), 0.0);
    if (button == u"copy")
        QCOMPARE(m_fixture->pasteboard->string().value_or(QString()), link.url);
    if (button == u"email")
        QCOMPARE(model.sharingLink()->id, link.id);
    // A null id from linkTitled shows that no link has the title any more.
    if (button == u"delete")
        QVERIFY(linkTitled(model, first).id.isNull());
    if (button == u"archive")
        QVERIFY(linkTitled(model, first).isArchived);
}

void RowSwipeGestures::stripCaptionsAndWidthsFollowTheOffset()
{
    const QRectF row(0, 0, 600, 90);
    const auto copyAt = [&](double offset) { return SwipeableLinks::strip(offset, false, row, SwipeableLinks::Button::none)[0]; };
    // At 140 and below, Copy has its resting width of 58.
    QCOMPARE(copyAt(140).rect.width(), 58.0);
    // Past 140, Copy widens by the extra distance: 175 gives 58 + 35.
    QCOMPARE(copyAt(175).rect.width(), 58.0 + 35.0);
    // At 210 the width is 58 + 70 = 128, the most it can reach, since offsets are clamped at 210.
    QCOMPARE(copyAt(210).rect.width(), 128.0);
    QCOMPARE(SwipeableLinks::caption(copyAt(169)), QStringLiteral("Copy"));
    // The caption turns at 170, the same distance at which a release copies.
    QCOMPARE(SwipeableLinks::caption(copyAt(170)), QStringLiteral("Release to copy"));
    const auto right = SwipeableLinks::strip(-210, false, row, SwipeableLinks::Button::none);
    QCOMPARE(right[0].title, QStringLiteral("Delete"));
    // On the left side Delete keeps 58 and never turns pending. Archive is the button that widens
    // and carries the release caption.
    QCOMPARE(right[0].rect.width(), 58.0);
    QVERIFY(!right[0].pending);
    QCOMPARE(SwipeableLinks::caption(right[1]), QStringLiteral("Release to archive"));
    // The true for an archived link gives a single Restore button.
    const auto restore = SwipeableLinks::strip(-175, true, row, SwipeableLinks::Button::none);
    QCOMPARE(restore.size(), 1);
    QCOMPARE(SwipeableLinks::caption(restore[0]), QStringLiteral("Release to restore"));
    // A closed row has no strip.
    QVERIFY(SwipeableLinks::strip(0, false, row, SwipeableLinks::Button::none).isEmpty());
    // Email never widens or turns pending.
    const auto email = SwipeableLinks::strip(210, false, row, SwipeableLinks::Button::none)[1];
    QCOMPARE(email.rect.width(), 58.0);
    QVERIFY(!email.pending);
}

QTEST_MAIN(RowSwipeGestures)
#include "tst_RowSwipeGestures.moc"

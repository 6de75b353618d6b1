// The quick tour on the real model: its three pages, the footer's moves, completing and
// closing, the keys it ignores, and the three preview cards.
#include "ModelFixture.h"

#include "settings/OnboardingPreviewCards.h"
#include "settings/OnboardingView.h"
#include "settings/SlidingPages.h"

#include "theme/Palette.h"

#include <QAbstractButton>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Opens an OnboardingView off screen and looks up the footer widgets by object name once. The
// pointers stay valid because the Tour owns the view and deletes it in its destructor.
struct Tour {
    explicit Tour(AppModel& model) : view(new OnboardingView(model))
    {
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->open();
        counter = view->findChild<QLabel*>(QStringLiteral("onboardingCounterLabel"));
        back = view->findChild<QAbstractButton*>(QStringLiteral("onboardingBackButton"));
        primary = view->findChild<QAbstractButton*>(QStringLiteral("onboardingPrimaryButton"));
        close = view->findChild<QAbstractButton*>(QStringLiteral("closeOnboardingButton"));
    }
    ~Tour() { delete view; }

    // page() is the page SlidingPages currently holds. settle() waits for any slide to end, so
    // lookups that follow see the final page and not one that is still sliding.
    QWidget* page() const { return view->findChild<SlidingPages*>()->page(); }
    void settle() const { QTRY_VERIFY(!view->findChild<SlidingPages*>()->isSliding()); }
    // Joins the visible labels of the current page, one per line, using the accessible name where
    // one is set and the text otherwise. Callers match substrings, so a label only has to contain
    // the expected text.
    QString texts() const
    {
        QStringList shown;
        for (const QLabel* label : page()->findChildren<QLabel*>()) {
            if (label->isVisibleTo(view))
                shown.append(label->accessibleName().isEmpty() ? label->text() : label->accessibleName());
        }
        return shown.join(u'\n');
    }
    // Lists the accessible names of the key caps in the shortcut card on the current page, in
    // child order. Pages without a card give an empty list.
    QStringList caps() const
    {
        QStringList shown;
        auto* card = page()->findChild<ShortcutCard*>();
        if (!card)
            return shown;
        for (const QWidget* cap : card->findChild<QWidget*>(QStringLiteral("keyCaps"))->findChildren<QWidget*>())
            shown.append(cap->accessibleName());
        return shown;
    }

    OnboardingView* view;
    QLabel* counter = nullptr;
    QAbstractButton* back = nullptr;
    QAbstractButton* primary = nullptr;
    QAbstractButton* close = nullptr;
};

} // namespace

class OnboardingViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pages_data();
    void pages();
    void continueAndBack();
    void startSavingCompletes();
    void closeOnlyCloses();
    void returnAndEscapeDoNothing();
    void savePageFollowsTheShortcut();
    void cardsInTheTour();
    void narrowCardsShrinkAndCutTheTitle();
};

// One row per page. step is how many times primary is pressed to reach the page, counter is the
// footer's position text, texts must all appear among the visible labels, and primary is the
// button's label, which reads "Start saving" only on the last page.
void OnboardingViewTest::pages_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("counter");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("primary");
    QTest::newRow("the save page") << 0 << "1 of 3"
                                   << QStringList{"1 · SAVE", "Keep the good stuff close.",
                                                  "While you’re browsing, press this to save the current page to your library.",
                                                  "Save current browser tab", "Works from any app",
                                                  "You can change this anytime in Settings."}
                                   << "Continue";
    QTest::newRow("the find page") << 1 << "2 of 3"
                                   << QStringList{"2 · FIND", "Your library stays light.",
                                                  "Search titles, websites, notes, and tags. Everything you save stays one search away.",
                                                  "Search your library", "⌘F", "The details that make a Mac app feel at home",
                                                  "dev.to", "A thoughtful article you saved for later", "example.com",
                                                  "Swipe left", "Delete · Archive"}
                                   << "Continue";
    QTest::newRow("the tidy page") << 2 << "3 of 3"
                                   << QStringList{"3 · TIDY", "Finish with a simple swipe.",
                                                  "Short swipe to delete, or archive a link to clear your active library. Long swipe archives immediately.",
                                                  "Delete", "Remove it from your library", "Archive", "Move it out of the way",
                                                  "Short swipe reveals both actions"}
                                   << "Start saving";
}

void OnboardingViewTest::pages()
{
    QFETCH(int, step);
    QFETCH(QString, counter);
    QFETCH(QStringList, texts);
    QFETCH(QString, primary);
    ModelFixture fixture;
    Tour tour(fixture.start());
    // The sheet has a fixed size of 590 by 540, which the layout checks below rely on.
    QCOMPARE(tour.view->size(), QSize(590, 540));
    for (int i = 0; i < step; ++i)
        tour.primary->click();
    tour.settle();
    QCOMPARE(tour.view->step(), step);
    QCOMPARE(tour.counter->text(), counter);
    // Back shows from the second page onward, so on the first page the only way on is forward.
    QCOMPARE(tour.back->isVisible(), step >= 1);
    QCOMPARE(tour.primary->text(), primary);
    const QString shown = tour.texts();
    for (const QString& text : texts)
        QVERIFY2(shown.contains(text), qPrintable(text));
    // Every text of the page shows whole in the fixed sheet: each label is as tall as its
    // lines need at its width, and lies inside the page area, above the footer.
    const SlidingPages* pages = tour.view->findChild<SlidingPages*>();
    for (const QLabel* label : tour.page()->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(tour.view))
            continue;
        const QString name = label->accessibleName().isEmpty() ? label->text() : label->accessibleName();
        // Wrapped labels need heightForWidth at their current width, and other labels their size
        // hint. For example, a label that wraps to two lines must be at least two lines tall.
        const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
        QVERIFY2(label->height() >= needed,
                 qPrintable(QStringLiteral("%1: %2 of %3 px").arg(name).arg(label->height()).arg(needed)));
        // The label's rectangle, mapped into SlidingPages, must lie wholly inside it, so no text
        // spills into the footer below.
        const QRect inArea(label->mapTo(pages, QPoint(0, 0)), label->size());
        QVERIFY2(pages->rect().contains(inArea), qPrintable(name));
    }
    // The capsules up to this page are sage.
    QWidget* progress = tour.view->findChild<QWidget*>(QStringLiteral("onboardingProgress"));
    // The progress strip is split into three equal thirds, and one pixel is sampled in row 2 at
    // the middle of each. Capsules at or before the current step must be sage and later ones line,
    // in the black appearance. At step 1, capsules 0 and 1 are sage and capsule 2 is line.
    const QImage image = progress->grab().toImage();
    const int third = image.width() / 3;
    for (int i = 0; i < 3; ++i) {
        const QColor expected = Palette::color(i <= step ? PaletteColor::sage : PaletteColor::line, AppAppearance::black);
        QCOMPARE(image.pixelColor(third * i + third / 2, 2).rgb(), expected.rgb());
    }
}

// Back takes effect at once, since step is read without settling, and it hides again on the first
// page. Two forward presses then reach the tidy page.
void OnboardingViewTest::continueAndBack()
{
    ModelFixture fixture;
    Tour tour(fixture.start());
    tour.primary->click();
    tour.back->click();
    QCOMPARE(tour.view->step(), 0);
    QVERIFY(!tour.back->isVisible());
    tour.primary->click();
    tour.primary->click();
    QCOMPARE(tour.view->step(), 2);
    tour.settle();
    QCOMPARE(tour.page()->objectName(), QStringLiteral("tidyPage"));
    // Only the current page is left once the cross-fade is over.
    QTRY_COMPARE(tour.view->findChild<SlidingPages*>()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}

// Three presses of primary are Continue, Continue and Start saving. The last one accepts the
// dialog, marks onboarding completed, and stores true under hasCompletedOnboarding.
void OnboardingViewTest::startSavingCompletes()
{
    ModelFixture fixture;
    AppModel& model = fixture.start();
    QVERIFY(model.showingOnboarding()); // a first start
    Tour tour(model);
    for (int i = 0; i < 3; ++i)
        tour.primary->click();
    QVERIFY(!tour.view->isVisible());
    QCOMPARE(tour.view->result(), int(QDialog::Accepted));
    QVERIFY(model.onboardingCompleted());
    QVERIFY(!model.showingOnboarding());
    QCOMPARE(fixture.defaults->boolValue(QStringLiteral("hasCompletedOnboarding")), std::optional(true));
}

// Closing from the second page rejects the dialog, leaves onboarding incomplete and writes no key.
// A new Tour on the same model starts again at step 0.
void OnboardingViewTest::closeOnlyCloses()
{
    ModelFixture fixture;
    AppModel& model = fixture.start();
    Tour tour(model);
    tour.primary->click();
    QCOMPARE(tour.close->toolTip(), QStringLiteral("Close onboarding"));
    QCOMPARE(tour.close->accessibleName(), QStringLiteral("Close onboarding"));
    tour.close->click();
    QVERIFY(!tour.view->isVisible());
    QCOMPARE(tour.view->result(), int(QDialog::Rejected));
    QVERIFY(!model.onboardingCompleted());
    QVERIFY(!fixture.defaults->contains(QStringLiteral("hasCompletedOnboarding")));

    // The next presentation is a new tour, on its first page.
    Tour again(model);
    QCOMPARE(again.view->step(), 0);
    QCOMPARE(again.counter->text(), QStringLiteral("1 of 3"));
}

// Return, Enter and Escape are the keys a dialog normally uses to accept or reject. Here each one
// is sent both to the view and to the focused primary button, and none of them moves, closes or
// completes the tour.
void OnboardingViewTest::returnAndEscapeDoNothing()
{
    ModelFixture fixture;
    AppModel& model = fixture.start();
    Tour tour(model);
    tour.primary->setFocus();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QTest::keyClick(tour.view, key);
        QTest::keyClick(tour.primary, key);
    }
    QVERIFY(tour.view->isVisible());
    QCOMPARE(tour.view->step(), 0);
    QVERIFY(!model.onboardingCompleted());
}

// The save page's caps follow each newly configured quick shortcut while the tour stays open,
// growing from three caps to five. Every cap is at least 32 by 34.
void OnboardingViewTest::savePageFollowsTheShortcut()
{
    ModelFixture fixture;
    AppModel& model = fixture.start();
    Tour tour(model);
    QCOMPARE(tour.caps(), (QStringList{"⇧", "⌘", "K"}));
    model.configureShortcut(CaptureShortcut{40, 0x1800, QStringLiteral("K")}, CaptureAction::quick);
    QCOMPARE(tour.caps(), (QStringList{"⌃", "⌥", "K"}));
    model.configureShortcut(CaptureShortcut{2, 0x1b00, QStringLiteral("D")}, CaptureAction::quick);
    QCOMPARE(tour.caps(), (QStringList{"⌃", "⌥", "⇧", "⌘", "D"}));
    for (const QWidget* cap : tour.page()->findChild<QWidget*>(QStringLiteral("keyCaps"))->findChildren<QWidget*>()) {
        QVERIFY(cap->width() >= 32);
        QVERIFY(cap->height() >= 34);
    }
}

void OnboardingViewTest::cardsInTheTour()
{
    ModelFixture fixture;
    Tour tour(fixture.start());
    for (int step = 0; step < 3; ++step) {
        tour.settle();
        QWidget* surface = tour.page()->findChild<QWidget*>(QStringLiteral("previewCardSurface"));
        QVERIFY(surface);
        // 430 of the 534 content width is the card's widest, and it is centred in the 590 sheet.
        QCOMPARE(surface->width(), 430); // content width 534: every card at its widest, centred
        const QPoint left = surface->mapTo(tour.view, QPoint(0, 0));
        // The left edge should sit at (590 - 430) / 2 = 80 px from the sheet's edge, within 1 px
        // for rounding.
        QVERIFY(qAbs(left.x() - (590 - 430) / 2) <= 1);
        // The card's parent ignores the mouse, so the preview can't be clicked or swiped.
        QVERIFY(surface->parentWidget()->testAttribute(Qt::WA_TransparentForMouseEvents));
        if (step < 2)
            tour.primary->click();
    }
}

// Outside the tour, a library card in a 300-wide host fills the full 300 px. Its row title is cut
// with an ellipsis (U+2026), and the text that remains fits inside the label's width.
void OnboardingViewTest::narrowCardsShrinkAndCutTheTitle()
{
    QWidget host;
    host.setAttribute(Qt::WA_DontShowOnScreen);
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* card = new LibraryPreviewCard;
    layout->addWidget(card);
    host.resize(300, 400);
    host.show();
    QWidget* surface = card->findChild<QWidget*>(QStringLiteral("previewCardSurface"));
    QTRY_COMPARE(surface->width(), 300);
    auto* title = card->findChild<QLabel*>(QStringLiteral("previewRowTitle"));
    QVERIFY(title->text().endsWith(QChar(0x2026)));
    QVERIFY(title->fontMetrics().horizontalAdvance(title->text()) <= title->width());
}

QTEST_MAIN(OnboardingViewTest)
#include "tst_OnboardingView.moc"

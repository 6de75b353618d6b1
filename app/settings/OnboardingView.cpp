/*
 * Runs a three-page tour dialog. It has a header with the mark, a page counter and a close button,
 * then a progress bar, the sliding page area, and a footer with Back and the primary button.
 * goBack and goForward change m_step and call showStep, which refreshes the counter, progress and
 * buttons and has makePage build a new page for SlidingPages to show. Page texts come from kPages
 * by index, and each page pairs its heading with one preview card. Only finishing the last page
 * records completion on the model.
 */
#include "OnboardingView.h"

#include "OnboardingPreviewCards.h"
#include "theme/PlainButton.h"
#include "SlidingPages.h"
#include "theme/SymbolTile.h"

#include "model/AppModel.h"
#include "theme/Palette.h"
#include "theme/Shapes.h"
#include "theme/Theme.h"
#include "theme/ThemedLabel.h"
#include "theme/TuckleButton.h"
#include "theme/TuckleMark.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Holds one page's fixed texts and its layout numbers. spacing is the gap between heading and
// card, and topPadding is the height of the shrinkable spacer above them.
struct PageText {
    const char* icon;
    const char* eyebrow;
    const char* title;
    const char* body;
    int spacing;
    int topPadding;
};

// Indexed by step, so the order of entries must match the save, find, tidy order that makePage
// uses for its cards and object names.
const PageText kPages[OnboardingView::totalSteps] = {
    {"command", "1 · SAVE", "Keep the good stuff close.",
     "While you’re browsing, press this to save the current page to your library.", 22, 34},
    {"magnifyingglass", "2 · FIND", "Your library stays light.",
     "Search titles, websites, notes, and tags. Everything you save stays one search away.", 20, 30},
    {"arrow.left", "3 · TIDY", "Finish with a simple swipe.",
     "Short swipe to delete, or archive a link to clear your active library. Long swipe archives immediately.", 22,
     30},
};

// The three capsules of the progress bar: sage up to the current page, line after it.
class TourProgress : public QWidget {
public:
    explicit TourProgress(int steps) : m_steps(steps)
    {
        setFixedHeight(4);
        // The progress bar is display only, and mouse events pass through it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setStep(int step)
    {
        m_step = step;
        update();
    }
    int filled() const { return m_step + 1; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const qreal spacing = 6;
        // Insets 2 px at each end. In the 534 px content column (the 590 px sheet less 28 px
        // margins on each side), inner is 530 and each capsule is (530 − 2 × 6) / 3 ≈ 172.7 px
        // wide.
        const qreal inner = width() - 2 * 2;
        const qreal each = (inner - spacing * (m_steps - 1)) / m_steps;
        for (int i = 0; i < m_steps; ++i) {
            // Every capsule up to and including the current step is sage, so on step 1 the first
            // two are sage.
            painter.setBrush(Palette::color(i <= m_step ? PaletteColor::sage : PaletteColor::line, this));
            painter.drawRoundedRect(QRectF(2 + i * (each + spacing), 0, each, 4), 2, 2);
        }
    }
    bool event(QEvent* e) override
    {
        if (e->type() == Theme::appearanceChangeEvent())
            update();
        return QWidget::event(e);
    }

private:
    int m_steps;
    int m_step = 0;
};

// The 1-pixel rule under the header.
class Hairline : public QWidget {
public:
    Hairline() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Fills with the line colour at 75% opacity, re-read on each paint.
        painter.fillRect(rect(), Palette::color(PaletteColor::line, this, 0.75));
    }
    bool event(QEvent* e) override
    {
        if (e->type() == Theme::appearanceChangeEvent())
            update();
        return QWidget::event(e);
    }
};

QFont monospaced(qreal pixelSize)
{
    QFont font = Theme::font(pixelSize);
    font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::Monospace);
    return font;
}

// The body of a page heading: lines of at most 430 px, centred in the wider page. The layout
// asks for its height at the page's width; its lines break at its own.
class BodyLabel : public ThemedLabel {
public:
    BodyLabel() : ThemedLabel(QString()) {}
    int heightForWidth(int width) const override
    {
        // The fixed width of 430 set in pageHeading makes minimum and maximum both 430. So a 534
        // px page still gets the height of the text wrapped at 430.
        return ThemedLabel::heightForWidth(std::clamp(width, minimumWidth(), maximumWidth()));
    }
};

// One page: its heading and card, centred in the page area below a top padding. The padding
// is the one part that gives way when the area is shorter than the page (the find page's card
// in a sheet of fixed height), so the texts and the card always show whole.
class TourPage : public QWidget {
public:
    // Reports the minimum height for the width, so the layout above sees only what the heading and
    // card need, with the top spacer collapsed.
    int heightForWidth(int width) const override { return layout()->minimumHeightForWidth(width); }
};

// The heading of one page: its icon on a soft sage tile, the eyebrow, the title and the body.
QWidget* pageHeading(const PageText& page)
{
    auto* heading = new QWidget;
    heading->setObjectName(QStringLiteral("onboardingPageHeading"));
    auto* column = new QVBoxLayout(heading);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(11);
    auto* icon = new SymbolTile(QString::fromUtf8(page.icon), 19, QSize(44, 44));
    icon->setSymbolColor(PaletteColor::sage);
    icon->setFill(PaletteColor::sage, 0.09, 14);
    column->addWidget(icon, 0, Qt::AlignHCenter);

    auto* eyebrow = new ThemedLabel(QString::fromUtf8(page.eyebrow));
    eyebrow->setObjectName(QStringLiteral("onboardingEyebrowLabel"));
    eyebrow->setFont(Theme::font(9, QFont::DemiBold, 1.3));
    eyebrow->setColorRole(PaletteColor::muted);
    eyebrow->setAlignment(Qt::AlignHCenter);
    column->addWidget(eyebrow);

    auto* title = new ThemedLabel(QString::fromUtf8(page.title));
    title->setObjectName(QStringLiteral("onboardingTitleLabel"));
    title->setFont(Theme::font(25, QFont::DemiBold, -0.5));
    title->setAlignment(Qt::AlignHCenter);
    title->setWordWrap(true);
    column->addWidget(title);

    // Our own sentence, set as rich text only for its 3 px of extra line spacing.
    const QString bodyText = QString::fromUtf8(page.body);
    auto* body = new BodyLabel;
    body->setObjectName(QStringLiteral("onboardingBodyLabel"));
    body->setTextFormat(Qt::RichText);
    // The body is escaped before it is wrapped in the HTML div, so characters such as & or < in a
    // page text show as written.
    body->setText(QStringLiteral("<div style=\"line-height: 18px\">") + bodyText.toHtmlEscaped()
                  + QStringLiteral("</div>"));
    // Screen readers get the plain sentence instead of the HTML markup.
    body->setAccessibleName(bodyText);
    body->setFont(Theme::font(12));
    body->setColorRole(PaletteColor::muted);
    body->setAlignment(Qt::AlignHCenter);
    body->setWordWrap(true);
    // 430 px at most: the tour's pages are wider, so the lines wrap (centred) at 430.
    body->setFixedWidth(430);
    column->addWidget(body, 0, Qt::AlignHCenter);
    return heading;
}

} // namespace

OnboardingView::OnboardingView(AppModel& model, QWidget* parent) : QDialog(parent), m_model(model)
{
    setObjectName(QStringLiteral("onboardingView"));
    setWindowTitle(QStringLiteral("Quick tour"));
    // The sheet never resizes, so TourPage and the spacer in makePage absorb any shortfall in
    // height.
    setFixedSize(590, 540);
    Theme::tuckleAppearance(this, *model.environment().defaults);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    column->addWidget(new Hairline);

    auto* content = new QWidget;
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(28, 22, 28, 0);
    contentColumn->setSpacing(0);
    auto* progress = new TourProgress(totalSteps);
    progress->setObjectName(QStringLiteral("onboardingProgress"));
    m_progress = progress;
    contentColumn->addWidget(progress);
    m_pages = new SlidingPages;
    m_pages->setObjectName(QStringLiteral("onboardingPages"));
    m_pages->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    contentColumn->addWidget(m_pages, 1);
    column->addWidget(content, 1);
    column->addWidget(makeFooter());

    // Only the page on screen is searched, so the card updates only while the save page is
    // showing. At other times the save page picks up the current label when makePage rebuilds it.
    connect(&model, &AppModel::shortcutsChanged, this, [this] {
        if (auto* card = m_pages->page()->findChild<ShortcutCard*>())
            card->setShortcut(saveShortcutLabel());
    });
    // The first page is shown through setPage with no duration, rather than through fadeTo.
    showStep(false);
}

QString OnboardingView::saveShortcutLabel() const
{
    const CaptureShortcut builtIn{40, CaptureShortcut::commandKey | CaptureShortcut::shiftKey, QStringLiteral("K")};
    // Falls back to builtIn when the model holds no shortcut for the quick action.
    return m_model.shortcuts().value(CaptureAction::quick, builtIn).label();
}

QWidget* OnboardingView::makeHeader()
{
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("onboardingHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(28, 20, 28, 20);
    row->setSpacing(9);
    auto* mark = new TuckleMark;
    mark->setFixedSize(22, 22);
    row->addWidget(mark);
    auto* wordmark = new ThemedLabel(QStringLiteral("tuckery"));
    wordmark->setFont(Theme::font(17, QFont::DemiBold, -0.5));
    row->addWidget(wordmark);
    row->addStretch(1);
    auto* counter = new ThemedLabel(QString());
    counter->setObjectName(QStringLiteral("onboardingCounterLabel"));
    counter->setFont(monospaced(10));
    counter->setColorRole(PaletteColor::muted);
    m_counter = counter;
    row->addWidget(counter);
    auto* close = new PlainButton(QString(), Theme::font(10, QFont::Medium), PaletteColor::muted,
                                  PlainButton::Variant::settings);
    close->setObjectName(QStringLiteral("closeOnboardingButton"));
    close->setLeadingSymbol(QStringLiteral("xmark"));
    close->setContentsMargins(6, 6, 6, 6);
    // The fixed size is the hint plus 12 px each way, which enlarges the click target around the
    // symbol.
    close->setFixedSize(close->sizeHint() + QSize(12, 12));
    close->setToolTip(QStringLiteral("Close onboarding"));
    close->setAccessibleName(QStringLiteral("Close onboarding"));
    close->setCursor(Qt::PointingHandCursor);
    // Closing only rejects; completeOnboarding is reached only through goForward on the last page.
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
    row->addWidget(close);
    return header;
}

QWidget* OnboardingView::makePage(int step)
{
    // qBound keeps the table index within 0 to 2 even for an out-of-range step. The card choice
    // below treats every step past 1 as the tidy page.
    const PageText& text = kPages[qBound(0, step, totalSteps - 1)];
    auto* page = new TourPage;
    page->setObjectName(step == 0 ? QStringLiteral("savePage") : step == 1 ? QStringLiteral("findPage")
                                                                            : QStringLiteral("tidyPage"));
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Equal stretches above and below centre the heading and card vertically in whatever height
    // remains.
    outer->addStretch(1);
    // With the Maximum policy the spacer can shrink from topPadding down to nothing but never
    // grow, so it is the part that gives way when space is short.
    outer->addSpacerItem(new QSpacerItem(0, text.topPadding, QSizePolicy::Minimum, QSizePolicy::Maximum));
    auto* stack = new QVBoxLayout;
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(text.spacing);
    stack->addWidget(pageHeading(text));
    if (step == 0) {
        stack->addWidget(new ShortcutCard(saveShortcutLabel()));
        auto* note = new ThemedLabel(QStringLiteral("You can change this anytime in Settings."));
        note->setFont(Theme::font(11));
        note->setColorRole(PaletteColor::muted);
        note->setAlignment(Qt::AlignHCenter);
        stack->addWidget(note);
    } else if (step == 1) {
        stack->addWidget(new LibraryPreviewCard);
    } else {
        stack->addWidget(new TidyPreviewCard);
    }
    outer->addLayout(stack);
    outer->addStretch(1);
    return page;
}

QWidget* OnboardingView::makeFooter()
{
    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("onboardingFooter"));
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(28, 22, 28, 22);
    m_back = new PlainButton(QStringLiteral("Back"), Theme::font(12, QFont::Medium), PaletteColor::muted,
                             PlainButton::Variant::settings);
    m_back->setObjectName(QStringLiteral("onboardingBackButton"));
    m_back->setCursor(Qt::PointingHandCursor);
    connect(m_back, &QAbstractButton::clicked, this, &OnboardingView::goBack);
    row->addWidget(m_back);
    row->addStretch(1);
    m_primary = new SageButton(QStringLiteral("Continue"));
    m_primary->setObjectName(QStringLiteral("onboardingPrimaryButton"));
    connect(m_primary, &QAbstractButton::clicked, this, &OnboardingView::goForward);
    row->addWidget(m_primary);
    return footer;
}

void OnboardingView::goBack()
{
    // On the first page there is nothing to go back to.
    if (m_step < 1)
        return;
    --m_step;
    showStep(true);
}

void OnboardingView::goForward()
{
    // On the last page the primary button finishes: the model records completion before the dialog
    // is accepted and closes.
    if (m_step == totalSteps - 1) {
        m_model.completeOnboarding();
        accept();
        return;
    }
    ++m_step;
    showStep(true);
}

void OnboardingView::showStep(bool animated)
{
    // The counter reads "1 of 3" on the first page and "3 of 3" on the last.
    m_counter->setText(QString::number(m_step + 1) + QStringLiteral(" of ") + QString::number(totalSteps));
    static_cast<TourProgress*>(m_progress)->setStep(m_step);
    // "Back" keeps its place in the row while it is not offered.
    QSizePolicy policy = m_back->sizePolicy();
    // Keeps the space of the hidden Back button in the row, so the footer layout stays the same
    // from page to page.
    policy.setRetainSizeWhenHidden(true);
    m_back->setSizePolicy(policy);
    m_back->setVisible(m_step >= 1);
    // The label switches to "Start saving" on the last page, and updateGeometry lets the layout
    // size the button for the new text.
    m_primary->setText(m_step == totalSteps - 1 ? QStringLiteral("Start saving") : QStringLiteral("Continue"));
    m_primary->updateGeometry();
    // A fresh page is built on every step change, so each visit reflects current model values such
    // as the save shortcut.
    QWidget* page = makePage(m_step);
    if (animated)
        m_pages->fadeTo(page, pageChangeMs);
    else
        m_pages->setPage(page, std::nullopt);
}

void OnboardingView::keyPressEvent(QKeyEvent* event)
{
    // Neither Return nor Escape belongs to a control of the tour.
    switch (event->key()) {
    // QDialog would reject on Escape and press the default button on Return or Enter; accepting
    // the event here stops both.
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

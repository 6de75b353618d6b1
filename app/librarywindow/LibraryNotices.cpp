/*
 * Builds the blocks that stand above the library list, each driven by the shared AppModel: an
 * onboarding banner, a one-time usage notice, an archive header and a summary of the active search
 * and refinements. Each block works out its own visibility in a refresh step. The constructor runs
 * that step once so the first show matches the model, and model change signals run it again; the
 * usage notice instead rereads a stored flag after its own buttons are used. The painted blocks
 * repaint on the theme's appearance-change event. ResultSummary throws away and rebuilds its
 * ResultChip capsules on every refresh.
 */
#include "LibraryNotices.h"

#include "LibraryControls.h"
#include "theme/PlainButton.h"

#include "model/AppModel.h"

#include "icons/IconSet.h"
#include "theme/Shapes.h"
#include "theme/Theme.h"
#include "theme/ThemedLabel.h"
#include "theme/TuckleButton.h"

#include "UserDefaults.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A refinement shown above the list: a symbol and a text on a soft sage capsule.
class ResultChip : public QWidget {
public:
    ResultChip(const QString& text, const QString& icon, QWidget* parent)
        : QWidget(parent), m_text(text), m_icon(icon)
    {
        // The fixed policy keeps each chip at its sizeHint width in the chip row, so the row's
        // stretch never widens a chip.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // ResultSummary::chips reads chip texts back through this accessible name, not through
        // text().
        setAccessibleName(text);
    }
    QString text() const { return m_text; }
    QSize sizeHint() const override
    {
        // Width is 8 px padding on each side (16), the icon size for a 10 pt font, a 4 px gap and
        // the text advance; height is the font height plus 4 px above and below. These are the
        // same offsets paintEvent draws with.
        const QFontMetricsF metrics(font());
        return QSize(qCeil(16 + IconSet::pixelSizeForFont(10) + 4 + metrics.horizontalAdvance(m_text)),
                     qCeil(metrics.height() + 8));
    }

protected:
    // Hides the non-virtual QWidget::font, so sizeHint and paintEvent both measure and draw with
    // this 10 pt medium font whatever font the widget inherits.
    QFont font() const { return Theme::font(10, QFont::Medium); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(QPointF(0, 0), QSizeF(size()));
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::color(PaletteColor::sage, this, 0.1));
        // A radius of half the height gives the capsule fully round ends.
        painter.drawPath(Shapes::continuousRoundedRect(box, box.height() / 2));
        const qreal icon = IconSet::pixelSizeForFont(10);
        // The icon starts at the 8 px left padding and is centred vertically.
        IconSet::paint(painter, QRectF(8, box.center().y() - icon / 2, icon, icon), m_icon,
                       Palette::color(PaletteColor::sage, this));
        painter.setFont(font());
        painter.setPen(Palette::color(PaletteColor::sage, this));
        painter.drawText(box.adjusted(8 + icon + 4, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
    }
    bool event(QEvent* e) override
    {
        // Colours are looked up from Palette on every paint, so a repaint is all an appearance
        // change needs.
        if (e->type() == Theme::appearanceChangeEvent())
            update();
        return QWidget::event(e);
    }

private:
    QString m_text;
    QString m_icon;
};

} // namespace

// --- Onboarding banner -------------------------------------------------------------------------

OnboardingBanner::OnboardingBanner(AppModel& model, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("onboardingBanner"));
    auto* outer = new QHBoxLayout(this);
    // 26 outside the card, 14 and 10 inside it.
    outer->setContentsMargins(26 + 14, 15 + 10, 26 + 14, 10);
    outer->setSpacing(11);
    // The symbol is sized for a 13 pt font, next to the 11 pt title.
    outer->addWidget(new SymbolIcon(QStringLiteral("sparkles"), PaletteColor::sage, IconSet::pixelSizeForFont(13), this));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new ThemedLabel(QStringLiteral("Finish setting up Tuckery"), this);
    title->setFont(Theme::font(11, QFont::Medium));
    auto* detail = new ThemedLabel(QStringLiteral("Take the 45-second tour to learn the shortcuts and gestures."), this);
    detail->setFont(Theme::font(10));
    detail->setColorRole(PaletteColor::muted);
    texts->addWidget(title);
    texts->addWidget(detail);
    outer->addLayout(texts);
    outer->addStretch(1);
    auto* next = new QuietButton(QStringLiteral("Continue"), this);
    next->setObjectName(QStringLiteral("onboardingContinueButton"));
    // Continue only asks the model to show onboarding; the banner hides later, when
    // onboardingCompletedChanged reports completion. The lambda holds the model by reference, so
    // the model must outlive the button.
    connect(next, &QAbstractButton::clicked, this, [&model] { model.setShowingOnboarding(true); });
    outer->addWidget(next);

    // The banner stays visible for as long as onboarding is not completed.
    const auto refresh = [this, &model] { setVisible(!model.onboardingCompleted()); };
    connect(&model, &AppModel::onboardingCompletedChanged, this, refresh);
    refresh();
}

bool OnboardingBanner::event(QEvent* e)
{
    if (e->type() == Theme::appearanceChangeEvent())
        update();
    return QWidget::event(e);
}

void OnboardingBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The card is inset 26 px at the sides and 15 px at the top, the outer part of the layout
    // margins, and runs to the widget's bottom edge, so the contents sit 14 px inside its sides
    // and 10 px below its top.
    const QRectF card = QRectF(rect()).adjusted(26, 15, -26, 0);
    Shapes::paintOutlined(painter, card, 12, Palette::color(PaletteColor::sage, this, 0.08),
                          Palette::color(PaletteColor::sage, this, 0.2));
}

// --- Usage notice ------------------------------------------------------------------------------

UsageNotice::UsageNotice(AppModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("usageNotice"));
    auto* row = new QHBoxLayout(this);
    // The same 26-outside, 14-inside split as the banner, with the tinted strip starting 10 px
    // down (see paintEvent).
    row->setContentsMargins(26 + 14, 10 + 14, 26 + 14, 14);
    row->setSpacing(10);
    auto* text = new ThemedLabel(
        QStringLiteral("New: anonymous usage counts help improve Tuckery. Your links and notes stay on this Mac."), this);
    text->setFont(Theme::font(11));
    text->setColorRole(PaletteColor::muted);
    text->setWordWrap(true);
    // Word wrap, a 120 px minimum and a stretch factor of 1 let the text take the leftover width
    // and grow into more lines, while the top-aligned buttons stay on its first line.
    text->setMinimumWidth(120);
    row->addWidget(text, 1, Qt::AlignTop);
    auto* settings = PlainButton::windowLink(QStringLiteral("Settings"), Theme::font(11), this);
    settings->setObjectName(QStringLiteral("usageSettingsButton"));
    connect(settings, &QAbstractButton::clicked, this, [this] {
        // The notice is marked seen before settings open. showSettings is a callable that may be
        // unset, hence the check.
        markSeen();
        if (m_model.showSettings)
            m_model.showSettings();
    });
    row->addWidget(settings, 0, Qt::AlignTop);
    auto* turnOff = PlainButton::windowLink(QStringLiteral("Turn off"), Theme::font(11), this);
    turnOff->setObjectName(QStringLiteral("usageTurnOffButton"));
    connect(turnOff, &QAbstractButton::clicked, this, [this] {
        // Turning analytics off also counts as answering the notice.
        m_model.setAnalyticsEnabled(false);
        markSeen();
    });
    row->addWidget(turnOff, 0, Qt::AlignTop);
    auto* dismiss = new PlainIconButton(QStringLiteral("xmark"), QStringLiteral("Dismiss usage notice"),
                                        PaletteColor::muted, 12, this);
    dismiss->setObjectName(QStringLiteral("usageDismissButton"));
    connect(dismiss, &QAbstractButton::clicked, this, &UsageNotice::markSeen);
    row->addWidget(dismiss, 0, Qt::AlignTop);
    refresh();
}

void UsageNotice::markSeen()
{
    // Without a defaults store nothing is written, so refresh keeps showing the notice.
    if (m_model.environment().defaults)
        m_model.environment().defaults->setBool(seenKey, true);
    refresh();
}

void UsageNotice::refresh()
{
    const auto& defaults = m_model.environment().defaults;
    // Hidden only when a defaults store exists and holds true for seenKey; without a store the
    // notice is visible.
    setVisible(!(defaults && defaults->boolValue(seenKey, false)));
}

bool UsageNotice::event(QEvent* e)
{
    if (e->type() == Theme::appearanceChangeEvent())
        update();
    return QWidget::event(e);
}

void UsageNotice::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // A flat, square-cornered fill, inset like the layout's outer margins.
    painter.fillRect(QRectF(rect()).adjusted(26, 10, -26, 0), Palette::color(PaletteColor::sage, this, 0.08));
}

// --- Archive header ----------------------------------------------------------------------------

ArchiveHeader::ArchiveHeader(AppModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("archiveHeader"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(38, 14, 38, 0);
    auto* text = new ThemedLabel(QStringLiteral("Kept here until you’re ready to let go."), this);
    text->setFont(Theme::font(11));
    text->setColorRole(PaletteColor::muted);
    row->addWidget(text);
    row->addStretch(1);
    auto* empty = PlainButton::windowLink(QStringLiteral("Empty archive…"), Theme::font(11), this);
    empty->setObjectName(QStringLiteral("emptyArchiveButton"));
    empty->setColorRole(PaletteColor::muted);
    empty->setToolTip(QStringLiteral("Permanently delete all archived links"));
    // The button only emits emptyRequested; deleting the links is up to whoever connects to it.
    connect(empty, &QAbstractButton::clicked, this, &ArchiveHeader::emptyRequested);
    row->addWidget(empty);
    // All four signals must share one signature for the braced list to deduce a single
    // member-pointer type.
    for (auto changed : {&AppModel::filterChanged, &AppModel::queryChanged, &AppModel::searchEverywhereChanged,
                         &AppModel::libraryChanged}) {
        connect(&model, changed, this, &ArchiveHeader::refresh);
    }
    refresh();
}

void ArchiveHeader::refresh()
{
    // Example: filter "Archive", query "tax" and searchEverywhere on gives hidden, because results
    // may come from outside the archive; with searchEverywhere off it shows, as long as
    // archivedIDs is not empty.
    setVisible(m_model.filter() == u"Archive" && (m_model.query().isEmpty() || !m_model.searchEverywhere())
               && !m_model.archivedIDs().isEmpty());
}

// --- Result summary ----------------------------------------------------------------------------

ResultSummary::ResultSummary(AppModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("resultSummary"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(26, 22, 26, 0);
    row->setSpacing(8);
    // Eliding keeps a long query from pushing the chips and "Clear filters" out of the row.
    m_text = new ElidingLabel(QString(), Theme::font(12), PaletteColor::muted, this);
    m_text->setObjectName(QStringLiteral("resultSummaryLabel"));
    row->addWidget(m_text, 0);
    m_chips = new QHBoxLayout;
    m_chips->setSpacing(8);
    row->addLayout(m_chips);
    row->addStretch(1);
    auto* clear = PlainButton::windowLink(QStringLiteral("Clear filters"), Theme::font(11), this);
    clear->setObjectName(QStringLiteral("clearFiltersButton"));
    connect(clear, &QAbstractButton::clicked, this, [this] { m_model.clearFilters(); });
    row->addWidget(clear);
    for (auto changed : {&AppModel::queryChanged, &AppModel::searchEverywhereChanged, &AppModel::filterChanged,
                         &AppModel::selectedTagChanged, &AppModel::selectedDomainChanged, &AppModel::notesOnlyChanged}) {
        connect(&model, changed, this, &ResultSummary::refresh);
    }
    refresh();
}

void ResultSummary::refresh()
{
    const QString& query = m_model.query();
    // With neither a query nor a refinement there is nothing to summarise, so the block hides.
    setVisible(!query.isEmpty() || m_model.hasRefinements());
    // With a scope title of "Everywhere" and the query recipes, the label reads "Everywhere ·
    // “recipes”"; a refinement without a query reads "Filtered library".
    m_text->setText(query.isEmpty() ? QStringLiteral("Filtered library")
                                    : m_model.searchScopeTitle() + QStringLiteral(" · “") + query + QStringLiteral("”"));
    // takeAt(0) until empty strips the layout; taking an item deletes neither it nor its widget,
    // so both are deleted here before the chips are rebuilt.
    while (QLayoutItem* item = m_chips->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Chips appear in a fixed order: tag, domain, then the notes-only refinement.
    if (m_model.selectedTag())
        m_chips->addWidget(new ResultChip(QStringLiteral("#") + *m_model.selectedTag(), QStringLiteral("number"), this));
    if (m_model.selectedDomain())
        m_chips->addWidget(new ResultChip(*m_model.selectedDomain(), QStringLiteral("globe"), this));
    if (m_model.notesOnly())
        m_chips->addWidget(new ResultChip(QStringLiteral("Has note"), QStringLiteral("text.quote"), this));
}

QString ResultSummary::text() const
{
    return m_text->text();
}

QStringList ResultSummary::chips() const
{
    QStringList texts;
    // Items without a widget are skipped; each chip's text comes from the accessible name set in
    // its constructor.
    for (int i = 0; i < m_chips->count(); ++i) {
        if (QWidget* chip = m_chips->itemAt(i)->widget())
            texts.append(chip->accessibleName());
    }
    return texts;
}

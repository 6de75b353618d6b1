/*
 * Draws the theme cards of the appearance picker and ties them to the stored theme setting. Each
 * AppearanceCard paints its frame, a miniature window in its theme's colours, a title row with a
 * mark and an elided subtitle. sizeHint and paintEvent use the same layout constants, so the size
 * and the drawing agree. The picker makes one card per appearance and writes the clicked card's
 * raw value to the setting. Selection is marked only in showStoredChoice, which runs at start and
 * again whenever the defaults report a change to the appearance key.
 */
#include "AppearancePicker.h"

#include "icons/IconSet.h"
#include "theme/Palette.h"
#include "theme/SheetHeading.h"
#include "theme/Shapes.h"
#include "theme/Theme.h"
#include "theme/ThemedLabel.h"

#include "UserDefaults.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// These constants are shared by sizeHint and paintEvent, so changing one moves the drawing and the
// card's height together.
constexpr qreal cardPadding = 12;
constexpr qreal cardSpacing = 10;
constexpr qreal cardRadius = 14;
constexpr qreal previewHeight = 90;

QFont titleFont() { return Theme::font(12, QFont::DemiBold); }
QFont subtitleFont() { return Theme::font(10); }
// The title row is as tall as the larger of the title font's line height and the icon size for
// font size 12, so neither the title nor the mark is clipped.
qreal titleRowHeight()
{
    return qMax<qreal>(QFontMetricsF(titleFont()).height(), IconSet::pixelSizeForFont(12));
}

// The corner radius is half the height, which makes both ends half circles; the caller's current
// pen is used.
void capsule(QPainter& painter, const QRectF& rect, const QColor& color)
{
    painter.setBrush(color);
    painter.drawRoundedRect(rect, rect.height() / 2, rect.height() / 2);
}
} // namespace

QString AppearanceCard::title(AppAppearance appearance)
{
    return appearance == AppAppearance::cream ? QStringLiteral("Cream") : QStringLiteral("Black");
}

QString AppearanceCard::subtitle(AppAppearance appearance)
{
    return appearance == AppAppearance::cream ? QStringLiteral("Original cream & sage")
                                              : QStringLiteral("Charcoal & emerald");
}

AppearanceCard::AppearanceCard(AppAppearance appearance, QWidget* parent)
    : SelectableTile(cardRadius, parent), m_appearance(appearance)
{
    setText(title(appearance));
    setAccessibleName(title(appearance) + QStringLiteral(" appearance"));
    // An ignored horizontal policy lets the layout share the row's width between the cards, and
    // the fixed vertical policy keeps each card at its sizeHint height.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setSelected(false);
}

void AppearanceCard::setSelected(bool selected)
{
    // The checked state is the selection; the accessible description follows it, and update
    // repaints the mark and border.
    setChecked(selected);
    setAccessibleDescription(selected ? QStringLiteral("Selected") : QStringLiteral("Not selected"));
    update();
}

QSize AppearanceCard::sizeHint() const
{
    // Example: padding of 12 on both sides, the 90-pixel preview and two spacings of 10 give 134,
    // plus the title row and the subtitle's line height; the width of 240 is only a preference.
    const qreal height = 2 * cardPadding + previewHeight + cardSpacing + titleRowHeight() + cardSpacing
                         + QFontMetricsF(subtitleFont()).height();
    return QSize(240, qCeil(height));
}

QSize AppearanceCard::minimumSizeHint() const
{
    // Cards may shrink to 160 wide but never below their full height.
    return QSize(160, sizeHint().height());
}

void AppearanceCard::paintEvent(QPaintEvent*)
{
    using P = PaletteColor;
    const bool selected = isChecked();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    // Focus or selection gives the sage border; otherwise the border is a faint line colour.
    paintShape(painter, Palette::color(P::surface, this),
               hasFocus() || selected ? Palette::color(P::sage, this, 0.6) : Palette::color(P::line, this, 0.7));

    const QRectF inner = bounds.adjusted(cardPadding, cardPadding, -cardPadding, -cardPadding);
    paintPreview(painter, QRectF(inner.left(), inner.top(), inner.width(), previewHeight), m_appearance);

    const qreal rowTop = inner.top() + previewHeight + cardSpacing;
    const QRectF row(inner.left(), rowTop, inner.width(), titleRowHeight());
    const qreal mark = IconSet::pixelSizeForFont(12);
    // The mark sits square at the row's right edge, centred vertically, and the title's rectangle
    // stops 8 pixels before it.
    const QRectF markRect(row.right() - mark, row.center().y() - mark / 2, mark, mark);
    if (selected)
        IconSet::paint(painter, markRect, QStringLiteral("checkmark.circle.fill"), Palette::color(P::sage, this));
    else
        IconSet::paint(painter, markRect, QStringLiteral("circle"), Palette::color(P::muted, this, 0.5));
    painter.setFont(titleFont());
    painter.setPen(Palette::color(P::ink, this));
    painter.drawText(row.adjusted(0, 0, -mark - 8, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());

    const QRectF subtitleRect(inner.left(), row.bottom() + cardSpacing, inner.width(),
                              QFontMetricsF(subtitleFont()).height());
    painter.setFont(subtitleFont());
    painter.setPen(Palette::color(P::muted, this));
    // The subtitle is elided at the right, so a narrow card cuts it with an ellipsis instead of
    // overflowing.
    painter.drawText(subtitleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(subtitle(m_appearance), Qt::ElideRight, int(subtitleRect.width())));
}

void AppearanceCard::paintPreview(QPainter& painter, const QRectF& rect, AppAppearance appearance)
{
    const QColor paper = appearance.previewPaper();
    const QColor ink = appearance.previewInk();
    const QColor accent = appearance.previewAccent();
    // The panel colour is chosen by appearance rather than by the palette in force, so each
    // miniature shows its own theme.
    const QColor panel = appearance == AppAppearance::cream ? QColor(Qt::white) : QColor::fromRgbF(0.115, 0.122, 0.13);
    const auto withOpacity = [](QColor color, qreal opacity) {
        color.setAlphaF(opacity);
        return color;
    };

    // save and restore keep the brush, pen and hints set here from carrying over into the rest of
    // paintEvent.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(paper);
    painter.drawPath(Shapes::continuousRoundedRect(rect, 9));

    const QRectF content = rect.adjusted(12, 12, -12, -12);
    // The rail: a capsule holding the two symbols, 7 px around them.
    const qreal symbol = IconSet::pixelSizeForFont(9);
    // Example: with a 12-pixel symbol the rail is 26 wide and 46 tall, made of 7 of margin, two
    // symbols with 8 between them, and 7 again.
    const QSizeF railSize(7 + symbol + 7, 7 + symbol + 8 + symbol + 7);
    const QRectF rail(content.right() - railSize.width(), content.center().y() - railSize.height() / 2,
                      railSize.width(), railSize.height());
    painter.setBrush(panel);
    painter.drawRoundedRect(rail, rail.width() / 2, rail.width() / 2);
    IconSet::paint(painter, QRectF(rail.left() + 7, rail.top() + 7, symbol, symbol), QStringLiteral("tray.fill"), accent);
    IconSet::paint(painter, QRectF(rail.left() + 7, rail.top() + 7 + symbol + 8, symbol, symbol),
                   QStringLiteral("plus"), withOpacity(ink, 0.4));

    // The list column: three dots, a title bar and one row.
    const qreal listWidth = rail.left() - 10 - content.left();
    const qreal rowHeight = 7 + 20 + 7;
    // Example: 3 for the dots, an 8 gap, 4 for the title bar, another 8 gap and the 34-pixel row
    // make 57, centred vertically in the content.
    const qreal listHeight = 3 + 8 + 4 + 8 + rowHeight;
    qreal y = content.center().y() - listHeight / 2;
    const qreal x = content.left();
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        painter.setBrush(withOpacity(ink, 0.2));
        painter.drawEllipse(QRectF(x + i * 6, y, 3, 3));
    }
    y += 3 + 8;
    capsule(painter, QRectF(x, y, qMin<qreal>(55, listWidth), 4), withOpacity(ink, 0.7));
    y += 4 + 8;
    const QRectF row(x, y, listWidth, rowHeight);
    painter.setBrush(panel);
    painter.drawPath(Shapes::continuousRoundedRect(row, 7));
    const QRectF tile(row.left() + 7, row.top() + 7, 20, 20);
    painter.setBrush(withOpacity(accent, 0.15));
    painter.drawPath(Shapes::continuousRoundedRect(tile, 4));
    const qreal textLeft = tile.right() + 6;
    // Clamped at zero, so a very narrow preview draws an empty text line instead of one with a
    // negative width.
    const qreal textWidth = qMax<qreal>(0, row.right() - 7 - textLeft);
    // The two text lines, each 3 high with 4 between them, form a 10-pixel block centred in the
    // row.
    const qreal blockTop = row.center().y() - (3 + 4 + 3) / 2.0;
    capsule(painter, QRectF(textLeft, blockTop, textWidth, 3), withOpacity(ink, 0.45));
    capsule(painter, QRectF(textLeft, blockTop + 7, qMin<qreal>(40, textWidth), 3), withOpacity(ink, 0.18));
    painter.restore();
}

AppearancePicker::AppearancePicker(UserDefaults& defaults, QWidget* parent)
    : QWidget(parent), m_defaults(&defaults)
{
    setObjectName(QStringLiteral("appearancePicker"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(fieldLabel(QStringLiteral("APPEARANCE")));

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    for (AppAppearance appearance : AppAppearance::allCases()) {
        auto* card = new AppearanceCard(appearance);
        card->setObjectName(appearance.rawValue() + QStringLiteral("AppearanceCard"));
        // A click only writes the setting; the card is marked once the change signal calls
        // showStoredChoice.
        connect(card, &QAbstractButton::clicked, this, [this, appearance] {
            // m_defaults is a QPointer, so clicks after the defaults are destroyed do nothing.
            if (m_defaults)
                m_defaults->setString(AppAppearance::settingKey, appearance.rawValue());
        });
        row->addWidget(card, 1);
        m_cards.append(card);
    }
    column->addLayout(row);

    auto* note = new ThemedLabel(QStringLiteral("Applies throughout Tuckery. Your choice is remembered."));
    note->setFont(Theme::font(11));
    note->setColorRole(PaletteColor::muted);
    note->setWordWrap(true);
    column->addWidget(note);

    showStoredChoice();
    connect(&defaults, &UserDefaults::changed, this, [this](const QString& key) {
        if (key == AppAppearance::settingKey)
            showStoredChoice();
    });
}

AppearanceCard* AppearancePicker::card(AppAppearance appearance) const
{
    for (AppearanceCard* card : m_cards) {
        if (card->appearance() == appearance)
            return card;
    }
    return nullptr;
}

void AppearancePicker::showStoredChoice()
{
    // Selected only on an exact match: a stored text of neither theme selects no card.
    const std::optional<QString> stored =
        m_defaults ? m_defaults->stringValue(AppAppearance::settingKey) : std::nullopt;
    // With no stored value the black card is selected.
    const QString raw = stored.value_or(QStringLiteral("black"));
    for (AppearanceCard* card : m_cards)
        card->setSelected(card->appearance().rawValue() == raw);
}

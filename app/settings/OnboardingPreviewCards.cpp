/*
 * Builds the three onboarding illustrations out of themed labels, symbol tiles and card surfaces:
 * the save shortcut as key caps, a small library with a search field and two sample rows, and the
 * two swipe actions. Each card calls cardFrame first, which wraps it in a surface capped at 430
 * px, makes it ignore the mouse and focus, and returns the layout its content fills. Small helpers
 * build the repeated parts: styled labels, filled icon tiles, and stacks of a title over a
 * subtitle. Of the three cards, only ShortcutCard has a setter, and setShortcut rebuilds its caps
 * from the string.
 */
#include "OnboardingPreviewCards.h"

#include "theme/SymbolTile.h"

#include "icons/IconSet.h"
#include "theme/Palette.h"
#include "theme/Shapes.h"
#include "theme/Theme.h"
#include "theme/ThemedLabel.h"
#include "theme/TuckleSurface.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>
#include <QTextBoundaryFinder>

namespace {

// Applied as the maximum width of the surface in cardFrame; the card widget itself is not capped.
constexpr int maximumCardWidth = 430;

// The side of a symbol that stands beside text of this size.
int symbolSide(qreal pixelSize)
{
    return IconSet::pixelSizeForFont(pixelSize);
}

QFont monospaced(qreal pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont font = Theme::font(pixelSize, weight);
    // The family list gives the fallback order, and the style hint lets the font system pick
    // another monospace face when neither family is present.
    font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::Monospace);
    return font;
}

ThemedLabel* text(const QString& value, qreal pixelSize, QFont::Weight weight,
                  std::optional<PaletteColor> color = std::nullopt, qreal opacity = 1.0)
{
    auto* label = new ThemedLabel(value);
    label->setFont(Theme::font(pixelSize, weight));
    // Without a colour the label keeps its ThemedLabel default, and the opacity is only applied
    // together with a colour.
    if (color)
        label->setColorRole(color, opacity);
    return label;
}

// A text cut to one line with an ellipsis when it does not fit.
class OneLineLabel : public ThemedLabel {
public:
    explicit OneLineLabel(const QString& text) : ThemedLabel(text), m_full(text)
    {
        // Ignored lets the layout give the label less width than its text needs, and
        // minimumSizeHint reports zero width for the same reason. The full text stays available as
        // a tooltip, escaped so that it shows as written.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setToolTip(text.toHtmlEscaped());
    }
    QString fullText() const { return m_full; }
    QSize minimumSizeHint() const override { return QSize(0, ThemedLabel::minimumSizeHint().height()); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // Elides from the stored full text on every resize, so a later widening restores words
        // that an earlier, narrower size cut off.
        setText(fontMetrics().elidedText(m_full, Qt::ElideRight, event->size().width()));
        ThemedLabel::resizeEvent(event);
    }

private:
    QString m_full;
};

// One key of the keyboard: its character on a small raised cap, at least 32 × 34 px.
class KeyCap : public QWidget {
public:
    explicit KeyCap(const QString& character) : m_character(character)
    {
        setFont(monospaced(18, QFont::Medium));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setAccessibleName(character);
    }
    QString character() const { return m_character; }
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        // Pads the glyph by 12 px across and 8 px down, with a floor of 32 × 34. A glyph 10 px
        // wide in a 21 px line gives max(32, 22) × max(34, 29) = 32 × 34, and a glyph 24 px wide
        // gives 36 × 34.
        return QSize(qMax(32, qCeil(metrics.horizontalAdvance(m_character)) + 12),
                     qMax(34, qCeil(metrics.height()) + 8));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(rect());
        // Paints a cap with 7 px corners, filled with the raised colour and outlined in the line
        // colour, with the character centred over it.
        Shapes::paintOutlined(painter, bounds, 7, Palette::color(PaletteColor::raised, this),
                              Palette::color(PaletteColor::line, this));
        painter.setFont(font());
        painter.setPen(Palette::color(PaletteColor::ink, this));
        painter.drawText(bounds, Qt::AlignCenter, m_character);
    }
    bool event(QEvent* e) override
    {
        // Colours are read from the palette on each paint, so an appearance change only needs a
        // repaint.
        if (e->type() == Theme::appearanceChangeEvent())
            update();
        return QWidget::event(e);
    }

private:
    QString m_character;
};

// Puts a card's content on the surface, at most 430 px wide and centred: returns the stack
// the content goes into.
QBoxLayout* cardFrame(QWidget* card, QBoxLayout::Direction direction, int spacing, int padding)
{
    auto* outer = new QHBoxLayout(card);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* surface = new TuckleSurface(14, false);
    surface->setObjectName(QStringLiteral("previewCardSurface"));
    surface->setMaximumWidth(maximumCardWidth);
    outer->addWidget(surface);
    // The content stack belongs to the surface, not to the card, so its padding and spacing apply
    // inside the rounded surface.
    auto* stack = new QBoxLayout(direction, surface);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(spacing);
    // Mouse transparency also covers the children, so clicks pass through the whole card, and the
    // card itself is never a focus stop.
    card->setAttribute(Qt::WA_TransparentForMouseEvents);
    card->setFocusPolicy(Qt::NoFocus);
    return stack;
}

SymbolTile* iconTile(const QString& symbol, qreal symbolSize, int side, PaletteColor symbolColor,
                     PaletteColor fill, qreal fillOpacity, qreal radius)
{
    auto* tile = new SymbolTile(symbol, symbolSize, QSize(side, side));
    tile->setSymbolColor(symbolColor);
    tile->setFill(fill, fillOpacity, radius);
    return tile;
}

QVBoxLayout* twoLines(const QString& first, qreal firstSize, const QString& second, qreal secondSize, int spacing)
{
    auto* lines = new QVBoxLayout;
    lines->setSpacing(spacing);
    lines->addWidget(text(first, firstSize, QFont::Medium));
    lines->addWidget(text(second, secondSize, QFont::Normal, PaletteColor::muted));
    return lines;
}

} // namespace

// --- ShortcutCard -------------------------------------------------------------------------------

ShortcutCard::ShortcutCard(const QString& shortcut, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("shortcutCard"));
    QBoxLayout* stack = cardFrame(this, QBoxLayout::LeftToRight, 16, 16);
    m_caps = new QWidget;
    m_caps->setObjectName(QStringLiteral("keyCaps"));
    auto* caps = new QHBoxLayout(m_caps);
    caps->setContentsMargins(0, 0, 0, 0);
    caps->setSpacing(5);
    stack->addWidget(m_caps);
    stack->addLayout(twoLines(QStringLiteral("Save current browser tab"), 12, QStringLiteral("Works from any app"), 11, 4));
    stack->addStretch(1);
    setShortcut(shortcut);
}

void ShortcutCard::setShortcut(const QString& shortcut)
{
    // Skips the rebuild only when the text is unchanged and caps already exist; the first call
    // from the constructor always builds, since no caps exist yet.
    if (shortcut == m_shortcut && !m_caps->findChildren<QWidget*>().isEmpty())
        return;
    m_shortcut = shortcut;
    QLayout* caps = m_caps->layout();
    // Removes every old cap, deleting both the widget and its layout item, before the new caps are
    // added.
    while (QLayoutItem* item = caps->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // One cap per character as the user sees it (grapheme clusters, so "⌘" is one cap).
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, shortcut);
    qsizetype start = 0;
    // toNextBoundary returns -1 after the last cluster, and each span from start to the new
    // position becomes one cap. For "⇧⌘K" the boundaries fall at 1, 2 and 3, giving the caps "⇧",
    // "⌘" and "K".
    while (finder.toNextBoundary() >= 0) {
        const qsizetype end = finder.position();
        caps->addWidget(new KeyCap(shortcut.mid(start, end - start)));
        start = end;
    }
    // Each cap carries one character, so the card as a whole is named with the full shortcut.
    setAccessibleName(shortcut);
}

// --- LibraryPreviewCard ---------------------------------------------------------------------------

QString LibraryPreviewCard::firstSampleDomain()
{
    return QStringLiteral("dev.to");
}

QString LibraryPreviewCard::secondSampleDomain()
{
    return QStringLiteral("example.com");
}

LibraryPreviewCard::LibraryPreviewCard(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("libraryPreviewCard"));
    QBoxLayout* stack = cardFrame(this, QBoxLayout::TopToBottom, 12, 15);

    auto* search = new TuckleSurface(10, true);
    auto* field = new QHBoxLayout(search);
    field->setContentsMargins(10, 10, 10, 10);
    field->setSpacing(8);
    auto* glass = new SymbolTile(QStringLiteral("magnifyingglass"), 12, QSize(symbolSide(12), symbolSide(12)));
    glass->setSymbolColor(PaletteColor::muted);
    field->addWidget(glass);
    field->addWidget(text(QStringLiteral("Search your library"), 11, QFont::Normal, PaletteColor::muted));
    field->addStretch(1);
    // The ⌘F hint is monospaced and drawn at 65% opacity, so it reads fainter than the muted
    // placeholder beside it.
    auto* key = text(QStringLiteral("⌘F"), 10, QFont::Normal, PaletteColor::muted, 0.65);
    key->setFont(monospaced(10));
    field->addWidget(key);
    stack->addWidget(search);

    stack->addWidget(previewRow(QStringLiteral("The details that make a Mac app feel at home"), firstSampleDomain(),
                                QStringLiteral("sparkles")));
    stack->addWidget(previewRow(QStringLiteral("A thoughtful article you saved for later"), secondSampleDomain(),
                                QStringLiteral("bookmark")));

    auto* hint = new QHBoxLayout;
    hint->setContentsMargins(0, 2, 0, 0);
    hint->setSpacing(8);
    auto* swipe = new QHBoxLayout;
    swipe->setSpacing(4);
    auto* arrow = new SymbolTile(QStringLiteral("arrow.left"), 10, QSize(symbolSide(10), symbolSide(10)));
    arrow->setSymbolColor(PaletteColor::sage);
    swipe->addWidget(arrow);
    swipe->addWidget(text(QStringLiteral("Swipe left"), 10, QFont::Medium, PaletteColor::sage));
    hint->addLayout(swipe);
    hint->addWidget(text(QStringLiteral("Delete · Archive"), 10, QFont::Medium, PaletteColor::muted));
    hint->addStretch(1);
    stack->addLayout(hint);
}

QWidget* LibraryPreviewCard::previewRow(const QString& title, const QString& domain, const QString& icon)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("previewRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    line->addWidget(iconTile(icon, 12, 28, PaletteColor::sage, PaletteColor::raised, 1.0, 7));
    auto* lines = new QVBoxLayout;
    lines->setSpacing(3);
    // The title keeps to one line and is elided when the row is narrow, while the domain below is
    // allowed to wrap instead.
    auto* titleLabel = new OneLineLabel(title);
    titleLabel->setObjectName(QStringLiteral("previewRowTitle"));
    titleLabel->setFont(Theme::font(11, QFont::Medium));
    lines->addWidget(titleLabel);
    ThemedLabel* domainLabel = text(domain, 10, QFont::Normal, PaletteColor::muted);
    domainLabel->setWordWrap(true);
    lines->addWidget(domainLabel);
    // Stretch 1 gives the text column all the width the icon tile does not take, and that width is
    // what the title elides against.
    line->addLayout(lines, 1);
    return row;
}

// --- TidyPreviewCard ------------------------------------------------------------------------------

TidyPreviewCard::TidyPreviewCard(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tidyPreviewCard"));
    QBoxLayout* stack = cardFrame(this, QBoxLayout::TopToBottom, 10, 14);

    auto* actions = new TuckleSurface(12, true);
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(15, 15, 15, 15);
    row->setSpacing(10);
    // Delete gets a muted symbol on a fully opaque raised tile, and Archive gets a sage symbol on
    // a faint sage tint, which sets the two actions apart.
    row->addWidget(iconTile(QStringLiteral("trash"), 12, 32, PaletteColor::muted, PaletteColor::raised, 1.0, 8));
    row->addLayout(twoLines(QStringLiteral("Delete"), 12, QStringLiteral("Remove it from your library"), 10, 3));
    row->addStretch(1);
    row->addWidget(iconTile(QStringLiteral("archivebox"), 12, 32, PaletteColor::sage, PaletteColor::sage, 0.09, 8));
    row->addLayout(twoLines(QStringLiteral("Archive"), 12, QStringLiteral("Move it out of the way"), 10, 3));
    stack->addWidget(actions);

    auto* hint = new QHBoxLayout;
    hint->setSpacing(7);
    auto* hand = new SymbolTile(QStringLiteral("hand.draw"), 11, QSize(symbolSide(11), symbolSide(11)));
    hand->setSymbolColor(PaletteColor::sage);
    hint->addWidget(hand);
    hint->addWidget(text(QStringLiteral("Short swipe reveals both actions"), 10, QFont::Medium, PaletteColor::sage));
    hint->addStretch(1);
    stack->addLayout(hint);
}

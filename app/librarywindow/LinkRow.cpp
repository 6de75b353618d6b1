/*
 * Lays out and paints one link row of the library list and maps points and tooltips onto its
 * parts. layout computes, for one width, every rectangle, wrapped line and baseline into a Layout
 * value; paint and hitTest only read that value, so a Layout is rebuilt whenever the width or the
 * link changes. A row holds an icon tile on the left, three controls on the right and, between
 * them, a text column. The column stacks the title of up to two lines, the site line with an
 * optional "Archived" badge, an optional note block and tag chips that flow onto further lines.
 * help turns a hit part into tooltip text.
 */
#include "LinkRow.h"

#include "icons/IconSet.h"
#include "theme/DomainIcon.h"
#include "theme/Palette.h"
#include "theme/Shapes.h"
#include "theme/Theme.h"

#include "search/TextRules.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace {

constexpr qreal spacing = 12;      // between the tile, the text column and the controls
constexpr qreal clusterTop = 3;    // the controls sit a little lower than the title
constexpr qreal controlSide = 14;  // a 12 px symbol
constexpr qreal optionsWidth = 18;
constexpr qreal hitSlop = 5;       // the controls take clicks a little beyond their symbols
const QString archivedBadge = QStringLiteral("Archived");

QFont titleFont() { return Theme::font(13, QFont::Medium); }
QFont domainFont() { return Theme::font(11); }
QFont badgeFont() { return Theme::font(9, QFont::DemiBold); }
QFont noteFont() { return Theme::font(12); }
QFont chipFont() { return Theme::font(10, QFont::Medium); }

// The first `maxLines` lines of `text` wrapped at `width`; the last one shown ends in "…" when
// more text follows it.
QStringList wrappedLines(const QString& text, const QFont& font, qreal width, int maxLines)
{
    QString prepared = text;
    // CRLF is replaced first so it becomes one break, not two.
    prepared.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // QTextLayout breaks at QChar::LineSeparator, so each newline in the text forces a new line.
    prepared.replace(QLatin1Char('\n'), QChar::LineSeparator);
    prepared.replace(QLatin1Char('\r'), QChar::LineSeparator);
    QTextLayout layout(prepared, font);
    QTextOption option;
    // A word longer than the width breaks anywhere instead of running past it.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<std::pair<int, int>> spans;
    bool more = false;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // One line past maxLines is created only to learn that more text follows; it is neither
        // laid out nor kept.
        if (spans.size() == maxLines) {
            more = true;
            break;
        }
        line.setLineWidth(width);
        spans.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();

    const QFontMetricsF metrics(font);
    QStringList lines;
    for (qsizetype i = 0; i < spans.size(); ++i) {
        const bool last = i + 1 == spans.size();
        // When more follows, the last kept line takes all the remaining text. For example, with
        // maxLines 2 and text wrapping to four lines, line two holds lines two to four joined, and
        // is then elided to the width.
        QString line = last && more ? prepared.mid(spans[i].first) : prepared.mid(spans[i].first, spans[i].second);
        line.replace(QChar::LineSeparator, QLatin1Char(' '));
        // The ellipsis goes on before eliding, so the line ends in "…" whether or not the
        // remainder fits.
        if (last && more)
            line = metrics.elidedText(line.trimmed() + QChar(0x2026), Qt::ElideRight, width);
        // Wrapping leaves trailing spaces at line ends; they are dropped here.
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        lines.append(line);
    }
    // Empty text still yields one empty line, so the title always takes one line of height.
    if (lines.isEmpty())
        lines.append(QString());
    return lines;
}

QColor color(PaletteColor role, AppAppearance appearance, qreal opacity = 1.0)
{
    return Palette::color(role, appearance, opacity);
}

void fillCapsule(QPainter& painter, const QRectF& rect, const QColor& fill)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // A radius of half the height makes both ends fully round.
    painter.drawPath(Shapes::continuousRoundedRect(rect, rect.height() / 2));
}

} // namespace

LinkRow::Layout LinkRow::layout(const SavedLink& link, qreal width)
{
    Layout l;
    l.width = width;
    const qreal top = padding;
    l.icon = QRectF(padding, top, iconFrame, iconFrame);
    l.textLeft = padding + iconFrame + spacing;
    // The controls are placed right to left from the right padding: options, then favorite, then
    // edit, each spacing apart.
    l.options = QRectF(width - padding - optionsWidth, top + clusterTop, optionsWidth, controlSide);
    l.favorite = QRectF(l.options.left() - spacing - controlSide, top + clusterTop, controlSide, controlSide);
    l.edit = QRectF(l.favorite.left() - spacing - controlSide, top + clusterTop, controlSide, controlSide);
    // The text column fills the space between tile and edit control, floored at 40 so a very
    // narrow row still has some.
    const qreal textWidth = qMax<qreal>(40, l.edit.left() - spacing - l.textLeft);

    // Title, then the site line.
    const QFontMetricsF title(titleFont());
    qreal y = top;
    l.titleLines = wrappedLines(link.title, titleFont(), textWidth, 2);
    for (qsizetype i = 0; i < l.titleLines.size(); ++i)
        l.titleBaselines.append(y + i * title.height() + title.ascent());
    y += l.titleLines.size() * title.height() + 5;

    const QFontMetricsF domain(domainFont());
    const QFontMetricsF badge(badgeFont());
    const qreal badgeHeight = badge.height() + 4;
    // On an archived link the site line is as tall as the badge capsule, so the domain is centred
    // against it.
    const qreal siteHeight = qMax(domain.height(), link.isArchived ? badgeHeight : 0.0);
    qreal domainWidth = textWidth;
    if (link.isArchived)
        domainWidth = qMax<qreal>(0, textWidth - 7 - (badge.horizontalAdvance(archivedBadge) + 12));
    l.domain = domain.elidedText(link.domain(), Qt::ElideRight, domainWidth);
    l.siteBaseline = y + (siteHeight - domain.height()) / 2 + domain.ascent();
    if (link.isArchived) {
        // The badge follows the shown domain after a 7 gap, or starts at the column's left edge
        // when the domain is empty.
        const qreal shown = l.domain.isEmpty() ? 0 : domain.horizontalAdvance(l.domain) + 7;
        l.badge = QRectF(l.textLeft + shown, y + (siteHeight - badgeHeight) / 2,
                         badge.horizontalAdvance(archivedBadge) + 12, badgeHeight);
    }
    y += siteHeight;
    // The block covers title and site line together; hitTest reads it as the title part.
    l.titleBlock = QRectF(l.textLeft, top, textWidth, y - top);

    // The note, in a soft block.
    if (!TextRules::isBlank(link.note)) {
        y += 8;
        const QFontMetricsF note(noteFont());
        const qreal iconSide = IconSet::pixelSizeForFont(10);
        // Note text starts after a 10 inset, the quote icon and a 7 gap, and ends 10 in from the
        // block's right edge.
        const qreal noteLeft = l.textLeft + 10 + iconSide + 7;
        const qreal noteWidth = qMax<qreal>(20, l.textLeft + textWidth - 10 - noteLeft);
        l.noteLines = wrappedLines(link.note, noteFont(), noteWidth, 2);
        for (qsizetype i = 0; i < l.noteLines.size(); ++i)
            l.noteBaselines.append(y + 10 + i * (note.height() + 3) + note.ascent());
        const qreal textHeight = l.noteLines.size() * note.height() + (l.noteLines.size() - 1) * 3;
        // 10 of padding above and below; the block is never shorter than the icon plus its 2
        // offset.
        const qreal blockHeight = 20 + qMax(textHeight, 2 + iconSide);
        l.noteBlock = QRectF(l.textLeft, y, textWidth, blockHeight);
        l.noteIcon = QRectF(l.textLeft + 10, y + 10 + 2, iconSide, iconSide);
        y += blockHeight;
    }

    // The tags, flowing over as many lines as they need.
    if (!link.tags.isEmpty()) {
        y += 8;
        const QFontMetricsF chip(chipFont());
        const qreal chipHeight = chip.height() + 8;
        qreal x = l.textLeft;
        qreal lineTop = y;
        for (const QString& tag : link.tags) {
            QString text = QStringLiteral("#") + tag;
            qreal chipWidth = chip.horizontalAdvance(text) + 16;
            // A chip wider than the column is clamped to it with elided text.
            if (chipWidth > textWidth) {
                text = chip.elidedText(text, Qt::ElideRight, textWidth - 16);
                chipWidth = textWidth;
            }
            if (x > l.textLeft && x + chipWidth > l.textLeft + textWidth) {
                x = l.textLeft;
                lineTop += chipHeight + 5;
            }
            l.chips.append(QRectF(x, lineTop, chipWidth, chipHeight));
            l.chipTexts.append(text);
            x += chipWidth + 5;
        }
        y = lineTop + chipHeight;
    }

    // The row is as tall as the tallest of text stack, icon frame and control cluster, plus bottom
    // padding, rounded up to whole pixels.
    const qreal bottom = std::max({y, top + iconFrame, top + clusterTop + controlSide});
    l.height = qCeil(bottom + padding);
    return l;
}

void LinkRow::paint(QPainter& painter, const Layout& l, const SavedLink& link, bool hovered,
                    const QImage& siteIcon, AppAppearance a)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The hover background is drawn first so the rest paints over it.
    if (hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color(PaletteColor::raised, a, 0.6));
        painter.drawPath(Shapes::continuousRoundedRect(QRectF(0, 0, l.width, l.height), 12));
    }

    // The 42 px tile at 0.86 of its size, centred in its frame.
    const qreal tileSide = DomainIcon::side * 0.86;
    const QRectF tile(l.icon.center().x() - tileSide / 2, l.icon.center().y() - tileSide / 2, tileSide, tileSide);
    DomainIcon::paint(painter, tile, link.domain(), siteIcon, a);

    painter.setFont(titleFont());
    painter.setPen(color(PaletteColor::ink, a));
    for (qsizetype i = 0; i < l.titleLines.size(); ++i)
        painter.drawText(QPointF(l.textLeft, l.titleBaselines[i]), l.titleLines[i]);

    painter.setFont(domainFont());
    painter.setPen(color(PaletteColor::muted, a));
    painter.drawText(QPointF(l.textLeft, l.siteBaseline), l.domain);
    // The badge rectangle stays empty unless layout set it for an archived link.
    if (!l.badge.isEmpty()) {
        fillCapsule(painter, l.badge, color(PaletteColor::raised, a));
        painter.setFont(badgeFont());
        painter.setPen(color(PaletteColor::muted, a));
        painter.drawText(l.badge, Qt::AlignCenter | Qt::TextSingleLine, archivedBadge);
    }

    if (!l.noteBlock.isEmpty()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color(PaletteColor::raised, a, 0.65));
        painter.drawPath(Shapes::continuousRoundedRect(l.noteBlock, 9));
        IconSet::paint(painter, l.noteIcon, QStringLiteral("text.quote"), color(PaletteColor::muted, a));
        painter.setFont(noteFont());
        painter.setPen(color(PaletteColor::muted, a));
        // Derived from the icon rectangle, this lands on the same x as noteLeft in layout.
        const qreal noteLeft = l.noteIcon.right() + 7;
        for (qsizetype i = 0; i < l.noteLines.size(); ++i)
            painter.drawText(QPointF(noteLeft, l.noteBaselines[i]), l.noteLines[i]);
    }

    painter.setFont(chipFont());
    for (qsizetype i = 0; i < l.chips.size(); ++i) {
        fillCapsule(painter, l.chips[i], color(PaletteColor::sage, a, 0.1));
        painter.setPen(color(PaletteColor::sage, a));
        painter.drawText(l.chips[i], Qt::AlignCenter | Qt::TextSingleLine, l.chipTexts[i]);
    }

    // The controls: always there, brighter while the pointer is over the row.
    const qreal cluster = hovered ? 1.0 : 0.65;
    IconSet::paint(painter, l.edit, QStringLiteral("square.and.pencil"), color(PaletteColor::muted, a, cluster));
    // A favorite shows a filled sage star; otherwise the outline star gets half the cluster's
    // opacity.
    if (link.isFavorite)
        IconSet::paint(painter, l.favorite, QStringLiteral("star.fill"), color(PaletteColor::sage, a, cluster));
    else
        IconSet::paint(painter, l.favorite, QStringLiteral("star"), color(PaletteColor::muted, a, 0.5 * cluster));
    IconSet::paint(painter, l.options, QStringLiteral("ellipsis"), color(PaletteColor::muted, a, cluster));
    // Restores the caller's render hints, pen, brush and font.
    painter.restore();
}

LinkRow::Hit LinkRow::hitTest(const Layout& l, const QPointF& point)
{
    const auto near = [&](const QRectF& r) {
        return r.adjusted(-hitSlop, -hitSlop, hitSlop, hitSlop).contains(point);
    };
    // The controls are tested first and the first match wins, so their slop takes precedence over
    // the title block it may overlap.
    if (near(l.options))
        return {Part::options};
    if (near(l.favorite))
        return {Part::favorite};
    if (near(l.edit))
        return {Part::edit};
    if (l.titleBlock.contains(point))
        return {Part::title};
    if (l.noteBlock.contains(point))
        return {Part::note};
    for (qsizetype i = 0; i < l.chips.size(); ++i) {
        if (l.chips[i].contains(point))
            return {Part::tag, int(i)};
    }
    return {};
}

QString LinkRow::help(const SavedLink& link, Hit hit)
{
    switch (hit.part) {
    case Part::title: return QStringLiteral("Open in browser");
    case Part::note: return QStringLiteral("Edit note");
    case Part::tag:
        // An index outside the link's tags gives no text.
        return hit.tag >= 0 && hit.tag < link.tags.size()
                   ? QStringLiteral("Find links tagged ") + link.tags.at(hit.tag)
                   : QString();
    case Part::edit: return QStringLiteral("Edit note and tags");
    case Part::favorite:
        return link.isFavorite ? QStringLiteral("Remove favorite") : QStringLiteral("Favorite link");
    case Part::options: return QStringLiteral("Link options");
    case Part::none: return QString();
    }
    return QString();
}

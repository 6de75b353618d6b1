/*
 * Keeps the horizontal offset of each swiped link row, moves it with the pointer, settles it by
 * animation, and lays out and paints the action buttons uncovered behind it. On its first move, a
 * drag records the row's offset as its origin and claims the row in the model; the model's change
 * signal then closes every other row. On release, RowSwipe::finish picks an outcome: close, run an
 * action, or rest open. A row resting at zero is dropped from m_rows, so it holds only rows that
 * are open, dragged or moving.
 */
#include "SwipeableLink.h"

#include "model/AppModel.h"

#include "icons/IconSet.h"
#include "theme/Shapes.h"
#include "theme/Theme.h"

#include "days/RowSwipe.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>

namespace {

constexpr qreal stripSpacing = 6;
constexpr qreal stripInsetX = 6;
constexpr qreal stripInsetY = 5;
constexpr qreal buttonWidth = 58;
constexpr qreal hoveredButtonWidth = 70;
// Extra width at full intent progress: at progress 0.5, Copy is 58 + 35 = 93 wide.
constexpr qreal expansionWidth = 70;

QFont captionFont(qreal scale = 1.0) { return Theme::font(9 * scale, QFont::DemiBold); }

} // namespace

SwipeableLinks::SwipeableLinks(AppModel& model, QWidget* view, QObject* parent)
    : QObject(parent), m_model(model), m_view(view)
{
    // One open row: a row claiming the swipe, or the claim being cleared, closes the others.
    connect(&model, &AppModel::swipedLinkIDChanged, this, [this] {
        // The keys are copied because close can remove rows from m_rows; a cleared claim matches
        // no row, so every row closes.
        const std::optional<QUuid> claimed = m_model.swipedLinkID();
        const QList<QUuid> rows = m_rows.keys();
        for (const QUuid& id : rows) {
            if (id != claimed)
                close(id);
        }
    });
    connect(&model, &AppModel::queryChanged, this, &SwipeableLinks::closeAll);
    connect(&model, &AppModel::filterChanged, this, &SwipeableLinks::closeAll);
}

double SwipeableLinks::offset(const QUuid& id) const
{
    const auto row = m_rows.constFind(id);
    return row == m_rows.cend() ? 0.0 : row->offset;
}

void SwipeableLinks::drag(const SavedLink& link, double x)
{
    // No reference into m_rows is held across the model call: closing other rows changes it.
    stopAnimation(m_rows[link.id]);
    // An empty origin marks the first move of a gesture: the origin is the offset the row already
    // had, so a row resting open continues from there, and the model is told this row is now
    // swiped, which closes the others.
    if (!m_rows[link.id].origin) {
        m_rows[link.id].origin = m_rows[link.id].offset;
        m_model.setSwipedLinkID(link.id);
        // A focused search field stops editing.
        if (QWidget* focused = m_view->window()->focusWidget())
            focused->clearFocus();
    }
    // x is the distance since the gesture began, so the offset is origin + x clamped to
    // ±maxOffset; a row resting at -40 and dragged +40 returns to 0.
    const double origin = m_rows.value(link.id).origin.value_or(0.0);
    setOffset(link.id, std::clamp(origin + x, -maxOffset, maxOffset));
}

void SwipeableLinks::release(const SavedLink& link, bool cancelled)
{
    // A row missing from m_rows has already closed and come to rest, so there is nothing to
    // settle.
    auto row = m_rows.find(link.id);
    if (row == m_rows.end())
        return;
    row->origin.reset();
    switch (RowSwipe::finish(row->offset, cancelled)) {
    case RowSwipe::Outcome::closed:
        close(link.id);
        break;
    case RowSwipe::Outcome::archive:
        run(Button::archive, link);
        break;
    case RowSwipe::Outcome::copy:
        run(Button::copy, link);
        break;
    case RowSwipe::Outcome::archiveButton:
        // An archived row's strip has only Restore and no Delete, so it rests open at its own
        // position.
        animateTo(link.id, link.isArchived ? openLeftArchived : openLeft);
        break;
    case RowSwipe::Outcome::shareButtons:
        animateTo(link.id, openRight);
        break;
    }
}

// Resetting the origin lets the final setOffset(0) drop the row once the animation ends.
void SwipeableLinks::close(const QUuid& id)
{
    const auto row = m_rows.find(id);
    if (row == m_rows.end())
        return;
    row->origin.reset();
    animateTo(id, 0);
}

void SwipeableLinks::closeAll()
{
    const QList<QUuid> rows = m_rows.keys();
    for (const QUuid& id : rows)
        close(id);
}

void SwipeableLinks::run(Button button, const SavedLink& link)
{
    // The row closes before the action runs, so it is already animating back when the model
    // changes or removes the link.
    close(link.id);
    switch (button) {
    case Button::copy:
        m_model.copy(link);
        break;
    case Button::email:
        m_model.share(link);
        break;
    case Button::remove:
        m_model.deleteLink(link);
        break;
    case Button::archive:
        m_model.setArchived(!link.isArchived, {link.id});
        break;
    case Button::none:
        break;
    }
}

void SwipeableLinks::setOffset(const QUuid& id, double offset)
{
    Row& row = m_rows[id];
    row.offset = offset;
    Q_EMIT offsetChanged(id);
    // A row at zero with no gesture and no animation has nothing to show and is dropped; offset()
    // then reads 0 for it.
    if (offset == 0 && !row.origin && !row.animation)
        m_rows.remove(id);
}

void SwipeableLinks::stopAnimation(Row& row)
{
    if (!row.animation)
        return;
    // The pointer is cleared before stopping, so this animation's finished handler finds another
    // animation, or none, in the row and does nothing.
    QVariantAnimation* animation = std::exchange(row.animation, nullptr);
    animation->stop();
    animation->deleteLater();
}

void SwipeableLinks::animateTo(const QUuid& id, double target)
{
    Row& row = m_rows[id];
    stopAnimation(row);
    // Already at the target: no animation runs, but setOffset still signals and drops a closed
    // row.
    if (row.offset == target) {
        setOffset(id, target);
        return;
    }
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(row.offset);
    animation->setEndValue(target);
    animation->setDuration(animationMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    row.animation = animation;
    // Frames write the offset directly, without setOffset's removal check; a row missing from
    // m_rows is skipped.
    connect(animation, &QVariantAnimation::valueChanged, this, [this, id](const QVariant& value) {
        const auto row = m_rows.find(id);
        if (row != m_rows.end()) {
            row->offset = value.toDouble();
            Q_EMIT offsetChanged(id);
        }
    });
    connect(animation, &QVariantAnimation::finished, this, [this, id, animation, target] {
        const auto row = m_rows.find(id);
        // Ignored when the row is gone or a newer animation has replaced this one; otherwise the
        // exact target is set, which drops a row that closed to zero.
        if (row == m_rows.end() || row->animation != animation)
            return;
        row->animation = nullptr;
        animation->deleteLater();
        setOffset(id, target);
    });
    animation->start();
}

QList<SwipeableLinks::StripButton> SwipeableLinks::strip(double offset, bool archived, const QRectF& row,
                                                         Button hovered)
{
    QList<StripButton> buttons;
    // Buttons fill the row's height less 5 above and below, so a row 70 high gives buttons 60
    // high.
    const qreal height = row.height() - 2 * stripInsetY;
    // The width is the larger of the resting or hovered width and the expanded width: hovered with
    // no expansion gives 70, while expansion 0.5 gives 93 whether hovered or not.
    const auto width = [&](Button button, double expansion) {
        return std::max(button == hovered ? hoveredButtonWidth : buttonWidth, buttonWidth + expansionWidth * expansion);
    };
    // A positive offset uncovers the leading edge with Copy, then Email; a negative one uncovers
    // the trailing edge with Archive at the edge and Delete inside it; zero gives no buttons.
    if (offset > 0) {
        qreal x = row.left() + stripInsetX;
        const double copyExpansion = RowSwipe::copyIntentProgress(offset);
        // Copy widens with its intent progress and turns pending once the offset reaches the copy
        // threshold, which switches it to the filled style and the "Release to copy" caption.
        StripButton copy{Button::copy, QStringLiteral("Copy"), QStringLiteral("link"), PaletteColor::sage,
                         copyExpansion, offset >= RowSwipe::copyThreshold, {}};
        copy.rect = QRectF(x, row.top() + stripInsetY, width(Button::copy, copyExpansion), height);
        x = copy.rect.right() + stripSpacing;
        StripButton email{Button::email, QStringLiteral("Email"), QStringLiteral("envelope"), PaletteColor::sage, 0, false, {}};
        email.rect = QRectF(x, row.top() + stripInsetY, width(Button::email, 0), height);
        buttons << copy << email;
    } else if (offset < 0) {
        const double expansion = RowSwipe::archiveIntentProgress(offset);
        StripButton archive{Button::archive,
                            archived ? QStringLiteral("Restore") : QStringLiteral("Archive"),
                            archived ? QStringLiteral("arrow.uturn.backward") : QStringLiteral("archivebox"),
                            PaletteColor::sage,
                            expansion,
                            offset <= RowSwipe::archiveThreshold,
                            {}};
        const qreal archiveWidth = width(Button::archive, expansion);
        archive.rect = QRectF(row.right() - stripInsetX - archiveWidth, row.top() + stripInsetY, archiveWidth, height);
        if (!archived) {
            StripButton remove{Button::remove, QStringLiteral("Delete"), QStringLiteral("trash"), PaletteColor::muted, 0, false, {}};
            const qreal removeWidth = width(Button::remove, 0);
            remove.rect = QRectF(archive.rect.left() - stripSpacing - removeWidth, row.top() + stripInsetY,
                                 removeWidth, height);
            // Delete is appended before Archive, so the list runs left to right.
            buttons << remove;
        }
        buttons << archive;
    }
    return buttons;
}

SwipeableLinks::Button SwipeableLinks::buttonAt(double offset, bool archived, const QRectF& row,
                                                const QPointF& point)
{
    // No hovered button is passed, so hover widening never enlarges the hit area; widening from
    // the offset does.
    for (const StripButton& button : strip(offset, archived, row, Button::none)) {
        if (button.rect.contains(point))
            return button.button;
    }
    return Button::none;
}

QString SwipeableLinks::caption(const StripButton& button)
{
    return button.pending ? QStringLiteral("Release to ") + button.title.toLower() : button.title;
}

void SwipeableLinks::paintStrip(QPainter& painter, const QRectF& row, double offset, bool archived,
                                Button hovered, AppAppearance a)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(row, Palette::color(PaletteColor::sidebar, a, 0.22));
    for (const StripButton& b : strip(offset, archived, row, hovered)) {
        const bool isHovered = b.button == hovered;
        const QColor tint = Palette::color(b.color, a);
        QColor fill, border, shadow, symbol, capsule, captionColor;
        qreal shadowY = 1;
        qreal scale = 1;
        // Three looks: pending is filled with the button colour and its tile is scaled 1.08,
        // hovered gets a tinted border, a deeper shadow and a wider tile, and the rest stay quiet.
        if (b.pending) {
            fill = Palette::color(b.color, a, 0.9);
            border = tint;
            shadow = Palette::color(b.color, a, 0.24);
            shadowY = 3;
            symbol = Palette::color(PaletteColor::onAccent, a);
            capsule = Palette::color(PaletteColor::onAccent, a, 0.16);
            captionColor = symbol;
            scale = 1.08;
        } else if (isHovered) {
            fill = Palette::color(PaletteColor::raised, a);
            border = Palette::color(b.color, a, 0.24);
            shadow = QColor(0, 0, 0, int(255 * 0.08));
            shadowY = 2;
            symbol = tint;
            capsule = Palette::color(b.color, a, 0.17);
            captionColor = Palette::color(PaletteColor::ink, a, 0.82);
        } else {
            fill = Palette::color(PaletteColor::raised, a, 0.96);
            border = Palette::color(PaletteColor::line, a, 0.65);
            shadow = QColor(0, 0, 0, int(255 * 0.045));
            symbol = tint;
            capsule = Palette::color(b.color, a, 0.11);
            captionColor = Palette::color(PaletteColor::ink, a, 0.82);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow);
        painter.drawPath(Shapes::continuousRoundedRect(b.rect.translated(0, shadowY), 11));
        Shapes::paintOutlined(painter, b.rect, 11, fill, border);

        // The symbol in its capsule over the caption, centred.
        const QString text = caption(b);
        QFont font = captionFont();
        const qreal room = b.rect.width() - 6;
        // A caption wider than the button less 6 drops to 80% of the 9-point size; any excess is
        // then elided.
        if (QFontMetricsF(font).horizontalAdvance(text) > room)
            font = captionFont(0.8);
        const QFontMetricsF metrics(font);
        const qreal tileWidth = isHovered ? 34 : 26;
        // The 26-high tile, a 5 gap and one caption line are centred as one block, so the caption
        // starts 31 below its top.
        const qreal total = 26 + 5 + metrics.height();
        const qreal top = b.rect.center().y() - total / 2;
        QRectF tile(b.rect.center().x() - tileWidth / 2, top, tileWidth, 26);
        painter.save();
        // Scaling about the tile's centre grows a pending tile in place rather than toward the
        // origin.
        painter.translate(tile.center());
        painter.scale(scale, scale);
        painter.translate(-tile.center());
        painter.setPen(Qt::NoPen);
        painter.setBrush(capsule);
        painter.drawPath(Shapes::continuousRoundedRect(tile, 13));
        const qreal iconSide = IconSet::pixelSizeForFont(12);
        IconSet::paint(painter, QRectF(tile.center().x() - iconSide / 2, tile.center().y() - iconSide / 2, iconSide, iconSide),
                       b.icon, symbol);
        painter.restore();
        painter.setFont(font);
        painter.setPen(captionColor);
        painter.drawText(QRectF(b.rect.left() + 3, top + 31, room, metrics.height()),
                         Qt::AlignCenter | Qt::TextSingleLine, metrics.elidedText(text, Qt::ElideRight, room));
    }
    painter.restore();
}

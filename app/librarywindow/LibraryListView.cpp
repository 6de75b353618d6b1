/*
 * Draws the saved-links list itself: day headings and link cards, with swipe strips, focus rings
 * and site icons. Scrolling is held as an anchor row plus a pixel offset into it, not as a content
 * offset. relayout() turns that anchor into slots for the rows on screen, and painting, hit
 * testing, keyboard moves and the scroll bar all read those slots. Row heights and link layouts
 * are cached, and the caches are dropped on a width change or when they grow past a limit. Wheel
 * records go first to a swipe filter that drives SwipeableLinks, and icons are requested after a
 * timer for the rows on screen.
 */
#include "LibraryListView.h"

#include "LibraryControls.h"
#include "LibraryListModel.h"
#include "LinkListAccessible.h"

#include "model/AppModel.h"

#include "icons/SiteIconLoader.h"
#include "theme/Palette.h"
#include "theme/Shapes.h"
#include "theme/Theme.h"
#include "theme/ThinScrollBar.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Scroll-bar units per row: the bar tells the place as a share of the rows.
constexpr int unitsPerRow = 100;
// Measured rows kept beyond those on screen.
constexpr int measuredRowLimit = 4000;
// Site icons kept for the rows on screen and those seen lately.
constexpr int iconLimit = 600;

QFont headingFont() { return Theme::font(11, QFont::DemiBold); }
QFont countFont() { return LibraryText::monospaced(10); }

int headingLineHeight()
{
    // Computed once, on first use. It is the taller of the heading text and the count chip, which
    // is the count font plus 4 px of padding, matching the chip paintHeading draws.
    static const int height = qCeil(qMax(QFontMetricsF(headingFont()).height(), QFontMetricsF(countFont()).height() + 4));
    return height;
}

// A slice of a day's card: the card's rounded top on its first row, its rounded bottom on its
// last, straight sides between.
void paintCardSlice(QPainter& painter, const QRectF& slice, bool first, bool last, AppAppearance a)
{
    // Sides that continue into the next slice are pushed 40 px past the slice, beyond the 16 px
    // corner radius. The clip below then cuts those rounded corners off and leaves straight edges.
    QRectF shape = slice;
    if (!first)
        shape.setTop(slice.top() - 40);
    if (!last)
        shape.setBottom(slice.bottom() + 40);
    painter.save();
    painter.setClipRect(slice);
    painter.setRenderHint(QPainter::Antialiasing);
    Shapes::paintOutlined(painter, shape, 16, Palette::color(PaletteColor::surface, a),
                          Palette::color(PaletteColor::line, a, 0.6));
    painter.restore();
}

// Gives the rectangle, in row-local coordinates, that the focus ring outlines for a part. The
// small buttons are padded so the ring clears them. A tag index outside the chips gives an empty
// rect, and paintLink then rings the whole card.
QRectF partRect(const LinkRow::Layout& layout, LinkRow::Hit hit)
{
    switch (hit.part) {
    case LinkRow::Part::title: return layout.titleBlock;
    case LinkRow::Part::note: return layout.noteBlock;
    case LinkRow::Part::tag: return hit.tag >= 0 && hit.tag < layout.chips.size() ? layout.chips[hit.tag] : QRectF();
    case LinkRow::Part::edit: return layout.edit.adjusted(-4, -4, 4, 4);
    case LinkRow::Part::favorite: return layout.favorite.adjusted(-4, -4, 4, 4);
    case LinkRow::Part::options: return layout.options.adjusted(-3, -4, 3, 4);
    case LinkRow::Part::none: return {};
    }
    return {};
}

} // namespace

LibraryListView::LibraryListView(AppModel& model, LibraryListModel& rows, QWidget* parent)
    : QAbstractItemView(parent), m_model(model), m_rows(rows), m_swipes(model, this)
{
    // The accessibility factory is installed before the view exists, so assistive tools see this
    // view through LinkListAccessible.
    LinkListAccessible::install();
    setObjectName(QStringLiteral("libraryListView"));
    setAccessibleName(QStringLiteral("Saved links"));
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(NoSelection);
    setEditTriggers(NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    viewport()->setMouseTracking(true);
    useThinScrollBar(this);
    setFocusPolicy(Qt::StrongFocus);
    setModel(&rows);

    // The links at the measured positions may differ in a new library.
    connect(&model, &AppModel::libraryChanged, this, [this] {
        m_layouts.clear();
        invalidateLayout();
    });
    // Order matters: the place is recorded before the reset, while the old rows are still
    // readable, and restored only once the model reports the refresh.
    connect(&rows, &QAbstractItemModel::modelAboutToBeReset, this, &LibraryListView::rememberPlace);
    connect(&rows, &LibraryListModel::refreshed, this, &LibraryListView::restorePlace);
    connect(&m_swipes, &SwipeableLinks::offsetChanged, viewport(), qOverload<>(&QWidget::update));
    connect(&m_gestures, &WheelGestureAdapter::ended, this,
            [this](const ScrollRecord& record) { m_filter.handle(record, sheetAttached()); });

    // Headings and empty space give no link, so a swipe can only start on a card.
    m_filter.rowAt = [this](const QPointF& point) -> std::optional<QUuid> {
        const Target target = targetAt(point);
        if (target.row < 0 || m_rows.isHeading(target.row))
            return std::nullopt;
        return m_rows.link(target.row).id;
    };
    // Looks up a link's current row, trying the cheap cases first: the hovered row, then the rows
    // on screen, then a full search. The search gives a negative row when the link has left the
    // list.
    const auto linkRow = [this](const QUuid& id) {
        const int hovered = m_hoveredRow;
        if (hovered >= 0 && m_rows.link(hovered).id == id)
            return hovered;
        for (const Slot& slot : std::as_const(m_slots)) {
            if (m_rows.link(slot.row).id == id)
                return slot.row;
        }
        return m_rows.rowOfLink(id);
    };
    // The swipe gets a copy of the link, so it does not depend on the row staying put.
    m_filter.changed = [this, linkRow](const QUuid& id, double x) {
        const int row = linkRow(id);
        if (row >= 0)
            m_swipes.drag(SavedLink(m_rows.link(row)), x);
    };
    // When the link is no longer listed, its swipe state is closed by id instead of released.
    m_filter.ended = [this, linkRow](const QUuid& id, bool cancelled) {
        const int row = linkRow(id);
        if (row >= 0)
            m_swipes.release(SavedLink(m_rows.link(row)), cancelled);
        else
            m_swipes.close(id);
    };

    // A single shot. iconFor starts it and placeChanged restarts it while it runs, so icon
    // requests wait until scrolling pauses for iconDelayMs.
    m_iconTimer.setSingleShot(true);
    m_iconTimer.setInterval(iconDelayMs);
    connect(&m_iconTimer, &QTimer::timeout, this, &LibraryListView::requestIcons);
}

// --- Geometry ----------------------------------------------------------------------------------

qreal LibraryListView::cardWidth() const
{
    // Never narrower than 200 px, even in a narrower viewport.
    return qMax<qreal>(200, viewport()->width() - 2 * sideInset);
}

const LinkRow::Layout& LibraryListView::layoutOf(int row) const
{
    // A link's layout depends only on the link and the width, so it outlives a change of the
    // scope, the refinements or the query: the rows that come back are not measured again.
    const qsizetype position = m_rows.linkPosition(row);
    auto found = m_layouts.constFind(position);
    if (found == m_layouts.cend()) {
        if (m_layouts.size() > measuredRowLimit)
            m_layouts.clear();
        found = m_layouts.insert(position, LinkRow::layout(m_rows.link(row), cardWidth()));
    }
    return found.value();
}

int LibraryListView::rowHeight(int row) const
{
    // Heights are keyed by row, so every change to the rows must clear them through
    // invalidateLayout.
    auto found = m_heights.constFind(row);
    if (found != m_heights.cend())
        return found.value();
    int height = 0;
    if (m_rows.isHeading(row)) {
        // A heading carries groupSpacing above it, except in the first group, then its line and
        // headingSpacing. A link is its card plus a 1 px divider unless it ends its group.
        // Example: a card 72 px tall in mid-group gives 73, and as row 0 with a top inset of 50 it
        // gives 123.
        height = (m_rows.groupIndex(row) > 0 ? groupSpacing : 0) + headingLineHeight() + headingSpacing;
    } else {
        height = int(layoutOf(row).height) + (m_rows.isLastInGroup(row) ? 0 : 1);
    }
    // The insets live inside the first and last rows, so the scroll range includes them.
    if (row == 0)
        height += m_topInset;
    if (row == m_rows.rowCount() - 1)
        height += bottomInset;
    if (m_heights.size() > measuredRowLimit)
        m_heights.clear();
    m_heights.insert(row, height);
    return height;
}

// Link layouts survive this, because they depend only on the link and the width.
void LibraryListView::invalidateLayout()
{
    m_heights.clear();
    m_layoutDirty = true;
}

// Const but fills the mutable caches. ensureCurrent comes first so the row count and links are up
// to date before anything is measured.
void LibraryListView::relayout() const
{
    m_rows.ensureCurrent();
    // A new width changes every layout, so both caches go and the slots must be rebuilt.
    if (m_layoutWidth != viewport()->width()) {
        m_layoutWidth = viewport()->width();
        m_heights.clear();
        m_layouts.clear();
        m_layoutDirty = true;
    }
    if (!m_layoutDirty)
        return;
    m_layoutDirty = false;
    m_slots.clear();
    const int count = m_rows.rowCount();
    const qreal bottom = viewport()->height();
    // The anchor row starts partly above the viewport. Example: offset 30, rows 100 px tall,
    // viewport 150 px: slots sit at -30 and 70, and the next would start at 170, past the bottom,
    // so the loop stops.
    qreal y = -m_anchorOffset;
    for (int row = m_anchorRow; row < count && y < bottom; ++row) {
        const int height = rowHeight(row);
        m_slots.append(Slot{row, y, qreal(height)});
        y += height;
    }
}

QList<int> LibraryListView::visibleRows() const
{
    relayout();
    QList<int> rows;
    for (const Slot& slot : std::as_const(m_slots))
        rows.append(slot.row);
    return rows;
}

// Only rows on screen have a rect; any other row gives an empty one, so visualRect is empty for
// rows scrolled away.
QRect LibraryListView::rowRect(int row) const
{
    relayout();
    for (const Slot& slot : std::as_const(m_slots)) {
        if (slot.row == row)
            return QRectF(0, slot.top, viewport()->width(), slot.height).toAlignedRect();
    }
    return {};
}

// The card alone, in viewport coordinates: it leaves out row 0's top inset and the divider pixel.
// A heading or an off-screen row gives an empty rect.
QRectF LibraryListView::linkFrame(int row) const
{
    relayout();
    for (const Slot& slot : std::as_const(m_slots)) {
        if (slot.row != row)
            continue;
        if (m_rows.isHeading(row))
            return {};
        const qreal top = slot.top + (row == 0 ? m_topInset : 0);
        return QRectF(sideInset, top, cardWidth(), layoutOf(row).height);
    }
    return {};
}

// Null for headings and rows out of range, so callers can test for a link in one step.
const LinkRow::Layout* LibraryListView::rowLayout(int row) const
{
    relayout();
    if (row < 0 || row >= m_rows.rowCount() || m_rows.isHeading(row))
        return nullptr;
    return &layoutOf(row);
}

void LibraryListView::clampPlace()
{
    const int count = m_rows.rowCount();
    if (count == 0) {
        m_anchorRow = 0;
        m_anchorOffset = 0;
        return;
    }
    m_anchorRow = std::clamp(m_anchorRow, 0, count - 1);
    // The offset stays strictly inside the anchor row, at most its height minus one.
    m_anchorOffset = std::clamp<qreal>(m_anchorOffset, 0, qMax(0, rowHeight(m_anchorRow) - 1));
    // The last place: the end of the last row at the bottom of the viewport.
    const qreal viewportHeight = viewport()->height();
    // Adds the rows' heights from the end until they fill the viewport. Example: viewport 300,
    // last three rows 120 each: the sum reaches 360 on the third from last, so the last place is
    // that row with offset 60. If all rows together are shorter, the last place is row 0, offset
    // 0.
    qreal below = 0;
    int row = count - 1;
    for (; row >= 0; --row) {
        below += rowHeight(row);
        if (below >= viewportHeight)
            break;
    }
    int lastRow = 0;
    qreal lastOffset = 0;
    if (row >= 0) {
        lastRow = row;
        lastOffset = below - viewportHeight;
    }
    if (m_anchorRow > lastRow || (m_anchorRow == lastRow && m_anchorOffset > lastOffset)) {
        m_anchorRow = lastRow;
        m_anchorOffset = lastOffset;
    }
}

void LibraryListView::syncScrollBar()
{
    const int count = m_rows.rowCount();
    QScrollBar* bar = verticalScrollBar();
    const int savedRow = m_anchorRow;
    const qreal savedOffset = m_anchorOffset;
    // The last place tells the bar's range.
    m_anchorRow = count;
    m_anchorOffset = 0;
    clampPlace();
    const auto value = [this](int row, qreal offset) {
        const int height = qMax(1, rowHeight(row));
        // Each row spans 100 units, and the offset adds its share of the row. Example: row 5,
        // offset 30 in a 120 px row: 500 + 25 = 525.
        return row * unitsPerRow + int(std::lround(offset / height * unitsPerRow));
    };
    const int maximum = count == 0 ? 0 : value(m_anchorRow, m_anchorOffset);
    m_anchorRow = savedRow;
    m_anchorOffset = savedOffset;
    clampPlace();

    // setValue makes the bar scroll, and scrollContentsBy ignores that while this flag is set.
    // Without the flag it would round the anchor back through the units.
    m_syncingScrollBar = true;
    bar->setRange(0, maximum);
    // The page is the number of slots from the last relayout, in rows.
    bar->setPageStep(qMax(1, int(m_slots.size())) * unitsPerRow);
    bar->setSingleStep(unitsPerRow / 4);
    bar->setValue(count == 0 ? 0 : value(m_anchorRow, m_anchorOffset));
    m_syncingScrollBar = false;
}

void LibraryListView::placeChanged()
{
    // Marked dirty again after the sync, so the relayout builds its slots from the final, clamped
    // anchor.
    m_layoutDirty = true;
    syncScrollBar();
    m_layoutDirty = true;
    relayout();
    viewport()->update();
    // Restarting a running timer puts icon requests off while the place keeps changing.
    if (m_iconTimer.isActive())
        m_iconTimer.start();
}

void LibraryListView::scrollToTop()
{
    m_anchorRow = 0;
    m_anchorOffset = 0;
    placeChanged();
}

void LibraryListView::scrollByPixels(qreal pixels)
{
    m_rows.ensureCurrent();
    const int count = m_rows.rowCount();
    if (count == 0 || pixels == 0)
        return;
    // Carries the offset across row boundaries in either direction. Example: row 3 at 80 of 100
    // px, +50 gives 130, which becomes row 4 at 30. A negative offset on row 3 borrows from row
    // 2's height. clampPlace then keeps the result within the list's ends.
    m_anchorOffset += pixels;
    while (m_anchorOffset >= rowHeight(m_anchorRow) && m_anchorRow < count - 1) {
        m_anchorOffset -= rowHeight(m_anchorRow);
        ++m_anchorRow;
    }
    while (m_anchorOffset < 0 && m_anchorRow > 0) {
        --m_anchorRow;
        m_anchorOffset += rowHeight(m_anchorRow);
    }
    clampPlace();
    placeChanged();
}

// The pixel deltas are ignored. The place comes from the bar's value: 525 means row 5 plus 25/100
// of its height.
void LibraryListView::scrollContentsBy(int, int)
{
    if (m_syncingScrollBar)
        return;
    const int value = verticalScrollBar()->value();
    const int count = m_rows.rowCount();
    if (count == 0)
        return;
    m_anchorRow = std::clamp(value / unitsPerRow, 0, count - 1);
    m_anchorOffset = qreal(value % unitsPerRow) / unitsPerRow * rowHeight(m_anchorRow);
    clampPlace();
    m_layoutDirty = true;
    viewport()->update();
}

void LibraryListView::updateGeometries()
{
    // Runs after resizes and model changes. The place is clamped to the new geometry, and the bar
    // is synced to match.
    QAbstractItemView::updateGeometries();
    m_layoutDirty = true;
    clampPlace();
    syncScrollBar();
}

void LibraryListView::setTopInset(int inset)
{
    // Row 0's cached height includes the inset, so the heights are cleared.
    if (inset == m_topInset)
        return;
    m_topInset = inset;
    invalidateLayout();
    clampPlace();
    placeChanged();
}

int LibraryListView::verticalOffset() const
{
    // Slots are already in viewport coordinates, so the content is never translated by a scroll
    // offset.
    return 0;
}

void LibraryListView::resizeEvent(QResizeEvent* event)
{
    QAbstractItemView::resizeEvent(event);
    // Only marks the slots stale; relayout notices the width change on its own.
    m_layoutDirty = true;
}

QRect LibraryListView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid())
        return {};
    return rowRect(index.row());
}

QModelIndex LibraryListView::indexAt(const QPoint& point) const
{
    const Target target = targetAt(point);
    return target.row >= 0 ? m_rows.index(target.row) : QModelIndex();
}

// The hint is ignored. A row already fully on screen leaves the place alone.
void LibraryListView::scrollTo(const QModelIndex& index, ScrollHint)
{
    if (!index.isValid())
        return;
    relayout();
    int row = index.row();
    const qreal viewportHeight = viewport()->height();
    for (const Slot& slot : std::as_const(m_slots)) {
        if (slot.row == row && slot.top >= 0 && slot.top + slot.height <= viewportHeight)
            return; // already on screen
    }
    // The row counts as above when it comes before the anchor, or when it is the anchor row with
    // its top cut off. It is then brought to the top.
    const bool above = row < m_anchorRow || (row == m_anchorRow && m_anchorOffset > 0);
    if (above) {
        // Its group's heading comes along when it is the group's first row.
        if (m_rows.isFirstInGroup(row))
            --row;
        m_anchorRow = row;
        m_anchorOffset = 0;
    } else {
        // The row's bottom at the bottom of the viewport.
        qreal above = 0;
        int top = row;
        for (; top >= 0; --top) {
            above += rowHeight(top);
            if (above >= viewportHeight)
                break;
        }
        m_anchorRow = qMax(0, top);
        m_anchorOffset = top < 0 ? 0 : above - viewportHeight;
    }
    clampPlace();
    placeChanged();
}

// Moves land only on links and skip headings. With no current row, both up and down start from the
// first link at or after the anchor. At either end a step keeps the current row.
QModelIndex LibraryListView::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    m_rows.ensureCurrent();
    const int count = m_rows.rowCount();
    if (count == 0)
        return {};
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    const auto linkAtOrAfter = [&](int row) {
        for (; row < count; ++row) {
            if (row >= 0 && !m_rows.isHeading(row))
                return row;
        }
        return -1;
    };
    const auto linkAtOrBefore = [&](int row) {
        for (; row >= 0; --row) {
            if (row < count && !m_rows.isHeading(row))
                return row;
        }
        return -1;
    };
    relayout();
    // A page is one row less than the slots on screen, so one row stays visible across the move.
    const int page = qMax(1, int(m_slots.size()) - 1);
    int target = -1;
    switch (action) {
    case MoveDown:
    case MoveNext:
        target = current < 0 ? linkAtOrAfter(m_anchorRow) : linkAtOrAfter(current + 1);
        if (target < 0)
            target = current;
        break;
    case MoveUp:
    case MovePrevious:
        target = current < 0 ? linkAtOrAfter(m_anchorRow) : linkAtOrBefore(current - 1);
        if (target < 0)
            target = current;
        break;
    case MoveHome:
        target = linkAtOrAfter(0);
        break;
    case MoveEnd:
        target = linkAtOrBefore(count - 1);
        break;
    case MovePageDown:
        target = linkAtOrBefore(qMin(count - 1, qMax(current, m_anchorRow) + page));
        break;
    case MovePageUp:
        target = linkAtOrAfter(qMax(0, qMax(current, 0) - page));
        break;
    case MoveLeft:
    // Left and Right move between parts of a card in keyPressEvent; here they keep the current
    // row.
    case MoveRight:
        target = current;
        break;
    }
    return target >= 0 ? m_rows.index(target) : QModelIndex();
}

void LibraryListView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // Each new current row starts with its title focused. restorePlace saves and puts back the
    // part around its own setCurrentIndex for this reason.
    m_focusedPart = LinkRow::Hit{LinkRow::Part::title};
    QAbstractItemView::currentChanged(current, previous);
    viewport()->update();
}

void LibraryListView::reset()
{
    QAbstractItemView::reset();
    invalidateLayout();
    // Hover and press name rows that may be gone after the reset.
    m_hoveredRow = -1;
    m_pressed = {};
}

void LibraryListView::rememberPlace()
{
    // Records the anchor and the first link among the anchor row and the row after it. Link ids
    // survive a refresh, while row numbers may not.
    m_placeRow = m_anchorRow;
    m_placeOffset = m_anchorOffset;
    m_placeLink.reset();
    m_placeOnHeading = false;
    m_currentLink.reset();
    const int count = m_rows.rowCount();
    for (int row = m_anchorRow; row < count && row <= m_anchorRow + 1; ++row) {
        if (!m_rows.isHeading(row)) {
            // When the anchor is a heading, the link below is remembered with offset 0, and the
            // heading is restored above it.
            m_placeLink = m_rows.link(row).id;
            if (row != m_anchorRow) {
                // The heading above it stays on top.
                m_placeOnHeading = true;
                m_placeOffset = 0;
            }
            break;
        }
    }
    // The current link is kept by id too, so keyboard focus can be found again after the refresh.
    if (currentIndex().isValid() && !m_rows.isHeading(currentIndex().row()))
        m_currentLink = m_rows.link(currentIndex().row()).id;
}

void LibraryListView::restorePlace(bool keepsPlace)
{
    invalidateLayout();
    // Without keepsPlace, or with no link remembered, the list goes back to the top.
    if (keepsPlace && m_placeLink) {
        // A change of the library (or of the day) keeps the list where it was.
        const int row = m_rows.rowOfLink(*m_placeLink);
        if (row >= 0) {
            m_anchorRow = m_placeOnHeading && row > 0 && m_rows.isHeading(row - 1) ? row - 1 : row;
            m_anchorOffset = m_placeOffset;
        } else {
            m_anchorRow = m_placeRow;
            m_anchorOffset = 0;
        }
        if (m_currentLink) {
            const int current = m_rows.rowOfLink(*m_currentLink);
            const LinkRow::Hit part = m_focusedPart;
            if (current >= 0)
                selectionModel()->setCurrentIndex(m_rows.index(current), QItemSelectionModel::NoUpdate);
            m_focusedPart = part;
        }
    } else {
        m_anchorRow = 0;
        m_anchorOffset = 0;
    }
    clampPlace();
    placeChanged();
}

// --- Hit testing -------------------------------------------------------------------------------

LibraryListView::Target LibraryListView::targetAt(const QPointF& point) const
{
    // Finds the slot under y. Headings and the space around a card give only the row. A point on a
    // swiped card's uncovered strip gives the strip button. Otherwise the point is hit-tested in
    // the card's own coordinates, less the swipe offset.
    relayout();
    Target target;
    for (const Slot& slot : std::as_const(m_slots)) {
        if (point.y() < slot.top || point.y() >= slot.top + slot.height)
            continue;
        target.row = slot.row;
        if (m_rows.isHeading(slot.row))
            return target;
        const QRectF frame = linkFrame(slot.row);
        if (!frame.contains(point))
            return target;
        const SavedLink& link = m_rows.link(slot.row);
        const double offset = m_swipes.offset(link.id);
        if (offset != 0 && !frame.translated(offset, 0).contains(point)) {
            target.strip = SwipeableLinks::buttonAt(offset, link.isArchived, frame, point);
            return target;
        }
        target.hit = LinkRow::hitTest(layoutOf(slot.row), point - frame.topLeft() - QPointF(offset, 0));
        return target;
    }
    return target;
}

// Left/Right keys walk the parts in this order: title, then the note if shown, each tag, then
// edit, favorite and options. Headings and rows out of range give an empty list.
QList<LinkRow::Hit> LibraryListView::partsOf(int row) const
{
    QList<LinkRow::Hit> parts{{LinkRow::Part::title}};
    const LinkRow::Layout* layout = rowLayout(row);
    if (!layout)
        return {};
    if (!layout->noteBlock.isEmpty())
        parts.append({LinkRow::Part::note});
    for (int i = 0; i < layout->chips.size(); ++i)
        parts.append({LinkRow::Part::tag, i});
    parts << LinkRow::Hit{LinkRow::Part::edit} << LinkRow::Hit{LinkRow::Part::favorite}
          << LinkRow::Hit{LinkRow::Part::options};
    return parts;
}

// True when a modal widget belonging to another window is active.
bool LibraryListView::sheetAttached() const
{
    const QWidget* modal = QApplication::activeModalWidget();
    return modal && modal->window() != window();
}

// --- Actions and menus -------------------------------------------------------------------------

void LibraryListView::activate(int row, LinkRow::Hit hit, const QPoint& menuPosition)
{
    if (row < 0 || m_rows.isHeading(row))
        return;
    // A copy: the model's calls replace the library the row refers to.
    const SavedLink link = m_rows.link(row);
    switch (hit.part) {
    case LinkRow::Part::title:
        m_model.open(link);
        break;
    case LinkRow::Part::note:
    case LinkRow::Part::edit:
        m_model.setSelectedID(link.id);
        break;
    case LinkRow::Part::tag:
        if (hit.tag >= 0 && hit.tag < link.tags.size())
            m_model.setSelectedTag(link.tags.at(hit.tag));
        break;
    case LinkRow::Part::favorite:
        m_model.favorite(link);
        break;
    case LinkRow::Part::options:
        popup(optionsMenu(link, this), menuPosition);
        break;
    case LinkRow::Part::none:
        break;
    }
}

// The menu deletes itself on close. Listeners of menuAboutToShow may add actions or show it
// themselves, so it pops up here only when it has actions and is not already showing.
void LibraryListView::popup(QMenu* menu, const QPoint& globalPosition)
{
    menu->setAttribute(Qt::WA_DeleteOnClose);
    Q_EMIT menuAboutToShow(menu);
    if (!menu->isVisible() && !menu->actions().isEmpty())
        menu->popup(globalPosition);
}

// Each action captures the model and a copy of the link, so it does not depend on the row. The
// view is the context, so the actions are dropped if the view goes away. "&&" shows a literal
// ampersand.
QMenu* LibraryListView::optionsMenu(const SavedLink& link, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("linkOptionsMenu"));
    AppModel* model = &m_model;
    menu->addAction(QStringLiteral("Open in browser"), this, [model, link] { model->open(link); });
    menu->addAction(QStringLiteral("Copy link"), this, [model, link] { model->copy(link); });
    menu->addAction(QStringLiteral("Share by email…"), this, [model, link] { model->share(link); });
    menu->addAction(QStringLiteral("Edit title, note && tags…"), this, [model, link] { model->setSelectedID(link.id); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Mark Important"), this,
                    [model, link] { model->labelImportance(link, LinkImportance::important); });
    menu->addAction(QStringLiteral("Mark Not needed"), this,
                    [model, link] { model->labelImportance(link, LinkImportance::notNeeded); });
    // Reset is offered only when an importance is set, and Delete only for links that are not
    // archived.
    if (link.importance)
        menu->addAction(QStringLiteral("Reset importance"), this, [model, link] { model->labelImportance(link, std::nullopt); });
    menu->addSeparator();
    if (!link.isArchived)
        menu->addAction(QStringLiteral("Delete"), this, [model, link] { model->deleteLink(link); });
    menu->addAction(link.isArchived ? QStringLiteral("Restore to library") : QStringLiteral("Archive"), this,
                    [model, link] { model->setArchived(!link.isArchived, {link.id}); });
    return menu;
}

// The right-click menu: the sharing actions plus edit and archive, with no importance actions.
QMenu* LibraryListView::contextMenu(const SavedLink& link, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("linkContextMenu"));
    AppModel* model = &m_model;
    menu->addAction(QStringLiteral("Open in browser"), this, [model, link] { model->open(link); });
    menu->addAction(QStringLiteral("Copy link"), this, [model, link] { model->copy(link); });
    menu->addAction(QStringLiteral("Share by email…"), this, [model, link] { model->share(link); });
    menu->addAction(QStringLiteral("Edit note && tags…"), this, [model, link] { model->setSelectedID(link.id); });
    if (!link.isArchived)
        menu->addAction(QStringLiteral("Delete"), this, [model, link] { model->deleteLink(link); });
    menu->addAction(link.isArchived ? QStringLiteral("Restore to library") : QStringLiteral("Archive"), this,
                    [model, link] { model->setArchived(!link.isArchived, {link.id}); });
    return menu;
}

// --- Events ------------------------------------------------------------------------------------

void LibraryListView::setHovered(int row)
{
    if (row == m_hoveredRow)
        return;
    m_hoveredRow = row;
    viewport()->update();
}

bool LibraryListView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    // Leaving the viewport clears both the hovered row and the hovered strip button.
    case QEvent::Leave:
        setHovered(-1);
        m_hoveredStrip = SwipeableLinks::Button::none;
        break;
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        const Target target = targetAt(help->pos());
        // Strip buttons, headings and empty space show no tip, and any tip already shown is
        // hidden. The event is consumed either way.
        const QString text = target.row >= 0 && target.strip == SwipeableLinks::Button::none
                                 ? LinkRow::help(m_rows.link(target.row), target.hit)
                                 : QString();
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), LibraryText::toolTip(text), viewport());
        return true;
    }
    default:
        break;
    }
    return QAbstractItemView::viewportEvent(event);
}

bool LibraryListView::event(QEvent* event)
{
    // A swipe in progress is cancelled when the window loses activation or the view is hidden,
    // since its end may never arrive.
    if (event->type() == QEvent::WindowDeactivate)
        m_filter.cancel();
    if (event->type() == Theme::appearanceChangeEvent())
        viewport()->update();
    return QAbstractItemView::event(event);
}

void LibraryListView::hideEvent(QHideEvent* event)
{
    m_filter.cancel();
    QAbstractItemView::hideEvent(event);
}

void LibraryListView::focusInEvent(QFocusEvent* event)
{
    // Focus from the keyboard lands on the first link wholly on screen; a click chooses its own.
    if (!currentIndex().isValid() && event->reason() != Qt::MouseFocusReason) {
        relayout();
        for (const Slot& slot : std::as_const(m_slots)) {
            if (slot.top >= 0 && !m_rows.isHeading(slot.row)) {
                // Picks the first link slot whose top is not above the viewport.
                selectionModel()->setCurrentIndex(m_rows.index(slot.row), QItemSelectionModel::NoUpdate);
                break;
            }
        }
    }
    QAbstractItemView::focusInEvent(event);
    viewport()->update();
}

void LibraryListView::focusOutEvent(QFocusEvent* event)
{
    QAbstractItemView::focusOutEvent(event);
    viewport()->update();
}

void LibraryListView::mouseMoveEvent(QMouseEvent* event)
{
    const Target target = targetAt(event->position());
    // Hover is tracked only for links; a heading counts as no row.
    const int row = target.row >= 0 && !m_rows.isHeading(target.row) ? target.row : -1;
    if (target.strip != m_hoveredStrip) {
        m_hoveredStrip = target.strip;
        viewport()->update();
    }
    setHovered(row);
}

void LibraryListView::mousePressEvent(QMouseEvent* event)
{
    // A press with any other button clears the press, so its release does nothing.
    m_pressed = {};
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = targetAt(event->position());
    if (m_pressed.row >= 0 && !m_rows.isHeading(m_pressed.row)) {
        selectionModel()->setCurrentIndex(m_rows.index(m_pressed.row), QItemSelectionModel::NoUpdate);
        // The focus ring moves to the pressed part only when a part was hit.
        if (m_pressed.hit.part != LinkRow::Part::none)
            m_focusedPart = m_pressed.hit;
    }
    event->accept();
}

void LibraryListView::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs the press and release on the same row, and on the same strip button or the
    // same part. The press is consumed whatever the outcome.
    const Target pressed = std::exchange(m_pressed, Target{});
    if (event->button() != Qt::LeftButton || pressed.row < 0)
        return;
    const Target released = targetAt(event->position());
    if (released.row != pressed.row)
        return;
    if (pressed.strip != SwipeableLinks::Button::none) {
        if (released.strip == pressed.strip)
            m_swipes.run(pressed.strip, SavedLink(m_rows.link(pressed.row)));
        return;
    }
    if (released.hit != pressed.hit || pressed.hit.part == LinkRow::Part::none)
        return;
    QPoint menuAt;
    // The options menu opens 4 px below the options button's bottom-left corner.
    if (pressed.hit.part == LinkRow::Part::options) {
        const QRectF frame = linkFrame(pressed.row);
        const QRectF options = layoutOf(pressed.row).options.translated(frame.topLeft());
        menuAt = viewport()->mapToGlobal(options.bottomLeft().toPoint() + QPoint(0, 4));
    }
    activate(pressed.row, pressed.hit, menuAt);
}

void LibraryListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click is two clicks; the row has no double-click action of its own.
    mousePressEvent(event);
}

void LibraryListView::contextMenuEvent(QContextMenuEvent* event)
{
    int row = -1;
    QPoint at = event->globalPos();
    if (event->reason() == QContextMenuEvent::Mouse) {
        row = targetAt(event->pos()).row;
    } else if (currentIndex().isValid()) {
        row = currentIndex().row();
        const QRectF frame = linkFrame(row);
        if (!frame.isEmpty())
            at = viewport()->mapToGlobal(frame.topLeft().toPoint() + QPoint(40, 24));
    }
    if (row < 0 || m_rows.isHeading(row))
        return;
    popup(contextMenu(SavedLink(m_rows.link(row)), this), at);
    event->accept();
}

void LibraryListView::keyPressEvent(QKeyEvent* event)
{
    m_rows.ensureCurrent();
    const QModelIndex current = currentIndex();
    const int row = current.isValid() && !m_rows.isHeading(current.row()) ? current.row() : -1;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // Left and Right step through the parts and stop at either end. Example: with title, note,
        // one tag, edit, favorite and options, Right from the note moves to the tag. A part that
        // is not in the list, such as a tag that is gone, resets to the title.
        const QList<LinkRow::Hit> parts = partsOf(row);
        if (parts.isEmpty())
            break;
        qsizetype at = parts.indexOf(m_focusedPart);
        at = at < 0 ? 0 : std::clamp<qsizetype>(at + (event->key() == Qt::Key_Right ? 1 : -1), 0, parts.size() - 1);
        m_focusedPart = parts.at(at);
        viewport()->update();
        event->accept();
        return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (row >= 0) {
            // The menu position is worked out up front in case the focused part is options. With
            // no part focused, the title is activated.
            QPoint menuAt;
            const QRectF frame = linkFrame(row);
            if (!frame.isEmpty())
                menuAt = viewport()->mapToGlobal(
                    (layoutOf(row).options.bottomLeft() + frame.topLeft()).toPoint() + QPoint(0, 4));
            const LinkRow::Hit part = m_focusedPart.part == LinkRow::Part::none ? LinkRow::Hit{LinkRow::Part::title}
                                                                                 : m_focusedPart;
            activate(row, part, menuAt);
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    // All other keys, and Left/Right on a heading, reach the base class, which calls moveCursor.
    QAbstractItemView::keyPressEvent(event);
}

void LibraryListView::wheelEvent(QWheelEvent* event)
{
    m_rows.ensureCurrent();
    qreal vertical = 0;
    // The gesture adapter turns the wheel event into records. The swipe filter takes the
    // horizontal ones, and the rest add up to a vertical scroll.
    handleRecords(m_gestures.translate(*event), &vertical);
    if (vertical != 0)
        scrollByPixels(vertical);
    event->accept();
}

void LibraryListView::handleRecords(const QList<ScrollRecord>& records, qreal* verticalPixels)
{
    const bool sheet = sheetAttached();
    for (const ScrollRecord& record : records) {
        if (m_filter.handle(record, sheet))
            continue;
        // What the swipe leaves scrolls the list; content follows the fingers.
        *verticalPixels -= record.dy;
    }
}

// --- Painting ----------------------------------------------------------------------------------

QImage LibraryListView::iconFor(const SavedLink& link)
{
    // Links with no icon key get no icon. A missing icon is drawn without one for now, and the
    // first miss starts the delay timer without restarting it.
    const std::optional<QString> key = SiteIconLoader::keyFor(link.url, link.iconURL);
    if (!key)
        return {};
    const auto found = m_icons.constFind(*key);
    if (found != m_icons.cend())
        return found.value();
    if (!m_requested.contains(*key) && !m_iconTimer.isActive())
        m_iconTimer.start();
    return {};
}

// True once no request is pending and every requested key has an image. Failed loads count, since
// they store an empty image.
bool LibraryListView::iconsSettled() const
{
    if (m_iconTimer.isActive())
        return false;
    for (const QString& key : m_requested) {
        if (!m_icons.contains(key))
            return false;
    }
    return true;
}

void LibraryListView::requestIcons()
{
    // Past iconLimit, both the images and the request marks are dropped, so the rows on screen are
    // requested again.
    if (m_icons.size() > iconLimit) {
        m_icons.clear();
        m_requested.clear();
    }
    // A loader set on the view takes precedence over the shared one.
    SiteIconLoader* loader = m_loader ? m_loader : &SiteIconLoader::shared();
    for (int row : visibleRows()) {
        if (m_rows.isHeading(row))
            continue;
        const SavedLink& link = m_rows.link(row);
        const std::optional<QString> key = SiteIconLoader::keyFor(link.url, link.iconURL);
        if (!key || m_icons.contains(*key) || m_requested.contains(*key))
            continue;
        m_requested.insert(*key);
        QPointer<QWidget> view(viewport());
        // A failed load stores an empty image, so the key is not requested again until the cache
        // is cleared. The QPointer skips the repaint if the viewport is gone.
        loader->image(link.url, link.iconURL, this, [this, view, key = *key](std::optional<QByteArray> data) {
            QImage image;
            if (data)
                image.loadFromData(*data, "PNG");
            m_icons.insert(key, image);
            if (view)
                view->update();
        });
    }
}

void LibraryListView::paintHeading(QPainter& painter, const Slot& slot) const
{
    const LibraryListModel::Group& group = m_rows.group(m_rows.groupIndex(slot.row));
    // Repeats rowHeight's pieces above the heading: row 0's top inset, then groupSpacing for every
    // group but the first.
    qreal top = slot.top + (slot.row == 0 ? m_topInset : 0) + (m_rows.groupIndex(slot.row) > 0 ? groupSpacing : 0);
    const qreal lineHeight = headingLineHeight();
    const QFontMetricsF label(headingFont());
    const QFontMetricsF count(countFont());
    const qreal x = sideInset + 3;
    const qreal width = cardWidth() - 6;
    const QString countText = QLocale().toString(qlonglong(group.count));
    const qreal chipWidth = count.horizontalAdvance(countText) + 12;
    // The label is elided to leave room for the count chip and an 8 px gap.
    const QString labelText = label.elidedText(group.label, Qt::ElideRight, qMax<qreal>(0, width - chipWidth - 8));
    const qreal labelWidth = label.horizontalAdvance(labelText);

    painter.setFont(headingFont());
    painter.setPen(Palette::color(PaletteColor::muted, this));
    painter.drawText(QRectF(x, top, labelWidth + 1, lineHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     labelText);
    // The chip is centred vertically in the heading line.
    const QRectF chip(x + labelWidth + 8, top + (lineHeight - (count.height() + 4)) / 2, chipWidth, count.height() + 4);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::color(PaletteColor::surface, this));
    painter.drawPath(Shapes::continuousRoundedRect(chip, chip.height() / 2));
    painter.setFont(countFont());
    painter.setPen(Palette::color(PaletteColor::muted, this));
    painter.drawText(chip, Qt::AlignCenter | Qt::TextSingleLine, countText);
}

void LibraryListView::paintLink(QPainter& painter, const Slot& slot)
{
    const AppAppearance appearance = Theme::appearanceOf(this);
    const int row = slot.row;
    const SavedLink& link = m_rows.link(row);
    const LinkRow::Layout& layout = layoutOf(row);
    const bool first = m_rows.isFirstInGroup(row);
    const bool last = m_rows.isLastInGroup(row);
    const QRectF frame = QRectF(sideInset, slot.top + (row == 0 ? m_topInset : 0), cardWidth(), layout.height);
    // Unless the card ends here, its slice runs 1 px further down, so the card's surface also lies
    // under the divider.
    paintCardSlice(painter, frame.adjusted(0, 0, 0, last ? 0 : 1), first, last, appearance);

    const double offset = m_swipes.offset(link.id);
    const QImage icon = iconFor(link);
    const bool hovered = row == m_hoveredRow;
    painter.save();
    // While swiped, the strip is painted under the card. The content is shifted by the offset and
    // backed with the surface colour, so the strip shows only where the content has moved away.
    if (offset != 0) {
        // The row's content moved over its action strip, both clipped to the row.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipPath(Shapes::continuousRoundedRect(frame, 10), Qt::IntersectClip);
        SwipeableLinks::paintStrip(painter, frame, offset, link.isArchived,
                                   row == m_hoveredRow ? m_hoveredStrip : SwipeableLinks::Button::none, appearance);
        painter.translate(offset, 0);
        painter.fillRect(frame, Palette::color(PaletteColor::surface, appearance));
    }
    painter.translate(frame.topLeft());
    LinkRow::paint(painter, layout, link, hovered, icon, appearance);
    // The ring is drawn in the swiped coordinates so it moves with the content. An empty part rect
    // rings the whole card.
    if (hasFocus() && currentIndex().row() == row) {
        const QRectF part = partRect(layout, m_focusedPart);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Palette::color(PaletteColor::sage, appearance, 0.7), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(Shapes::continuousRoundedRect(part.isEmpty() ? QRectF(1, 1, frame.width() - 2, frame.height() - 2)
                                                                      : part.adjusted(-2, -2, 2, 2),
                                                       8));
    }
    painter.restore();

    // The divider is drawn after restore, so it stays put while the card swipes. It runs from 64
    // px in to 16 px short of the card's right edge.
    if (!last) {
        painter.fillRect(QRectF(frame.left() + 64, frame.bottom(), frame.width() - 80, 1),
                         Palette::color(PaletteColor::line, appearance, 0.45));
    }
}

void LibraryListView::paintEvent(QPaintEvent*)
{
    // Only the slots are painted, so rows off screen cost nothing.
    relayout();
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const Slot& slot : std::as_const(m_slots)) {
        if (m_rows.isHeading(slot.row))
            paintHeading(painter, slot);
        else
            paintLink(painter, slot);
    }
}

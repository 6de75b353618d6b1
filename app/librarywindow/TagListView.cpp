/*
 * A painted list view that lays out and paints only the rows on screen; it works out each card's
 * rect from the row index, a fixed pitch and the scroll bar's value, and the delegate splits each
 * card into tag, rename and remove parts. The keyboard's place is the current row plus a focused
 * part. Arrows and Tab move between parts, and Enter, Space, or a press and release on the same
 * part, activate it by emitting tagChosen, renameRequested or removeRequested. A single rename
 * editor is created on first use and placed over the row being renamed after every geometry or
 * scroll change. Across a model reset the current tag is remembered by name and restored.
 */
#include "TagListView.h"

#include "LibraryControls.h"
#include "TagListAccessible.h"
#include "TagListModel.h"

#include "theme/Theme.h"
#include "theme/ThinScrollBar.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

namespace {

// Pixels per single scroll bar step.
constexpr int scrollStep = 20;

} // namespace

TagListView::TagListView(TagListModel& tags, QWidget* parent)
    : QAbstractItemView(parent), m_tags(tags), m_delegate(new TagRowDelegate(this))
{
    // Installed before anything can ask for the list's accessible interface.
    TagListAccessible::install();
    setObjectName(QStringLiteral("tagList"));
    setAccessibleName(QStringLiteral("Tags"));
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(NoSelection);
    setEditTriggers(NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    useThinScrollBar(this);
    // Like the buttons the rows hold: reached with Tab, not taken by a click.
    setFocusPolicy(Qt::TabFocus);
    setItemDelegate(m_delegate);
    setModel(&tags);
    // After the selection model's own reset, which forgets the current row.
    connect(&tags, &QAbstractItemModel::modelAboutToBeReset, this, &TagListView::rememberCurrent);
    // rememberCurrent has to read the row and its name while the old rows are still in the model.
    connect(&tags, &QAbstractItemModel::modelReset, this, &TagListView::restoreCurrent);
}

// --- Geometry ----------------------------------------------------------------------------------

int TagListView::pitch() const
{
    return TagRowDelegate::rowHeight() + rowSpacing;
}

QRect TagListView::rowRect(int row) const
{
    if (row < 0 || row >= m_tags.rowCount())
        return {};
    // The card's top sits at row times pitch, minus the scroll value; with a pitch of 56 and a
    // scroll value of 100, row 3 starts at 68. The width never goes below 0.
    return QRect(sideInset, row * pitch() - verticalOffset(), qMax(0, viewport()->width() - 2 * sideInset),
                 TagRowDelegate::rowHeight());
}

QRect TagListView::partRect(int row, Part part) const
{
    const QRect card = rowRect(row);
    if (card.isNull() || part == Part::none)
        return {};
    return TagRowDelegate::partRect(TagRowDelegate::layout(QRectF(card)), part).toAlignedRect();
}

QList<int> TagListView::visibleRows() const
{
    QList<int> rows;
    const int count = m_tags.rowCount();
    const int height = viewport()->height();
    // Starts at the first row that can reach the viewport and stops at the first card that begins
    // below it. With a pitch of 56, a row height of 48 and an offset of 50, row 0 runs from -50 to
    // -3 and is skipped by the check below.
    for (int row = qMax(0, verticalOffset() / pitch()); row < count; ++row) {
        const QRect card = rowRect(row);
        if (card.top() >= height)
            break;
        if (card.bottom() >= 0)
            rows.append(row);
    }
    return rows;
}

TagListView::Part TagListView::partAt(const QPoint& point, int* row) const
{
    *row = -1;
    if (m_tags.rowCount() == 0)
        return Part::none;
    // Integer division picks the row; a point in the gap between cards maps to a row whose card
    // does not contain it, so the result is none with row -1.
    const int at = (point.y() + verticalOffset()) / pitch();
    const QRect card = rowRect(at);
    if (card.isNull() || !card.contains(point))
        return Part::none;
    *row = at;
    // The row being renamed is reported, so indexAt and childAt still find it, but it has no part.
    if (at == m_editorRow)
        return Part::none;
    const TagRowDelegate::Layout layout = TagRowDelegate::layout(QRectF(card));
    for (Part part : {Part::tag, Part::rename, Part::remove}) {
        if (TagRowDelegate::partRect(layout, part).contains(point))
            return part;
    }
    return Part::none;
}

TagRowDelegate::RowState TagListView::rowState(int row) const
{
    TagRowDelegate::RowState state;
    state.editing = row == m_editorRow;
    // The focused part is shown only while the view has focus.
    if (hasFocus() && currentIndex().row() == row)
        state.focused = m_focusedPart;
    if (row == m_pressedRow)
        state.pressed = m_pressedPart;
    return state;
}

QRect TagListView::visualRect(const QModelIndex& index) const
{
    return index.isValid() ? rowRect(index.row()) : QRect();
}

QModelIndex TagListView::indexAt(const QPoint& point) const
{
    int row = -1;
    partAt(point, &row);
    return row >= 0 ? m_tags.index(row) : QModelIndex();
}

int TagListView::verticalOffset() const
{
    return verticalScrollBar()->value();
}

void TagListView::updateGeometries()
{
    const int count = m_tags.rowCount();
    // Content height is rows times pitch, less the spacing after the last card, plus the bottom
    // inset. For example, 10 rows at pitch 56 with spacing 8 and inset 12 come to 564, which gives
    // a range of 0 to 164 in a 400-pixel viewport.
    const int content = count == 0 ? 0 : count * pitch() - rowSpacing + bottomInset;
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, qMax(0, content - viewport()->height()));
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(scrollStep);
    QAbstractItemView::updateGeometries();
    placeEditor();
}

void TagListView::scrollContentsBy(int, int)
{
    // The deltas are ignored: every position is worked out from the scroll bar's value, so the
    // whole viewport is repainted.
    placeEditor();
    viewport()->update();
}

void TagListView::scrollTo(const QModelIndex& index, ScrollHint)
{
    if (!index.isValid())
        return;
    const QRect card = rowRect(index.row());
    QScrollBar* bar = verticalScrollBar();
    // Scrolls by the least amount needed. In a 400-pixel viewport a card whose bottom is at 430
    // moves the value by 31, leaving its bottom on pixel 399.
    if (card.top() < 0)
        bar->setValue(bar->value() + card.top());
    else if (card.bottom() >= viewport()->height())
        bar->setValue(bar->value() + card.bottom() + 1 - viewport()->height());
}

void TagListView::rememberCurrent()
{
    // The name finds the tag again after the reset; the row is the fallback position if the tag is
    // gone.
    m_currentRow = currentIndex().isValid() ? currentIndex().row() : -1;
    m_currentName = m_currentRow >= 0 ? m_tags.tag(m_currentRow).name : QString();
}

void TagListView::reset()
{
    QAbstractItemView::reset();
    // A pressed row from before the reset may now hold another tag, so the press is dropped.
    m_pressedRow = -1;
    m_pressedPart = Part::none;
    updateGeometries();
    viewport()->update();
}

void TagListView::restoreCurrent()
{
    // The keyboard stays on its tag, or, when the tag is gone, on the row that took its place.
    if (m_currentRow >= 0 && m_tags.rowCount() > 0) {
        int row = m_tags.rowOf(m_currentName);
        if (row < 0)
            row = std::min(m_currentRow, m_tags.rowCount() - 1);
        selectionModel()->setCurrentIndex(m_tags.index(row), QItemSelectionModel::NoUpdate);
    }
    m_currentRow = -1;
}

// --- The rename editor -------------------------------------------------------------------------

TagRenameEditor* TagListView::editor()
{
    if (!m_editor) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        // There is one editor for whichever row is renamed, so the delegate gets no index; the
        // cast assumes the delegate's editor is a TagRenameEditor.
        m_editor = static_cast<TagRenameEditor*>(m_delegate->createEditor(viewport(), option, QModelIndex()));
        m_editor->hide();
    }
    return m_editor;
}

void TagListView::setEditorRow(int row)
{
    // A row out of range, -1 included, means no row is being renamed, and placeEditor then hides
    // the editor.
    m_editorRow = row >= 0 && row < m_tags.rowCount() ? row : -1;
    if (m_editorRow >= 0)
        editor();
    placeEditor();
    viewport()->update();
}

void TagListView::placeEditor()
{
    if (!m_editor)
        return;
    // The editor is also hidden when the model has shrunk below its row.
    if (m_editorRow < 0 || m_editorRow >= m_tags.rowCount()) {
        m_editor->hide();
        return;
    }
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = rowRect(m_editorRow);
    m_delegate->updateEditorGeometry(m_editor, option, m_tags.index(m_editorRow));
    m_editor->show();
}

// --- Keyboard ----------------------------------------------------------------------------------

QList<TagListView::Part> TagListView::partsOf(int row) const
{
    // The row being renamed has no parts, so the arrows and Tab pass over it.
    if (row < 0 || row >= m_tags.rowCount() || row == m_editorRow)
        return {};
    return {Part::tag, Part::rename, Part::remove};
}

void TagListView::setCurrent(int row, Part part)
{
    // The part is set before the current index, so the repaint in currentChanged and the
    // announcement both see the new part.
    m_focusedPart = part;
    if (row >= 0 && row < m_tags.rowCount())
        selectionModel()->setCurrentIndex(m_tags.index(row), QItemSelectionModel::NoUpdate);
    viewport()->update();
    announceFocus();
}

void TagListView::activate(int row, Part part)
{
    if (row < 0 || row >= m_tags.rowCount() || row == m_editorRow)
        return;
    switch (part) {
    case Part::tag: Q_EMIT tagChosen(row); break;
    case Part::rename: Q_EMIT renameRequested(row); break;
    case Part::remove: Q_EMIT removeRequested(row); break;
    case Part::none: break;
    }
}

void TagListView::announceFocus()
{
    if (hasFocus())
        TagListAccessible::announceFocus(this);
}

void TagListView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QAbstractItemView::currentChanged(current, previous);
    // The row the keyboard is on comes into view; the mouse user's place is left alone.
    if (current.isValid() && hasFocus())
        scrollTo(current);
    viewport()->update();
}

QModelIndex TagListView::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    const int count = m_tags.rowCount();
    if (count == 0)
        return {};
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    // A page is the number of whole pitches in the viewport, less one, and at least 1; a 400-pixel
    // viewport at pitch 56 gives 6.
    const int page = qMax(1, viewport()->height() / pitch() - 1);
    int target = current;
    switch (action) {
    case MoveDown:
    case MoveNext: target = current < 0 ? 0 : current + 1; break;
    case MoveUp:
    case MovePrevious: target = current < 0 ? 0 : current - 1; break;
    case MovePageDown: target = current < 0 ? 0 : current + page; break;
    case MovePageUp: target = current < 0 ? 0 : current - page; break;
    case MoveHome: target = 0; break;
    case MoveEnd: target = count - 1; break;
    default: break;
    }
    // A row move keeps the focused part, or starts on the tag part when none has been chosen.
    if (m_focusedPart == Part::none)
        m_focusedPart = Part::tag;
    // For example, PageUp from row 2 with a page of 6 gives -4, which is clamped to row 0.
    return m_tags.index(std::clamp(target, 0, count - 1));
}

void TagListView::keyPressEvent(QKeyEvent* event)
{
    const int row = currentIndex().isValid() ? currentIndex().row() : -1;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const QList<Part> parts = partsOf(row);
        if (!parts.isEmpty()) {
            qsizetype at = parts.indexOf(m_focusedPart);
            // With the focus on rename, Right moves to remove, and a second Right stays there
            // because there is no wrapping; a part not in the list, such as none, starts at the
            // tag.
            at = at < 0 ? 0 : std::clamp<qsizetype>(at + (event->key() == Qt::Key_Right ? 1 : -1), 0, parts.size() - 1);
            setCurrent(row, parts.at(at));
        }
        // Consumed even on a row without parts, so Left and Right never reach the base class.
        event->accept();
        return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // On the row being renamed these keys move the focus into the editor rather than
        // activating a part.
        if (row >= 0 && row == m_editorRow && m_editor)
            m_editor->setFocus(Qt::TabFocusReason);
        else if (row >= 0)
            activate(row, m_focusedPart == Part::none ? Part::tag : m_focusedPart);
        event->accept();
        return;
    default:
        break;
    }
    // Other keys go to the base class, which moves through moveCursor; its change of current row
    // is announced here.
    const QModelIndex before = currentIndex();
    QAbstractItemView::keyPressEvent(event);
    if (currentIndex() != before)
        announceFocus();
}

bool TagListView::focusNextPrevChild(bool next)
{
    // Tab walks the controls of the rows; past the last (or before the first) it leaves the list.
    if (hasFocus() && currentIndex().isValid()) {
        int row = currentIndex().row();
        QList<Part> parts = partsOf(row);
        qsizetype at = parts.indexOf(m_focusedPart);
        // First the next or previous part within the same row.
        if (at >= 0 && (next ? at + 1 < parts.size() : at > 0)) {
            setCurrent(row, parts.at(at + (next ? 1 : -1)));
            return true;
        }
        // Then the nearest row in that direction that has parts; if there is none, the base class
        // moves the focus out of the list.
        for (row += next ? 1 : -1; row >= 0 && row < m_tags.rowCount(); row += next ? 1 : -1) {
            parts = partsOf(row);
            if (!parts.isEmpty()) {
                setCurrent(row, next ? parts.first() : parts.last());
                return true;
            }
        }
    }
    return QAbstractItemView::focusNextPrevChild(next);
}

void TagListView::focusInEvent(QFocusEvent* event)
{
    // Tab lands on the first control of the first row wholly on screen, Shift-Tab on the last
    // control of the last one.
    const QList<int> rows = visibleRows();
    const bool backwards = event->reason() == Qt::BacktabFocusReason;
    // The row is chosen again on Tab and Shift-Tab, and on any other focus reason only when there
    // is no current row yet.
    if (!rows.isEmpty() && (event->reason() == Qt::TabFocusReason || backwards || !currentIndex().isValid())) {
        int chosen = -1;
        for (int row : rows) {
            const QRect card = rowRect(row);
            // Forwards keeps the first row wholly on screen that has parts; backwards goes on
            // through the loop and keeps the last one.
            if (card.top() >= 0 && card.bottom() < viewport()->height() && !partsOf(row).isEmpty()) {
                chosen = row;
                if (!backwards)
                    break;
            }
        }
        // If no such row is wholly on screen, the first row on screen is used.
        if (chosen < 0)
            chosen = rows.first();
        // The tag is a row's first part and remove its last.
        m_focusedPart = backwards ? Part::remove : Part::tag;
        selectionModel()->setCurrentIndex(m_tags.index(chosen), QItemSelectionModel::NoUpdate);
    }
    QAbstractItemView::focusInEvent(event);
    viewport()->update();
    announceFocus();
}

void TagListView::focusOutEvent(QFocusEvent* event)
{
    QAbstractItemView::focusOutEvent(event);
    viewport()->update();
}

// --- Mouse and painting ------------------------------------------------------------------------

void TagListView::mousePressEvent(QMouseEvent* event)
{
    // Every press clears the old press; only a left press on a part records a new one.
    m_pressedRow = -1;
    m_pressedPart = Part::none;
    if (event->button() == Qt::LeftButton) {
        int row = -1;
        const Part part = partAt(event->position().toPoint(), &row);
        if (part != Part::none) {
            m_pressedRow = row;
            m_pressedPart = part;
            viewport()->update();
        }
    }
    event->accept();
}

void TagListView::mouseMoveEvent(QMouseEvent* event)
{
    // Moves are consumed, so the base class's handling of them does not run.
    event->accept();
}

void TagListView::mouseReleaseEvent(QMouseEvent* event)
{
    // The press is cleared before any early return, so it never outlives this release.
    const int pressedRow = std::exchange(m_pressedRow, -1);
    const Part pressedPart = std::exchange(m_pressedPart, Part::none);
    if (pressedPart == Part::none)
        return;
    viewport()->update();
    if (event->button() != Qt::LeftButton)
        return;
    int row = -1;
    // Activates only when the release is on the same part of the same row; dragging off the part
    // cancels the press.
    if (partAt(event->position().toPoint(), &row) == pressedPart && row == pressedRow)
        activate(row, pressedPart);
}

void TagListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click is two clicks; a row has no double-click action of its own.
    mousePressEvent(event);
}

bool TagListView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        int row = -1;
        const Part part = partAt(help->pos(), &row);
        // Tooltips only for the rename and remove buttons; passing the part's rect keeps the tip
        // up only while the cursor stays inside it.
        if (part == Part::rename || part == Part::remove) {
            QToolTip::showText(help->globalPos(), LibraryText::toolTip(TagRowDelegate::help(m_tags.tag(row), part)),
                               viewport(), partRect(row, part));
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QAbstractItemView::viewportEvent(event);
}

bool TagListView::event(QEvent* event)
{
    // Repaints when the app's appearance changes, then lets the base class handle the event as
    // usual.
    if (event->type() == Theme::appearanceChangeEvent())
        viewport()->update();
    return QAbstractItemView::event(event);
}

void TagListView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // Paints only the rows on screen, each at the card rect the layout functions above work out.
    for (int row : visibleRows()) {
        option.rect = rowRect(row);
        m_delegate->paint(&painter, option, m_tags.index(row));
    }
}

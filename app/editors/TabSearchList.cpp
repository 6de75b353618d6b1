/*
 * Supplies the rows of the tab search: a list model that exposes the search model's current
 * results, and a delegate that paints each row and turns clicks into actions. The model keeps no
 * copy of the results; it reads them from the search model on every call and resets itself
 * whenever they change. The delegate derives the switch and save rectangles from the row rectangle
 * alone, so painting, hit testing and tooltips agree on where each button lies. A click acts only
 * when press and release land on the same row and part, and painting reads the search model's
 * highlight and saving state each time.
 */
#include "TabSearchList.h"

#include "RowPainting.h"
#include "browser/TabSearchModel.h"
#include "icons/IconSet.h"
#include "theme/DomainIcon.h"
#include "theme/DomainIconCache.h"
#include "theme/Palette.h"
#include "theme/Shapes.h"
#include "theme/Theme.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr qreal contentPadding = 12; // left and right inside the switch button
constexpr qreal tileFrame = 28;
// The tile is drawn at this fraction of DomainIcon::side, centred in the tileFrame square.
constexpr qreal tileScale = 0.67;
constexpr qreal textSpacing = 12;
constexpr qreal lineSpacing = 4;
constexpr int saveIconSide = 17;

const QString saveHelp = QStringLiteral("Save this tab");

} // namespace

TabSearchListModel::TabSearchListModel(TabSearchModel& search, QObject* parent)
    : QAbstractListModel(parent), m_search(search)
{
    // The results change as a whole, so a reset is used instead of row inserts and removes; views
    // drop every index they held.
    connect(&m_search, &TabSearchModel::resultsChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int TabSearchListModel::rowCount(const QModelIndex& parent) const
{
    // Flat list: only the invisible root has children.
    return parent.isValid() ? 0 : int(m_search.results().size());
}

const OpenBrowserTab& TabSearchListModel::tab(int row) const
{
    // Callers must pass a row below rowCount(); the returned reference points into the search
    // model's results and is only good until they next change.
    return m_search.results().at(row);
}

QVariant TabSearchListModel::data(const QModelIndex& index, int role) const
{
    // The row check guards against an index that outlived a change of results.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const OpenBrowserTab& t = tab(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return t.title;
    case Qt::AccessibleDescriptionRole:
        // Matches the painted second line, so screen readers hear the same site and browser.
        return t.domain() + QStringLiteral(" · ") + t.browserName;
    default:
        return {};
    }
}

TabSearchRowDelegate::TabSearchRowDelegate(TabSearchModel& search, DomainIconCache& icons,
                                           QObject* parent)
    : QStyledItemDelegate(parent), m_search(search), m_icons(icons),
      m_titleFont(Theme::font(13, QFont::Medium)), m_detailFont(Theme::font(11)),
      m_hintFont(Theme::monospacedFont(11))
{
}

QRectF TabSearchRowDelegate::switchRect(const QRect& rowRect)
{
    // The switch button starts at the top of the row and is 52 px tall, leaving 3 px of the 55 px
    // row as the gap. For a 600 px row at x 0 it spans x 10 to 554: 600 − 2 × 10 − 36 = 544 wide.
    return QRectF(rowRect.left() + sideInset, rowRect.top(),
                  rowRect.width() - 2 * sideInset - saveWidth, buttonHeight);
}

QRectF TabSearchRowDelegate::saveRect(const QRect& rowRect)
{
    const QRectF main = switchRect(rowRect);
    // Starts where the switch button ends and is centred on it: in the 600 px example, x 554 to
    // 590 and y 4 to 48 of the row.
    return QRectF(main.right(), main.center().y() - saveHeight / 2.0, saveWidth, saveHeight);
}

TabSearchRowDelegate::Part TabSearchRowDelegate::partAt(const QRect& rowRect, const QPoint& pos)
{
    // The switch button is tested first, so a point on the edge both rectangles share counts as
    // the switch button.
    if (switchRect(rowRect).contains(pos))
        return Part::switchButton;
    if (saveRect(rowRect).contains(pos))
        return Part::saveButton;
    return Part::none;
}

std::optional<QString> TabSearchRowDelegate::jumpHint(int row)
{
    // Row 0 gives "⌘1" and row 8 gives "⌘9"; the view's Ctrl+1 to Ctrl+9 shortcuts use the same
    // jumpRows.
    if (row < 0 || row >= jumpRows)
        return std::nullopt;
    return QStringLiteral("⌘") + QString::number(row + 1);
}

QSize TabSearchRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // Every row is the same height; the width simply follows the view.
    return QSize(option.rect.width(), rowHeight);
}

void TabSearchRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    const auto* rows = qobject_cast<const TabSearchListModel*>(index.model());
    // The model can be reset between layout and painting, so a stale row draws nothing.
    if (!rows || index.row() >= rows->rowCount())
        return;
    const OpenBrowserTab& tab = rows->tab(index.row());
    const AppAppearance appearance = Theme::appearanceOf(option.widget);
    // The highlight is the search model's selectedIndex rather than the view's selection, so arrow
    // keys handled in the search field move it.
    const bool highlighted = index.row() == m_search.selectedIndex();

    // The pen, brush and font changes below are undone by the restore at the end, so later rows
    // and the view start clean.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    // The switch button's fill, with the keyboard highlight.
    const QRectF main = switchRect(option.rect);
    painter->setPen(Qt::NoPen);
    painter->setBrush(highlighted ? Palette::color(PaletteColor::sage, appearance, 0.12)
                                  : Palette::color(PaletteColor::surface, appearance));
    painter->drawPath(Shapes::continuousRoundedRect(main, 11));
    if (highlighted) {
        painter->setPen(QPen(Palette::color(PaletteColor::sage, appearance, 0.3), 1));
        painter->setBrush(Qt::NoBrush);
        // The outline is inset by 1 px and its radius reduced by half a pixel so the 1 px stroke
        // lies inside the fill and follows its curve.
        painter->drawPath(Shapes::continuousRoundedRect(Shapes::insetForStroke(main, 1), 10.5));
    }

    // The site tile, scaled to two thirds about the centre of its 28 × 28 frame.
    const QString domain = tab.domain();
    const QRectF frame(main.left() + contentPadding, main.center().y() - tileFrame / 2, tileFrame,
                       tileFrame);
    QRectF tile(0, 0, DomainIcon::side * tileScale, DomainIcon::side * tileScale);
    tile.moveCenter(frame.center());
    DomainIcon::paint(*painter, tile, domain, m_icons.image(tab.url, std::nullopt), appearance);

    // The jump hint at the right end of the first nine rows.
    qreal textRight = main.right() - contentPadding;
    if (const std::optional<QString> hint = jumpHint(index.row())) {
        const QFontMetricsF hintMetrics(m_hintFont);
        const qreal hintWidth = hintMetrics.horizontalAdvance(*hint);
        painter->setFont(m_hintFont);
        painter->setPen(Palette::color(PaletteColor::muted, appearance));
        painter->drawText(QRectF(textRight - hintWidth, main.top(), hintWidth, main.height()),
                          Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, *hint);
        textRight -= hintWidth + textSpacing;
    }

    // Title over "site · browser", one line each.
    const qreal textLeft = frame.right() + textSpacing;
    // Title and detail share the space between the tile frame and the hint.
    RowPainting::paintTwoLines(
        *painter, QRectF(textLeft, main.top(), textRight - textLeft, main.height()), tab.title,
        m_titleFont, domain + QStringLiteral(" · ") + tab.browserName, m_detailFont, lineSpacing,
        appearance);

    // The save button: faded while a save runs.
    const QRectF save = saveRect(option.rect);
    const QRectF icon(save.center().x() - saveIconSide / 2.0,
                      save.center().y() - saveIconSide / 2.0, saveIconSide, saveIconSide);
    // Drawn at 35 % opacity while a save runs; editorEvent also ignores save clicks then.
    IconSet::paint(*painter, icon, QStringLiteral("bookmark.badge.plus"),
                   Palette::color(PaletteColor::ink, appearance, m_search.saving() ? 0.35 : 1.0));
    painter->restore();
}

bool TabSearchRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                       const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const auto* rows = qobject_cast<const TabSearchListModel*>(model);
    if (!rows || !index.isValid())
        return false;
    // A double click counts as a press, so its second click still pairs with its release.
    // Returning true keeps the view from handling the press itself, so clicks never change the
    // view's own selection.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        m_pressedRow = index.row();
        // Remembered for the release, which must find the same row and part.
        m_pressedPart = partAt(option.rect, mouse->position().toPoint());
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const Part part = partAt(option.rect, mouse->position().toPoint());
        // Pressing on one button and releasing elsewhere, or on another row, cancels the click.
        const bool same = m_pressedRow == index.row() && m_pressedPart == part;
        // Cleared before acting, so a later release without a press cannot match.
        m_pressedRow = -1;
        m_pressedPart = Part::none;
        // Still consumed when nothing happens; the row is checked again because the results may
        // have changed since the press.
        if (!same || mouse->button() != Qt::LeftButton || index.row() >= rows->rowCount())
            return true;
        // Copied: the call may change the results the reference points into.
        const OpenBrowserTab tab = rows->tab(index.row());
        // Switching does not check the saving state; saving is skipped while another save runs.
        if (part == Part::switchButton)
            m_search.activate(tab);
        else if (part == Part::saveButton && !m_search.saving())
            m_search.saveTab(tab);
        return true;
    }
    return false;
}

bool TabSearchRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                     const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // Only the save button has a tooltip.
    if (event->type() == QEvent::ToolTip && index.isValid() &&
        partAt(option.rect, event->pos()) == Part::saveButton) {
        QToolTip::showText(event->globalPos(), saveHelp, view);
        return true;
    }
    // Anywhere else the tooltip is hidden; the event counts as handled on a row and goes on to the
    // view outside the rows.
    QToolTip::hideText();
    return index.isValid();
}

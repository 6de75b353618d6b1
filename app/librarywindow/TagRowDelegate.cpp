/*
 * Lays out and paints one row of the tags list, and supplies the inline rename editor that the
 * list places over a row. The static layout() and rowHeight() are the single source of geometry,
 * so painting, hit testing and editor placement all agree on where the tag, pencil and trash
 * controls sit. paintRow() draws from a RowState the view computes, and paint() fetches that state
 * and the tag from the TagListView named in the style option. TagRenameEditor is a field with Save
 * and Cancel links, and the view keeps one of it for all rows.
 */
#include "TagRowDelegate.h"

#include "LibraryControls.h"
#include "TagListModel.h"
#include "TagListView.h"

#include "icons/IconSet.h"
#include "theme/Palette.h"
#include "theme/PlainButton.h"
#include "theme/Shapes.h"
#include "theme/Theme.h"
#include "theme/TuckleSurface.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>

namespace {

// paddingX/paddingY separate the card edge from its content, spacing separates the tag from the
// symbols and the two symbols from each other, and countGap separates the name from its link
// count.
constexpr qreal paddingX = 14;
constexpr qreal paddingY = 12;
constexpr qreal spacing = 12;
constexpr qreal countGap = 8;

QFont nameFont() { return Theme::font(13, QFont::Medium); }
QFont countFont() { return Theme::font(11); }
int symbolPixels() { return IconSet::pixelSizeForFont(13); }
// Four pixels wider than the icon, so the round focus outline drawn on this box clears the glyph.
int symbolSide() { return symbolPixels() + 4; }
// Rounded up so a fractional font height never yields a tag box shorter than the text.
qreal tagHeight() { return qCeil(QFontMetricsF(nameFont()).height()); }

// The keyboard focus on a control: a thin sage outline.
void paintFocus(QPainter& painter, const QRectF& box, qreal radius, AppAppearance appearance)
{
    painter.setPen(QPen(Palette::color(PaletteColor::sage, appearance, 0.7), 1.5));
    painter.setBrush(Qt::NoBrush);
    // Insetting by the pen width keeps the whole 1.5 pixel stroke inside the box instead of half
    // of it outside.
    painter.drawPath(Shapes::continuousRoundedRect(Shapes::insetForStroke(box, 1.5), radius));
}

void paintSymbol(QPainter& painter, const QRectF& box, const QString& name, bool pressed, bool focused,
                 AppAppearance appearance)
{
    const qreal pixels = symbolPixels();
    // The icon is centred in the control box; the box's extra pixels are left around it.
    const QRectF icon(box.center().x() - pixels / 2, box.center().y() - pixels / 2, pixels, pixels);
    IconSet::paint(painter, icon, name, Palette::color(PaletteColor::muted, appearance, pressed ? 0.6 : 1.0));
    // Half the smaller side makes the outline a circle on the square symbol boxes.
    if (focused)
        paintFocus(painter, box, qMin(box.width(), box.height()) / 2, appearance);
}

} // namespace

int TagRowDelegate::rowHeight()
{
    // Computed on the first call and kept in a static, so later calls return the same height. For
    // example, a 17 pixel name height and 16 pixel symbols give max(17, 20) + 24 = 44.
    static const int height = int(qMax<qreal>(tagHeight(), symbolSide()) + 2 * paddingY);
    return height;
}

TagRowDelegate::Layout TagRowDelegate::layout(const QRectF& card)
{
    Layout l;
    l.card = card;
    // Worked example: a card at x 0, 400 wide, with side 20 gives content 14..386, remove
    // 366..386, rename 334..354, and a tag width of 334 − 12 − 14 = 308.
    l.content = card.adjusted(paddingX, paddingY, -paddingX, -paddingY);
    const qreal side = symbolSide();
    const qreal middle = l.content.center().y();
    l.remove = QRectF(l.content.right() - side, middle - side / 2, side, side);
    l.rename = QRectF(l.remove.left() - spacing - side, middle - side / 2, side, side);
    const qreal height = tagHeight();
    // Clamped at 0 so a very narrow card gives an empty tag box instead of a negative width.
    l.tag = QRectF(l.content.left(), middle - height / 2, qMax<qreal>(0, l.rename.left() - spacing - l.content.left()),
                   height);
    return l;
}

QRectF TagRowDelegate::partRect(const Layout& layout, Part part)
{
    switch (part) {
    case Part::tag: return layout.tag;
    case Part::rename: return layout.rename;
    case Part::remove: return layout.remove;
    case Part::none: return {};
    }
    // Reached only by a value outside the enum; it yields an empty rect like Part::none.
    return {};
}

QString TagRowDelegate::help(const TagSummary& tag, Part part)
{
    switch (part) {
    case Part::tag: return QStringLiteral("#") + tag.name;
    case Part::rename: return QStringLiteral("Rename ") + tag.name;
    case Part::remove: return QStringLiteral("Remove ") + tag.name;
    case Part::none: return {};
    }
    return {};
}

void TagRowDelegate::paintRow(QPainter& painter, const Layout& layout, const TagSummary& tag, const RowState& state,
                              AppAppearance appearance)
{
    painter.save();
    // The card is painted even while renaming; only its contents give way to the editor.
    TuckleSurface::paint(painter, layout.card, radius, false, appearance);
    if (state.editing) {
        painter.restore();
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // "#" and the name in sage, then the link count; the name gives way first.
    const qreal opacity = state.pressed == Part::tag ? 0.7 : 1.0;
    const QRectF box = layout.tag;
    // The count is measured first so the name gets only the width that remains. For example, a 308
    // wide box and a 60 wide count leave the name 240.
    const QString count = LibraryText::linkCount(tag.count);
    const QFontMetricsF countMetrics(countFont());
    const QFontMetricsF nameMetrics(nameFont());
    const qreal countWidth = countMetrics.horizontalAdvance(count);
    const qreal room = qMax<qreal>(0, box.width() - countWidth - countGap);
    // The name is elided from the right to fit that room, so a long name shortens while the count
    // stays whole.
    const QString name = nameMetrics.elidedText(QStringLiteral("#") + tag.name, Qt::ElideRight, room);
    const qreal nameWidth = nameMetrics.horizontalAdvance(name);
    painter.setFont(nameFont());
    painter.setPen(Palette::color(PaletteColor::sage, appearance, opacity));
    // One extra pixel keeps rounding in the measured width from clipping the last glyph.
    painter.drawText(QRectF(box.left(), box.top(), nameWidth + 1, box.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
    painter.setFont(countFont());
    painter.setPen(Palette::color(PaletteColor::muted, appearance, opacity));
    // The count starts right after the drawn name, not at the box's right edge, so it follows
    // short names closely.
    painter.drawText(QRectF(box.left() + nameWidth + countGap, box.top(), qMax<qreal>(0, box.width() - nameWidth - countGap),
                            box.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, count);
    if (state.focused == Part::tag) {
        painter.setPen(QPen(Palette::color(PaletteColor::sage, appearance, 0.7), 1.5));
        painter.setBrush(Qt::NoBrush);
        // The outline hugs the drawn name and count (plus 4) unless they fill the box, and is
        // inset by half the pen so the stroke stays inside.
        painter.drawRoundedRect(QRectF(box.left() + 0.75, box.top() + 0.75,
                                       qMin(box.width(), nameWidth + countGap + countWidth + 4) - 1.5, box.height() - 1.5),
                                4, 4);
    }

    paintSymbol(painter, layout.rename, QStringLiteral("pencil"), state.pressed == Part::rename,
                state.focused == Part::rename, appearance);
    paintSymbol(painter, layout.remove, QStringLiteral("trash"), state.pressed == Part::remove,
                state.focused == Part::remove, appearance);
    painter.restore();
}

void TagRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* view = qobject_cast<const TagListView*>(option.widget);
    // Without a TagListView there is no row state or tag to read, so nothing is painted.
    if (!view || !index.isValid())
        return;
    paintRow(*painter, layout(QRectF(option.rect)), view->tags().tag(index.row()), view->rowState(index.row()),
             Theme::appearanceOf(view));
}

QSize TagRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // Uses the width offered by the view, while the height is the fixed row height.
    return QSize(option.rect.width(), rowHeight());
}

QWidget* TagRowDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    return new TagRenameEditor(parent);
}

void TagRowDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // The editor covers the card's content area and leaves the card's padding and border visible
    // around it.
    editor->setGeometry(layout(QRectF(option.rect)).content.toAlignedRect());
}

// --- TagRenameEditor ---------------------------------------------------------------------------

TagRenameEditor::TagRenameEditor(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tagRenameEditor"));
    setAutoFillBackground(false);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(int(spacing));
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("renameLineEdit"));
    m_field->setPlaceholderText(QStringLiteral("Tag name"));
    m_field->setFont(nameFont());
    m_field->setFrame(false);
    // A transparent, borderless field lets the card painted beneath show through as the editor's
    // background.
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    // Return and Escape are intercepted on the field itself, before QLineEdit handles them.
    m_field->installEventFilter(this);
    line->addWidget(m_field, 1);
    m_save = PlainButton::windowLink(QStringLiteral("Save"), Theme::font(11, QFont::Medium), this);
    m_save->setObjectName(QStringLiteral("renameSaveButton"));
    connect(m_save, &QAbstractButton::clicked, this, &TagRenameEditor::saveRequested);
    line->addWidget(m_save);
    m_cancel = PlainButton::windowLink(QStringLiteral("Cancel"), Theme::font(11), this);
    m_cancel->setObjectName(QStringLiteral("renameCancelButton"));
    m_cancel->setColorRole(PaletteColor::muted);
    connect(m_cancel, &QAbstractButton::clicked, this, &TagRenameEditor::cancelRequested);
    line->addWidget(m_cancel);
    // Focusing the editor puts the cursor in the name field.
    setFocusProxy(m_field);
    applyColors();
}

void TagRenameEditor::applyColors()
{
    // The text colours are read for this widget's appearance, so they are set again whenever that
    // may change.
    QPalette colours = m_field->palette();
    colours.setColor(QPalette::Text, Palette::color(PaletteColor::ink, this));
    colours.setColor(QPalette::PlaceholderText, Palette::color(PaletteColor::muted, this));
    m_field->setPalette(colours);
}

bool TagRenameEditor::event(QEvent* event)
{
    // Reparenting can move the editor under a different appearance, so the colours are reapplied
    // then as well as on an appearance change.
    if (event->type() == Theme::appearanceChangeEvent() || event->type() == QEvent::ParentChange)
        applyColors();
    return QWidget::event(event);
}

bool TagRenameEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Both the main Return key and the keypad Enter save; returning true keeps the key from
        // going further.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Q_EMIT saveRequested();
            return true;
        }
        if (key == Qt::Key_Escape) {
            Q_EMIT cancelRequested();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

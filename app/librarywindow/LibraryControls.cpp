/*
 * Implements the text helpers and the small self-painted controls the library window is built
 * from. Each control paints with QPainter, using palette roles looked up at paint time. Each
 * overrides event to repaint on the theme's appearance-change event, so a theme switch recolours
 * it without rebuilding. Size hints come from font metrics and icon sizes. Setters that change a
 * size call updateGeometry before update, so layouts re-measure. MenuButton builds a new menu
 * through its fill callback on every click, and the menu deletes itself on close.
 */
#include "LibraryControls.h"

#include "icons/IconSet.h"
#include "theme/AlertWidth.h"
#include "theme/Shapes.h"
#include "theme/Theme.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>

namespace LibraryText {

QString toolTip(const QString& text)
{
    return Theme::plainToolTip(text);
}

QString menuTitle(const QString& text)
{
    QString title = text;
    // Doubling every "&" keeps it from marking a mnemonic; "R&D" becomes "R&&D" and shows as R&D.
    title.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // A tab in a menu title starts its shortcut column, so each tab becomes a single space.
    title.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return title;
}

QFont monospaced(qreal pixelSize, QFont::Weight weight)
{
    QFont font = Theme::font(pixelSize, weight);
    // The families are tried in order; the Monospace style hint steers the fallback when neither
    // is installed.
    font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Inter")});
    font.setStyleHint(QFont::Monospace);
    return font;
}

QString linkCount(qsizetype count)
{
    // Only exactly one takes the singular, so 0 gives "0 links".
    return QString::number(count) + (count == 1 ? QStringLiteral(" link") : QStringLiteral(" links"));
}

} // namespace LibraryText

QMessageBox* openAlert(QWidget* parent, const QString& title, const QString& message)
{
    auto* box = new QMessageBox(parent);
    // Deleted on close and window-modal instead of run with exec, so the caller returns at once,
    // never frees the box, and only the parent window is blocked.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::NoIcon);
    box->setWindowTitle(QStringLiteral("Tuckery"));
    // setTextFormat governs only the main text; the informative text sits in its own label, which
    // the loop below sets to plain text as well.
    box->setTextFormat(Qt::PlainText);
    box->setText(title);
    box->setInformativeText(message);
    // Both labels show their text as written, markup included.
    const auto labels = box->findChildren<QLabel*>();
    for (QLabel* label : labels)
        label->setTextFormat(Qt::PlainText);
    AlertWidth::apply(box);
    return box;
}

// --- PlainIconButton ---------------------------------------------------------------------------

PlainIconButton::PlainIconButton(const QString& iconName, const QString& help, PaletteColor color,
                                 int iconPixels, QWidget* parent)
    : QAbstractButton(parent), m_iconName(iconName), m_color(color), m_iconPixels(iconPixels)
{
    // Tab focus only, so a mouse click does not move keyboard focus onto the button.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::ArrowCursor);
    setHelp(help);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PlainIconButton::setIconName(const QString& name)
{
    // The same name is a no-op, so repeated calls cause no repaint.
    if (name == m_iconName)
        return;
    m_iconName = name;
    update();
}

void PlainIconButton::setColor(PaletteColor color, qreal opacity)
{
    m_color = color;
    m_opacity = opacity;
    update();
}

void PlainIconButton::setHelp(const QString& help)
{
    // The tooltip gets the escaped form, while the accessible name gets the raw text.
    setToolTip(LibraryText::toolTip(help));
    setAccessibleName(help);
}

void PlainIconButton::setSide(int side)
{
    m_side = side;
    updateGeometry();
}

QSize PlainIconButton::sizeHint() const
{
    // At least 4 pixels wider than the icon. A 14-pixel icon with no side set gives 18 × 18; after
    // setSide(28) it gives 28 × 28.
    const int side = qMax(m_side, m_iconPixels + 4);
    return QSize(side, side);
}

bool PlainIconButton::event(QEvent* e)
{
    if (e->type() == Theme::appearanceChangeEvent())
        update();
    return QAbstractButton::event(e);
}

void PlainIconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The factors multiply: the caller's opacity, times 0.6 while pressed, 1.0 normally, or 0.4
    // when disabled. For example, setColor(role, 0.5) paints at 0.3 while pressed.
    const qreal opacity = m_opacity * (isEnabled() ? (isDown() ? 0.6 : 1.0) : 0.4);
    const QRectF box(QPointF(0, 0), QSizeF(size()));
    // Centres the icon square in the widget, so a side larger than the icon leaves an even margin
    // all round.
    const QRectF icon(box.center().x() - m_iconPixels / 2.0, box.center().y() - m_iconPixels / 2.0,
                      m_iconPixels, m_iconPixels);
    IconSet::paint(painter, icon, m_iconName, Palette::color(m_color, this, opacity));
    // A radius of half the shorter side makes the focus ring fully rounded.
    Shapes::paintFocusRing(painter, this, qMin(box.width(), box.height()) / 2);
}

// --- FilterChip --------------------------------------------------------------------------------

FilterChip::FilterChip(const QString& title, QWidget* parent) : QAbstractButton(parent)
{
    setText(title);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(title);
}

QFont FilterChip::chipFont() const
{
    // Selection changes the weight, and so the text width; that is why setSelected calls
    // updateGeometry as well as update.
    return Theme::font(11, m_selected ? QFont::DemiBold : QFont::Medium);
}

void FilterChip::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    updateGeometry();
    update();
}

QSize FilterChip::sizeHint() const
{
    const QFontMetricsF metrics(chipFont());
    // Adds 12 pixels of padding on each side and 8 above and below, rounded up to whole pixels.
    return QSize(qCeil(metrics.horizontalAdvance(text()) + 24), qCeil(metrics.height() + 16));
}

bool FilterChip::event(QEvent* e)
{
    if (e->type() == Theme::appearanceChangeEvent())
        update();
    return QAbstractButton::event(e);
}

void FilterChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(QPointF(0, 0), QSizeF(size()));
    // Half the height as the radius makes the selection fill a capsule. Unselected chips get no
    // fill, only text.
    const qreal radius = box.height() / 2;
    if (m_selected) {
        Shapes::paintOutlined(painter, box, radius, Palette::color(PaletteColor::sage, this, 0.12),
                              Palette::color(PaletteColor::sage, this, 0.28));
    }
    painter.setFont(chipFont());
    painter.setPen(Palette::color(m_selected ? PaletteColor::sage : PaletteColor::muted, this,
                                  isDown() ? 0.7 : 1.0));
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text());
    Shapes::paintFocusRing(painter, this, radius);
}

// --- SymbolIcon --------------------------------------------------------------------------------

SymbolIcon::SymbolIcon(const QString& iconName, PaletteColor color, int pixels, QWidget* parent)
    : QWidget(parent), m_iconName(iconName), m_role(color), m_pixels(pixels)
{
    setFixedSize(pixels, pixels);
    // Mouse events pass through to the widget underneath, so the icon never takes a click meant
    // for its neighbour.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolIcon::setSymbol(const QString& iconName, PaletteColor color, qreal opacity)
{
    m_iconName = iconName;
    m_role = color;
    m_opacity = opacity;
    // Dropping the explicit colour hands painting back to the palette role; a colour from setColor
    // lasts until the next setSymbol.
    m_color.reset();
    update();
}

void SymbolIcon::setColor(const QColor& color)
{
    m_color = color;
    update();
}

bool SymbolIcon::event(QEvent* e)
{
    if (e->type() == Theme::appearanceChangeEvent())
        update();
    return QWidget::event(e);
}

void SymbolIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    IconSet::paint(painter, QRectF(rect()), m_iconName, m_color ? *m_color : Palette::color(m_role, this, m_opacity));
}

// --- ElidingLabel ------------------------------------------------------------------------------

ElidingLabel::ElidingLabel(const QString& text, const QFont& font, PaletteColor color, QWidget* parent)
    : QWidget(parent), m_text(text), m_color(color)
{
    setFont(font);
    // Width can stretch or shrink with the layout, but the height is fixed to one line.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void ElidingLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSize ElidingLabel::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return QSize(qCeil(metrics.horizontalAdvance(m_text)) + 1, qCeil(metrics.height()));
}

QSize ElidingLabel::minimumSizeHint() const
{
    // A minimum width of 0 lets layouts shrink the label below its text, which paintEvent then
    // elides; the height stays one line.
    return QSize(0, sizeHint().height());
}

bool ElidingLabel::event(QEvent* e)
{
    if (e->type() == Theme::appearanceChangeEvent())
        update();
    return QWidget::event(e);
}

void ElidingLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QFontMetricsF metrics(font());
    painter.setPen(Palette::color(m_color, this));
    // Elision uses the current width, so the cut point moves as the layout resizes the label.
    painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     metrics.elidedText(m_text, Qt::ElideRight, width()));
}

// --- LabeledButton and MenuButton -------------------------------------------------------------

LabeledButton::LabeledButton(const Look& look, const QString& title, QWidget* parent)
    : QAbstractButton(parent), m_look(look)
{
    setText(title);
    setAccessibleName(title);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LabeledButton::setTitle(const QString& title)
{
    // Skips an unchanged title, so no relayout is triggered.
    if (title == text())
        return;
    setText(title);
    updateGeometry();
    update();
}

void LabeledButton::setHelp(const QString& help)
{
    setToolTip(LibraryText::toolTip(help));
    setAccessibleName(help);
}

MenuButton::MenuButton(const Look& look, const QString& title, QWidget* parent) : LabeledButton(look, title, parent)
{
    // There is no stored menu: every click builds and opens a new one.
    connect(this, &QAbstractButton::clicked, this, &MenuButton::open);
}

QMenu* MenuButton::buildMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    // With no fill set, the menu opens empty.
    if (fill)
        fill(*menu);
    return menu;
}

void MenuButton::open()
{
    QMenu* menu = buildMenu(this);
    // Deleted when closed, so menus built on earlier clicks do not pile up.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // menuShown is emitted before the popup. If a receiver has already shown the menu, the default
    // popup is skipped, so a handler can place the menu itself. Otherwise the menu opens 2 pixels
    // below the button's left edge.
    Q_EMIT menuShown(menu);
    if (!menu->isVisible())
        menu->popup(mapToGlobal(QPoint(0, height() + 2)));
}

QSize LabeledButton::sizeHint() const
{
    const QFontMetricsF metrics(m_look.font);
    // Width is the padding, plus each present piece, plus one spacing between each neighbouring
    // pair. Height is the tallest piece plus the vertical padding. Example: a 12-pixel leading
    // icon, a 40-pixel title, spacing 6, padding 8 each side: width 8 + 12 + 6 + 40 + 8 = 74.
    qreal width = m_look.padding.left() + m_look.padding.right();
    qreal height = 0;
    int pieces = 0;
    if (!m_look.leadingIcon.isEmpty()) {
        width += m_look.leadingPixels;
        height = qMax<qreal>(height, m_look.leadingPixels);
        ++pieces;
    }
    if (!text().isEmpty()) {
        width += metrics.horizontalAdvance(text());
        height = qMax(height, metrics.height());
        ++pieces;
    }
    if (!m_look.trailingIcon.isEmpty()) {
        width += m_look.trailingPixels;
        height = qMax<qreal>(height, m_look.trailingPixels);
        ++pieces;
    }
    width += qMax(0, pieces - 1) * m_look.spacing;
    return QSize(qCeil(width), qCeil(height + m_look.padding.top() + m_look.padding.bottom()));
}

bool LabeledButton::event(QEvent* e)
{
    if (e->type() == Theme::appearanceChangeEvent())
        update();
    return QAbstractButton::event(e);
}

void LabeledButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(QPointF(0, 0), QSizeF(size()));
    // The surface fill and border are drawn only when the look asks for them; otherwise the button
    // stays borderless.
    if (m_look.surface) {
        Shapes::paintOutlined(painter, box, m_look.radius, Palette::color(PaletteColor::surface, this),
                              Palette::color(PaletteColor::line, this, 0.65));
    }
    const qreal opacity = isDown() ? 0.7 : 1.0;
    // Pieces are laid out from the left padding, each centred vertically. x advances by each
    // piece's width plus spacing, the same steps sizeHint counts.
    qreal x = m_look.padding.left();
    const qreal middle = box.center().y();
    if (!m_look.leadingIcon.isEmpty()) {
        const qreal side = m_look.leadingPixels;
        IconSet::paint(painter, QRectF(x, middle - side / 2, side, side), m_look.leadingIcon,
                       Palette::color(m_look.leadingColor, this, opacity));
        x += side + m_look.spacing;
    }
    if (!text().isEmpty()) {
        const QFontMetricsF metrics(m_look.font);
        const qreal width = metrics.horizontalAdvance(text());
        painter.setFont(m_look.font);
        painter.setPen(Palette::color(m_look.textColor, this, opacity));
        painter.drawText(QRectF(x, 0, width + 1, box.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         text());
        x += width + m_look.spacing;
    }
    if (!m_look.trailingIcon.isEmpty()) {
        const qreal side = m_look.trailingPixels;
        IconSet::paint(painter, QRectF(x, middle - side / 2, side, side), m_look.trailingIcon,
                       Palette::color(m_look.trailingColor, this, opacity));
    }
    // With a surface, the focus ring follows the surface radius; without one, it uses a fixed
    // radius of 6.
    Shapes::paintFocusRing(painter, this, m_look.surface ? m_look.radius : 6);
}

/*
 * Builds the library toolbar: a brand row with a capture-status dot and label, and a search box
 * whose line edit writes the model's query. refresh copies the model back into the controls (field
 * text, hash tint, scope button, clear button, shortcut hint, status) whenever the query, scope,
 * filter or capture state changes, and it finishes by calling refreshDropdown. That step shows the
 * tag dropdown only while the field has focus, the trimmed query starts with '#' and the model has
 * suggestions. The dropdown is a child of the separate overlay host so it can float over the
 * content below; it is positioned by mapping the search box into that host, again on resize and
 * move. An event filter on the field reruns refreshDropdown on focus changes, because focus alone
 * can change the dropdown's visibility.
 */
#include "LibraryToolbar.h"

#include "LibraryControls.h"

#include "model/AppModel.h"

#include "icons/IconSet.h"
#include "theme/Shapes.h"
#include "theme/Theme.h"
#include "theme/ThemedLabel.h"
#include "theme/TuckleMark.h"
#include "theme/TuckleSurface.h"

#include "search/TextRules.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The system's orange, for the capture status while a capture runs.
const QColor systemOrange(255, 149, 0);

// The rounded field behind the search controls; its outline turns sage while the field has focus.
class SearchBoxFrame : public QWidget {
public:
    using QWidget::QWidget;
    // Repaints only on a real change, since refreshDropdown calls this on every pass.
    void setFocused(bool focused)
    {
        if (focused != m_focused) {
            m_focused = focused;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(QPointF(0, 0), QSizeF(size()));
        // The outline is sage at 50% while focused and the line colour at 65% otherwise.
        Shapes::paintOutlined(painter, box, 12, Palette::color(PaletteColor::surface, this),
                              m_focused ? Palette::color(PaletteColor::sage, this, 0.5)
                                        : Palette::color(PaletteColor::line, this, 0.65));
    }
    bool event(QEvent* e) override
    {
        if (e->type() == Theme::appearanceChangeEvent())
            update();
        return QWidget::event(e);
    }

private:
    bool m_focused = false;
};

// The 5 px dot of the capture status.
class StatusDot : public QWidget {
public:
    explicit StatusDot(QWidget* parent) : QWidget(parent) { setFixedSize(5, 5); }
    void setCapturing(bool capturing)
    {
        m_capturing = capturing;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Orange while a capture runs, sage otherwise.
        painter.setBrush(m_capturing ? systemOrange : Palette::color(PaletteColor::sage, this));
        painter.drawEllipse(QRectF(0, 0, 5, 5));
    }

private:
    bool m_capturing = false;
};

} // namespace

// --- Tag drop-down -----------------------------------------------------------------------------

TagSuggestionRow::TagSuggestionRow(const TagSummary& tag, QWidget* parent) : QAbstractButton(parent), m_tag(tag)
{
    // Choosing a tag leaves the search field its focus until the choice is made.
    setFocusPolicy(Qt::NoFocus);
    // Without WA_Hover no HoverEnter or HoverLeave arrive, and event() could not repaint the
    // highlight.
    setAttribute(Qt::WA_Hover);
    setAccessibleName(QStringLiteral("#") + tag.name);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize TagSuggestionRow::sizeHint() const
{
    // Height is the name font's height plus 16, matching the 8 px top and bottom insets in
    // paintEvent; width is the dropdown's fixed width.
    return QSize(TagDropdown::width, qCeil(QFontMetricsF(Theme::font(12, QFont::Medium)).height()) + 16);
}

bool TagSuggestionRow::event(QEvent* e)
{
    if (e->type() == Theme::appearanceChangeEvent() || e->type() == QEvent::HoverEnter
        || e->type() == QEvent::HoverLeave)
        update();
    return QAbstractButton::event(e);
}

void TagSuggestionRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(13, 8, -13, -8);
    // The highlight spans wider than the content box (5 px from the sides, 1 px top and bottom)
    // and is stronger while pressed.
    if (underMouse() || isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::color(PaletteColor::sage, this, isDown() ? 0.14 : 0.08));
        painter.drawPath(Shapes::continuousRoundedRect(QRectF(rect()).adjusted(5, 1, -5, -1), 8));
    }
    const QFont count = LibraryText::monospaced(10);
    const QString countText = QString::number(m_tag.count);
    const qreal countWidth = QFontMetricsF(count).horizontalAdvance(countText);
    painter.setFont(count);
    painter.setPen(Palette::color(PaletteColor::muted, this));
    // The count is drawn right-aligned first, so its width can be taken off the name's room.
    painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, countText);
    const QFont name = Theme::font(12, QFont::Medium);
    painter.setFont(name);
    painter.setPen(Palette::color(PaletteColor::sage, this));
    // Example: a 200 px box and a 14 px count leave 178 px for the name. qMax keeps the room from
    // going negative when the count is wider than the box.
    const qreal room = qMax<qreal>(0, box.width() - countWidth - 8);
    painter.drawText(QRectF(box.left(), box.top(), room, box.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(name).elidedText(QStringLiteral("#") + m_tag.name, Qt::ElideRight, room));
}

TagDropdown::TagDropdown(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tagDropdown"));
    setAccessibleName(QStringLiteral("Tags"));
    auto* column = new QVBoxLayout(this);
    // Room around the card for its shadow.
    column->setContentsMargins(0, 10, 0, 10);
    column->setSpacing(0);
    auto* heading = new ThemedLabel(QStringLiteral("TAGS"), this);
    heading->setFont(Theme::font(9, QFont::DemiBold, 1.2));
    heading->setColorRole(PaletteColor::muted);
    heading->setContentsMargins(13, 0, 13, 6);
    column->addWidget(heading);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(0);
    column->addLayout(m_rows);
    // The fixed width is what TagSuggestionRow::sizeHint also reports.
    setFixedWidth(width);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 8);
    shadow->setColor(QColor(0, 0, 0, int(255 * 0.35)));
    setGraphicsEffect(shadow);
}

void TagDropdown::setTags(const QList<TagSummary>& tags)
{
    // Unchanged suggestions keep the existing row widgets. The emptiness check still lets an equal
    // list build rows when none exist yet.
    if (tags == m_tags && !m_rows->isEmpty())
        return;
    m_tags = tags;
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const TagSummary& tag : tags) {
        auto* row = new TagSuggestionRow(tag, this);
        // The name is captured by value, so each row's signal carries its own tag however often
        // the list is rebuilt.
        connect(row, &QAbstractButton::clicked, this, [this, name = tag.name] { Q_EMIT chosen(name); });
        m_rows->addWidget(row);
    }
    // Resizes the dropdown so its height follows the new number of rows.
    adjustSize();
}

QList<TagSuggestionRow*> TagDropdown::rows() const
{
    return findChildren<TagSuggestionRow*>();
}

bool TagDropdown::event(QEvent* e)
{
    if (e->type() == Theme::appearanceChangeEvent())
        update();
    return QWidget::event(e);
}

void TagDropdown::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    TuckleSurface::paint(painter, QRectF(rect()), 14, true, Theme::appearanceOf(this));
}

// --- Toolbar -----------------------------------------------------------------------------------

LibraryToolbar::LibraryToolbar(AppModel& model, QWidget* overlayHost, QWidget* parent)
    : QWidget(parent), m_model(model), m_overlayHost(overlayHost)
{
    setObjectName(QStringLiteral("libraryToolbar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(26, 20, 26, 0);
    column->setSpacing(20);

    // Brand row.
    auto* brand = new QHBoxLayout;
    brand->setSpacing(12);
    auto* mark = new TuckleMark(this);
    mark->setFixedSize(22, 22);
    auto* wordmark = new ThemedLabel(QStringLiteral("tuckery"), this);
    wordmark->setFont(Theme::font(15, QFont::DemiBold, -0.4));
    auto* brandGroup = new QHBoxLayout;
    brandGroup->setSpacing(7);
    brandGroup->addWidget(mark);
    brandGroup->addWidget(wordmark);
    brand->addLayout(brandGroup);
    brand->addStretch(1);
    auto* dot = new StatusDot(this);
    // Kept for refresh, which casts it back to StatusDot to set the capturing colour.
    m_dot = dot;
    m_status = new ThemedLabel(QString(), this);
    m_status->setObjectName(QStringLiteral("captureStatusLabel"));
    m_status->setFont(Theme::font(10, QFont::Medium));
    m_status->setColorRole(PaletteColor::muted);
    auto* statusGroup = new QHBoxLayout;
    statusGroup->setSpacing(6);
    statusGroup->addWidget(dot, 0, Qt::AlignVCenter);
    statusGroup->addWidget(m_status);
    brand->addLayout(statusGroup);
    column->addLayout(brand);

    // Search box.
    auto* box = new SearchBoxFrame(this);
    m_box = box;
    box->setObjectName(QStringLiteral("searchBox"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(14, 13, 14, 13);
    row->setSpacing(9);
    m_icon = new SymbolIcon(QStringLiteral("magnifyingglass"), PaletteColor::muted, IconSet::pixelSizeForFont(14), box);
    row->addWidget(m_icon);
    m_field = new QLineEdit(box);
    m_field->setObjectName(QStringLiteral("searchLineEdit"));
    m_field->setFrame(false);
    m_field->setFont(Theme::font(14));
    m_field->setPlaceholderText(QStringLiteral("Search every link"));
    m_field->setToolTip(LibraryText::toolTip(
        QStringLiteral("Search titles, full web addresses, notes, tags, and archived links. Type # to find a tag.")));
    m_field->setAccessibleName(QStringLiteral("Search every link"));
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    // A transparent, borderless field lets SearchBoxFrame paint the background and the focus
    // outline.
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    m_field->setMinimumWidth(40);
    // The filter in eventFilter sees this field's focus changes and reruns refreshDropdown.
    m_field->installEventFilter(this);
    row->addWidget(m_field, 1);
    MenuButton::Look scopeLook;
    scopeLook.font = Theme::font(10, QFont::Medium);
    scopeLook.textColor = PaletteColor::sage;
    scopeLook.trailingIcon = QStringLiteral("chevron.down");
    scopeLook.trailingColor = PaletteColor::sage;
    scopeLook.trailingPixels = 8;
    scopeLook.spacing = 3;
    scopeLook.padding = QMarginsF(3, 2, 3, 2);
    m_scope = new MenuButton(scopeLook, model.searchScopeTitle(), box);
    m_scope->setObjectName(QStringLiteral("scopeMenuButton"));
    m_scope->setHelp(QStringLiteral("Choose where to search"));
    // Builds the two scope choices: Everywhere, and the current filter with "All links" shown as
    // Library. The checkmark goes on whichever matches searchEverywhere.
    m_scope->fill = [this](QMenu& menu) {
        const QIcon check = IconSet::icon(QStringLiteral("checkmark"), Palette::color(PaletteColor::ink, this));
        const bool everywhere = m_model.searchEverywhere();
        QAction* all = menu.addAction(QStringLiteral("Everywhere"), this, [this] { m_model.setSearchEverywhere(true); });
        const QString scope = m_model.filter() == u"All links" ? QStringLiteral("Library") : m_model.filter();
        QAction* here = menu.addAction(LibraryText::menuTitle(scope), this, [this] { m_model.setSearchEverywhere(false); });
        (everywhere ? all : here)->setIcon(check);
        menu.setObjectName(QStringLiteral("scopeMenu"));
    };
    row->addWidget(m_scope);
    m_clear = new PlainIconButton(QStringLiteral("xmark.circle.fill"), QStringLiteral("Clear search"), PaletteColor::muted,
                                  IconSet::pixelSizeForFont(13), box);
    m_clear->setObjectName(QStringLiteral("clearSearchButton"));
    // Clears through the model; the field follows through queryChanged and refresh.
    connect(m_clear, &QAbstractButton::clicked, this, [this] { m_model.setQuery(QString()); });
    row->addWidget(m_clear);
    m_hint = new ThemedLabel(QStringLiteral("⌘F"), box);
    m_hint->setObjectName(QStringLiteral("searchHintLabel"));
    m_hint->setFont(LibraryText::monospaced(10));
    m_hint->setColorRole(PaletteColor::muted, 0.55);
    row->addWidget(m_hint);
    column->addWidget(box);

    // Parented to the overlay host rather than the toolbar, so the toolbar's bounds do not clip
    // it. It stays hidden until refreshDropdown shows it.
    m_dropdown = new TagDropdown(overlayHost);
    m_dropdown->hide();
    connect(m_dropdown, &TagDropdown::chosen, this, [this](const QString& name) {
        m_model.selectTag(name);
        // Dropping focus makes refreshDropdown hide the dropdown once the tag is chosen.
        m_field->clearFocus();
        refreshDropdown();
    });

    // textEdited fires only for user edits, so refresh's own setText does not loop back into
    // setQuery.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.setQuery(text); });
    connect(&model, &AppModel::queryChanged, this, &LibraryToolbar::refresh);
    connect(&model, &AppModel::searchEverywhereChanged, this, &LibraryToolbar::refresh);
    connect(&model, &AppModel::filterChanged, this, &LibraryToolbar::refresh);
    connect(&model, &AppModel::isCapturingChanged, this, &LibraryToolbar::refresh);
    // Library changes can change the tag suggestions, so only the dropdown is rebuilt.
    connect(&model, &AppModel::libraryChanged, this, &LibraryToolbar::refreshDropdown);
    refresh();
}

bool LibraryToolbar::queryStartsWithHash() const
{
    // Trimming makes a query like "  #work" count as a tag search.
    return TextRules::trimmed(m_model.query()).startsWith(u'#');
}

bool LibraryToolbar::isSearchFocused() const
{
    return m_field->hasFocus();
}

void LibraryToolbar::focusSearch()
{
    m_field->setFocus(Qt::ShortcutFocusReason);
}

void LibraryToolbar::resetView()
{
    // Losing focus reaches the event filter, which hides the dropdown; refresh then resyncs the
    // controls.
    if (m_field->hasFocus())
        m_field->clearFocus();
    refresh();
}

void LibraryToolbar::refresh()
{
    const QString& query = m_model.query();
    // Writing only on a difference keeps setText from moving the cursor and clearing undo while
    // the user types.
    if (m_field->text() != query)
        m_field->setText(query);
    const bool hash = queryStartsWithHash();
    // A query starting with '#' tints the magnifying glass and the typed text sage.
    m_icon->setSymbol(QStringLiteral("magnifyingglass"), hash ? PaletteColor::sage : PaletteColor::muted);
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Text, Palette::color(hash ? PaletteColor::sage : PaletteColor::ink, this));
    palette.setColor(QPalette::PlaceholderText, Palette::color(PaletteColor::muted, this, 0.8));
    m_field->setPalette(palette);
    const bool empty = query.isEmpty();
    // The scope menu and clear button need a query; the shortcut hint shows only while the field
    // is empty.
    m_scope->setVisible(!empty);
    m_clear->setVisible(!empty);
    m_hint->setVisible(empty);
    m_scope->setTitle(m_model.searchScopeTitle());

    const bool capturing = m_model.isCapturing();
    static_cast<StatusDot*>(m_dot)->setCapturing(capturing);
    m_status->setText(capturing ? QStringLiteral("Saving…") : QStringLiteral("On your Mac"));
    refreshDropdown();
}

void LibraryToolbar::refreshDropdown()
{
    // The frame's outline follows the field's focus on every pass.
    static_cast<SearchBoxFrame*>(m_box)->setFocused(m_field->hasFocus());
    bool shown = false;
    if (m_field->hasFocus() && queryStartsWithHash()) {
        const QList<TagSummary> tags = m_model.tagSearchSuggestions();
        if (!tags.isEmpty()) {
            m_dropdown->setTags(tags);
            shown = true;
        }
    }
    if (shown) {
        placeDropdown();
        m_dropdown->show();
        m_dropdown->raise();
    } else {
        m_dropdown->hide();
    }
}

void LibraryToolbar::placeDropdown()
{
    // mapTo needs the overlay host to be an ancestor of the search box.
    const QPoint topLeft = m_box->mapTo(m_overlayHost, QPoint(0, 0));
    m_dropdown->adjustSize();
    // adjustSize runs first so the size is current. The dropdown's top-left sits 50 px below the
    // search box's top-left, in the host's coordinates.
    m_dropdown->move(topLeft + QPoint(0, 50));
}

bool LibraryToolbar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field) {
        // Focus decides whether the dropdown may show, so each gain or loss re-evaluates it.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            refreshDropdown();
        if (event->type() == QEvent::PaletteChange || event->type() == Theme::appearanceChangeEvent()) {
            // The field's colours follow the theme.
            if (event->type() == Theme::appearanceChangeEvent())
                refresh();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LibraryToolbar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A hidden dropdown is left alone; refreshDropdown places it before showing it.
    if (m_dropdown->isVisible())
        placeDropdown();
}

void LibraryToolbar::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (m_dropdown->isVisible())
        placeDropdown();
}

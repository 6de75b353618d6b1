/*
 * Builds the tags screen: a header with a back button and tag count, an introduction with a sort
 * menu, and a stacked body that shows either an empty state or a scrolling list of tag rows. The
 * rows come from the model's tag summaries, sorted by the order stored in user defaults. Library
 * changes mark the view dirty and refresh it at once only while it is visible; otherwise showEvent
 * catches up. Each row is a TagButton with rename and remove buttons or, for the tag being
 * renamed, a RenameField with Save and Cancel. Removal goes through one confirmation alert at a
 * time, and the tag is deleted only when that alert's Remove button was clicked.
 */
#include "TagsView.h"

#include "LibraryControls.h"
#include "theme/PlainButton.h"

#include "model/AppModel.h"

#include "icons/IconSet.h"
#include "theme/Theme.h"
#include "theme/ThinScrollBar.h"
#include "theme/ThemedLabel.h"
#include "theme/TuckleSurface.h"

#include "library/SavedLink.h"
#include "UserDefaults.h"

#include <QHBoxLayout>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Creates a ThemedLabel under the given parent and passes the optional colour role straight to
// setColorRole, so callers pass std::nullopt for labels that take no muted or accent role.
ThemedLabel* label(const QString& text, const QFont& font, std::optional<PaletteColor> color, QWidget* parent)
{
    auto* l = new ThemedLabel(text, parent);
    l->setFont(font);
    l->setColorRole(color);
    return l;
}

QString sortTitle(TagSummarySortOrder order)
{
    // Any order other than mostLinks is titled Alphabetical, so the menu title is always one of
    // these two strings.
    return order == TagSummarySortOrder::mostLinks ? QStringLiteral("Most links") : QStringLiteral("Alphabetical");
}

// The tag's name and count; opens the library filtered by it.
class TagButton : public QAbstractButton {
public:
    // The summary is copied, so the button paints the name and count it was built with until the
    // rows are rebuilt.
    TagButton(const TagSummary& tag, QWidget* parent) : QAbstractButton(parent), m_tag(tag)
    {
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(QStringLiteral("#") + tag.name);
    }
    QSize sizeHint() const override
    {
        // The height is one line of the size-13 medium name font, rounded up; the 120 width is
        // only a preference, since the horizontal policy is Expanding.
        return QSize(120, qCeil(QFontMetricsF(Theme::font(13, QFont::Medium)).height()));
    }
    // Can shrink to 40 wide because paintEvent elides the name to whatever width is left.
    QSize minimumSizeHint() const override { return QSize(40, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // A pressed button passes 0.7 as the opacity of both text colours.
        const qreal opacity = isDown() ? 0.7 : 1.0;
        const QString count = LibraryText::linkCount(m_tag.count);
        const QFont countFont = Theme::font(11);
        const QFont nameFont = Theme::font(13, QFont::Medium);
        const QFontMetricsF countMetrics(countFont);
        const QFontMetricsF nameMetrics(nameFont);
        // The count is never elided; the name gets the width left after the count and an 8 px gap,
        // clamped at zero. Example: width 200 and a count 50 wide leave 142 for the name.
        const qreal room = qMax<qreal>(0, width() - countMetrics.horizontalAdvance(count) - 8);
        const QString name = nameMetrics.elidedText(QStringLiteral("#") + m_tag.name, Qt::ElideRight, room);
        const qreal nameWidth = nameMetrics.horizontalAdvance(name);
        painter.setFont(nameFont);
        painter.setPen(Palette::color(PaletteColor::sage, this, opacity));
        // The name's rect is only one pixel wider than its measured text, so the count can start
        // right after it.
        painter.drawText(QRectF(0, 0, nameWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
        painter.setFont(countFont);
        painter.setPen(Palette::color(PaletteColor::muted, this, opacity));
        // The count starts 8 px after the name, the same gap reserved in room.
        painter.drawText(QRectF(nameWidth + 8, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         count);
        if (hasFocus()) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(Palette::color(PaletteColor::sage, this, 0.7), 1.5));
            // The ring wraps the drawn name and count plus 4 px, capped at the widget width, and
            // is inset by half the 1.5 px pen so the stroke stays inside the widget.
            painter.drawRoundedRect(QRectF(0.75, 0.75, qMin<qreal>(width(), nameWidth + 8 + countMetrics.horizontalAdvance(count) + 4) - 1.5,
                                           height() - 1.5),
                                    4, 4);
        }
    }
    bool event(QEvent* e) override
    {
        // Colours are looked up at paint time, so an appearance change only needs a repaint.
        if (e->type() == Theme::appearanceChangeEvent())
            update();
        return QAbstractButton::event(e);
    }

private:
    TagSummary m_tag;
};

// The rename field: Return saves, Escape cancels.
class RenameField : public QLineEdit {
public:
    // Both callbacks are optional; while one is unset, its key falls through to the normal
    // QLineEdit handling.
    std::function<void()> onSave;
    std::function<void()> onCancel;
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Return and keypad Enter both save; the event is consumed, so QLineEdit does not handle
        // the key itself.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && onSave) {
            onSave();
            return;
        }
        if (event->key() == Qt::Key_Escape && onCancel) {
            onCancel();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
};

} // namespace

TagsView::TagsView(AppModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("tagsView"));
    setMinimumSize(560, 480);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header row.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(34, 25, 34, 18);
    m_back = new PlainButton(QStringLiteral("Library"), Theme::font(12, QFont::Medium), PaletteColor::muted,
                             PlainButton::Variant::window, this);
    m_back->setLeadingSymbol(QStringLiteral("chevron.left"));
    m_back->setPadding(QMargins(2, 2, 2, 2));
    m_back->setFocusRadius(6);
    m_back->setObjectName(QStringLiteral("tagsBackButton"));
    connect(m_back, &QAbstractButton::clicked, this, [this] { m_model.setSection(AppSection::library); });
    header->addWidget(m_back);
    header->addStretch(1);
    header->addWidget(label(QStringLiteral("TAGS"), Theme::font(10, QFont::DemiBold, 1.4), PaletteColor::muted, this));
    header->addStretch(1);
    m_count = label(QStringLiteral("0"), LibraryText::monospaced(10), PaletteColor::muted, this);
    m_count->setObjectName(QStringLiteral("tagCountLabel"));
    // The count label is made as wide as the back button, so the two stretches keep the TAGS title
    // centred between equal widths.
    m_count->setMinimumWidth(m_back->sizeHint().width());
    m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    header->addWidget(m_count);
    column->addLayout(header);

    // Introduction and the sort menu.
    auto* intro = new QVBoxLayout;
    intro->setContentsMargins(34, 0, 34, 14);
    intro->setSpacing(8);
    intro->addWidget(label(QStringLiteral("Keep your library easy to browse."), Theme::font(25, QFont::DemiBold, -0.6),
                           std::nullopt, this));
    auto* explain = label(QStringLiteral("Rename or remove tags everywhere they appear. Select a tag to see matching links."),
                          Theme::font(12), PaletteColor::muted, this);
    explain->setWordWrap(true);
    intro->addWidget(explain);
    auto* sortRow = new QHBoxLayout;
    sortRow->setSpacing(8);
    sortRow->addStretch(1);
    sortRow->addWidget(label(QStringLiteral("SORT BY"), Theme::font(9, QFont::DemiBold, 1), PaletteColor::muted, this));
    LabeledButton::Look sortLook;
    sortLook.leadingIcon = QStringLiteral("arrow.up.arrow.down");
    sortLook.leadingColor = PaletteColor::sage;
    sortLook.leadingPixels = IconSet::pixelSizeForFont(10);
    sortLook.font = Theme::font(11, QFont::Medium);
    sortLook.textColor = PaletteColor::ink;
    sortLook.trailingIcon = QStringLiteral("chevron.down");
    sortLook.trailingColor = PaletteColor::muted;
    sortLook.trailingPixels = IconSet::pixelSizeForFont(8);
    sortLook.padding = QMarginsF(10, 7, 10, 7);
    sortLook.surface = true;
    sortLook.radius = 9;
    // The title reflects the stored order here; setSortOrder and resetView keep it in sync
    // afterwards.
    m_sortMenu = new MenuButton(sortLook, sortTitle(sortOrder()), this);
    m_sortMenu->setObjectName(QStringLiteral("tagSortMenuButton"));
    m_sortMenu->setHelp(QStringLiteral("Sort tags"));
    // The entries are built from the stored order each time this runs, so the checkmark follows
    // the current sort.
    m_sortMenu->fill = [this](QMenu& menu) {
        menu.setObjectName(QStringLiteral("tagSortMenu"));
        const QIcon check = IconSet::icon(QStringLiteral("checkmark"), Palette::color(PaletteColor::ink, this));
        for (TagSummarySortOrder order : TagSummarySortOrders::allCases()) {
            QAction* action = menu.addAction(sortTitle(order), this, [this, order] { setSortOrder(order); });
            if (order == sortOrder())
                action->setIcon(check);
        }
    };
    sortRow->addWidget(m_sortMenu);
    intro->addLayout(sortRow);
    column->addLayout(intro);

    // The list, or the empty state.
    m_body = new QStackedWidget(this);
    // An Ignored vertical policy lets the body take the height the column gives it, however many
    // rows the list holds.
    m_body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    auto* empty = new QWidget(m_body);
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setContentsMargins(34, 80, 34, 0);
    emptyColumn->setSpacing(10);
    emptyColumn->addWidget(new SymbolIcon(QStringLiteral("number"), PaletteColor::sage, IconSet::pixelSizeForFont(20), empty),
                           0, Qt::AlignHCenter);
    auto* noTags = label(QStringLiteral("No tags yet"), Theme::font(18, QFont::Medium), std::nullopt, empty);
    noTags->setObjectName(QStringLiteral("noTagsLabel"));
    emptyColumn->addWidget(noTags, 0, Qt::AlignHCenter);
    emptyColumn->addWidget(label(QStringLiteral("Add tags while saving or editing a link."), Theme::font(11),
                                 PaletteColor::muted, empty),
                           0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    // The empty state is page 0 and the scroll list page 1; refresh switches between them by these
    // indexes.
    m_body->addWidget(empty);

    m_scroll = new QScrollArea(m_body);
    m_scroll->setObjectName(QStringLiteral("tagList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    useThinScrollBar(m_scroll);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(34, 0, 34, 30);
    contentColumn->setSpacing(8);
    // m_rows holds only the tag rows; the stretch added after it keeps them at the top.
    // rebuildRows empties and refills only m_rows.
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(8);
    contentColumn->addLayout(m_rows);
    contentColumn->addStretch(1);
    m_scroll->setWidget(content);
    m_body->addWidget(m_scroll);
    column->addWidget(m_body, 1);

    // A hidden view only marks itself dirty; showEvent does the rebuild when it is next shown.
    connect(&model, &AppModel::libraryChanged, this, [this] {
        m_dirty = true;
        if (isVisible())
            refresh();
    });
    // The rows are built when the screen is first shown.
    m_count->setText(QString::number(shownTags().size()));
}

TagSummarySortOrder TagsView::sortOrder() const
{
    // Falls back to alphabetical when there is no defaults store, no stored value, or a stored
    // value that fromRawValue does not recognise.
    const auto& defaults = m_model.environment().defaults;
    const std::optional<QString> stored = defaults ? defaults->stringValue(sortOrderKey) : std::nullopt;
    return stored ? TagSummarySortOrders::fromRawValue(*stored).value_or(TagSummarySortOrder::alphabetical)
                  : TagSummarySortOrder::alphabetical;
}

void TagsView::setSortOrder(TagSummarySortOrder order)
{
    // Without a defaults store the choice is not kept, and because sortOrder reads only the store,
    // the list and the menu checkmark stay alphabetical.
    if (const auto& defaults = m_model.environment().defaults)
        defaults->setString(sortOrderKey, TagSummarySortOrders::rawValue(order));
    m_sortMenu->setTitle(sortTitle(order));
    // The dirty flag forces a rebuild even when the newly sorted list equals the last one shown.
    m_dirty = true;
    refresh();
}

QList<TagSummary> TagsView::shownTags() const
{
    return TagSummary::sorted(m_model.allTagSummaries(), sortOrder());
}

void TagsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Catches up on library or sort changes that arrived while the screen was hidden.
    if (m_dirty)
        refresh();
}

void TagsView::resetView()
{
    // Drops any rename and pending removal. m_deletingTag is cleared before the alert is rejected,
    // so its finished handler finds no tag and deletes nothing.
    m_editingTag.reset();
    m_draft.clear();
    m_deletingTag.reset();
    if (m_confirmation)
        m_confirmation->reject();
    m_sortMenu->setTitle(sortTitle(sortOrder()));
    m_dirty = true;
    refresh();
    // Each visit to the screen starts scrolled to the top.
    m_scroll->verticalScrollBar()->setValue(0);
}

void TagsView::refresh()
{
    const QList<TagSummary> shown = shownTags();
    m_count->setText(QString::number(shown.size()));
    m_body->setCurrentIndex(shown.isEmpty() ? 0 : 1);
    // Rebuilds when the sorted list differs from the last one shown or the dirty flag forces it;
    // m_shown is the list rebuildRows draws from.
    if (shown != m_shown || m_dirty) {
        m_shown = shown;
        rebuildRows();
    }
    m_dirty = false;
}

QWidget* TagsView::row(const QString& name) const
{
    // Rows are named "tagRow:" plus the exact tag name; this returns null when no row has that
    // name.
    return m_scroll->widget()->findChild<QWidget*>(QStringLiteral("tagRow:") + name);
}

void TagsView::rebuildRows()
{
    // The old rows go later: a rename saved with Return rebuilds the rows from inside the key
    // handler of the field it is about to replace.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            // Hidden and unparented first, so the old row leaves the content at once while its
            // deletion waits for the event loop.
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
        delete item;
    }
    QWidget* content = m_scroll->widget();
    // Builds from m_shown rather than a fresh query, so beginRename and cancelRename redraw the
    // list that was last refreshed.
    for (const TagSummary& tag : std::as_const(m_shown)) {
        auto* row = new TuckleSurface(14, false, content);
        row->setObjectName(QStringLiteral("tagRow:") + tag.name);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(14, 12, 14, 12);
        line->setSpacing(12);
        // Only the row whose name equals m_editingTag becomes an editor; if that tag is no longer
        // in m_shown, no row does, and the editing state stays set.
        if (m_editingTag && *m_editingTag == tag.name) {
            auto* field = new RenameField(row);
            field->setObjectName(QStringLiteral("renameLineEdit"));
            field->setPlaceholderText(QStringLiteral("Tag name"));
            field->setFont(Theme::font(13, QFont::Medium));
            field->setFrame(false);
            field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
            // Starts from m_draft, which beginRename sets to the tag name and textEdited keeps
            // current, so a rebuild in the middle of an edit keeps the typed text.
            field->setText(m_draft);
            QPalette colours = field->palette();
            colours.setColor(QPalette::Text, Palette::color(PaletteColor::ink, this));
            colours.setColor(QPalette::PlaceholderText, Palette::color(PaletteColor::muted, this));
            field->setPalette(colours);
            // The tag is captured by value, so saving still knows the old name after the rows it
            // came from are gone.
            field->onSave = [this, tag] { saveRename(tag); };
            field->onCancel = [this] { cancelRename(); };
            connect(field, &QLineEdit::textEdited, this, [this](const QString& text) { m_draft = text; });
            line->addWidget(field, 1);
            auto* save = PlainButton::windowLink(QStringLiteral("Save"), Theme::font(11, QFont::Medium), row);
            save->setObjectName(QStringLiteral("renameSaveButton"));
            connect(save, &QAbstractButton::clicked, this, [this, tag] { saveRename(tag); });
            line->addWidget(save);
            auto* cancel = PlainButton::windowLink(QStringLiteral("Cancel"), Theme::font(11), row);
            cancel->setObjectName(QStringLiteral("renameCancelButton"));
            cancel->setColorRole(PaletteColor::muted);
            connect(cancel, &QAbstractButton::clicked, this, &TagsView::cancelRename);
            line->addWidget(cancel);
            // Focus is set by a queued call, which runs only once control returns to the event
            // loop, after this rebuild and the handler that started it have finished.
            QMetaObject::invokeMethod(field, [field] { field->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
        } else {
            auto* name = new TagButton(tag, row);
            name->setObjectName(QStringLiteral("tagButton"));
            connect(name, &QAbstractButton::clicked, this, [this, tag] { choose(tag); });
            line->addWidget(name, 1);
            auto* rename = new PlainIconButton(QStringLiteral("pencil"), QStringLiteral("Rename ") + tag.name,
                                               PaletteColor::muted, IconSet::pixelSizeForFont(13), row);
            rename->setObjectName(QStringLiteral("renameTagButton"));
            connect(rename, &QAbstractButton::clicked, this, [this, tag] { beginRename(tag); });
            line->addWidget(rename);
            auto* remove = new PlainIconButton(QStringLiteral("trash"), QStringLiteral("Remove ") + tag.name,
                                               PaletteColor::muted, IconSet::pixelSizeForFont(13), row);
            remove->setObjectName(QStringLiteral("removeTagButton"));
            connect(remove, &QAbstractButton::clicked, this, [this, tag] { askRemove(tag); });
            line->addWidget(remove);
        }
        m_rows->addWidget(row);
        row->show();
    }
    // The list takes the new rows' height at once, not a squeezed frame later.
    content->layout()->activate();
    m_scroll->setWidgetResizable(true);
}

void TagsView::choose(const TagSummary& tag)
{
    // Selecting a tag is left entirely to the model; this view keeps no state for it.
    m_model.selectTag(tag.name);
}

void TagsView::beginRename(const TagSummary& tag)
{
    // Only one tag is edited at a time; starting another replaces m_editingTag and resets the
    // draft to that tag's name.
    m_editingTag = tag.name;
    m_draft = tag.name;
    rebuildRows();
}

void TagsView::setDraft(const QString& draft)
{
    m_draft = draft;
    // Also updates the visible field when a rename is open; setText does not emit textEdited, so
    // m_draft is set here directly.
    if (auto* field = m_scroll->widget()->findChild<QLineEdit*>(QStringLiteral("renameLineEdit")))
        field->setText(draft);
}

void TagsView::cancelRename()
{
    // The draft keeps its text; the next rename starts from that row's name.
    m_editingTag.reset();
    rebuildRows();
}

void TagsView::saveRename(const TagSummary& tag)
{
    const QStringList normalized = SavedLink::normalizedTags({m_draft});
    // The comparison ignores case, so renaming "Work" to "work" counts as no change and only
    // closes the editor.
    if (normalized.isEmpty() || tag.name.compare(normalized.first(), Qt::CaseInsensitive) == 0) {
        // Nothing left of the draft, or only the letter case differs: nothing to apply.
        cancelRename();
        return;
    }
    // renameTag's result alone decides whether the editor closes.
    if (m_model.renameTag(tag.name, normalized.first())) {
        m_editingTag.reset();
        rebuildRows();
    }
    // Refused: the row stays in rename mode with the typed name.
}

void TagsView::askRemove(const TagSummary& tag)
{
    // Only one confirmation is open at a time; a remove click while an alert is up is ignored.
    if (m_confirmation)
        return;
    m_deletingTag = tag;
    QMessageBox* alert = openAlert(this, QStringLiteral("Remove #") + tag.name + QStringLiteral("?"),
                                   QStringLiteral("The links will stay in your library. Only this tag will be removed from ")
                                       + LibraryText::linkCount(tag.count) + QStringLiteral("."));
    alert->setObjectName(QStringLiteral("removeTagAlert"));
    QPushButton* cancel = alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton* remove = alert->addButton(QStringLiteral("Remove tag"), QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("removeTagButton"));
    // Cancel is both the default and the escape button, so Return or Escape never removes the tag.
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    m_confirmation = alert;
    connect(alert, &QMessageBox::finished, this, [this, alert, remove] {
        // Taking the tag with std::exchange clears it on every outcome, and the tag is deleted
        // only when the clicked button was Remove and a tag was still pending.
        const std::optional<TagSummary> tag = std::exchange(m_deletingTag, std::nullopt);
        if (alert->clickedButton() == remove && tag)
            m_model.deleteTag(tag->name);
    });
    // open() shows the alert window-modally and returns at once; the result arrives through
    // finished.
    alert->open();
}

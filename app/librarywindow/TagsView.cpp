/*
 * Builds the tags screen and drives its rename and removal flows over a TagListModel shown in a
 * TagListView. A stacked body shows an empty-state page (index 0) or the list (index 1); refresh()
 * refills the model from shownTags() and updates the count and page. Library changes only mark the
 * screen dirty while it is hidden, and showEvent() refreshes it. A rename keeps the tag's name and
 * a draft; placeEditor() moves the single editor to that tag's row after every refresh, and
 * endRename() hides it. A removal is held in m_deletingTag until its confirmation dialog finishes.
 */
#include "TagsView.h"

#include "LibraryControls.h"
#include "TagListModel.h"
#include "TagListView.h"

#include "model/AppModel.h"

#include "icons/IconSet.h"
#include "theme/Theme.h"
#include "theme/PlainButton.h"
#include "theme/ThemedLabel.h"

#include "library/SavedLink.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

ThemedLabel* label(const QString& text, const QFont& font, std::optional<PaletteColor> color, QWidget* parent)
{
    auto* l = new ThemedLabel(text, parent);
    l->setFont(font);
    l->setColorRole(color);
    return l;
}

// Any order other than mostLinks reads "Alphabetical".
QString sortTitle(TagSummarySortOrder order)
{
    return order == TagSummarySortOrder::mostLinks ? QStringLiteral("Most links") : QStringLiteral("Alphabetical");
}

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
    // The 34 pixel side margins match the list's side inset, so the header lines up with the
    // cards.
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
    // With equal stretches on both sides, giving the count the back button's width keeps the
    // "TAGS" title centred.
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
    m_sortMenu = new MenuButton(sortLook, sortTitle(sortOrder()), this);
    m_sortMenu->setObjectName(QStringLiteral("tagSortMenuButton"));
    m_sortMenu->setHelp(QStringLiteral("Sort tags"));
    // The menu is filled by this callback, which marks the order stored at that moment with a
    // check.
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
    // An ignored vertical size policy stops a long list from growing the window; the body takes
    // the height the column gives it.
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
    // The empty page must be added first: refresh() selects the pages by index 0 and 1.
    m_body->addWidget(empty);

    m_tags = new TagListModel(this);
    m_list = new TagListView(*m_tags, m_body);
    connect(m_list, &TagListView::tagChosen, this, [this](int row) { choose(m_tags->tag(row)); });
    connect(m_list, &TagListView::renameRequested, this, [this](int row) { beginRename(m_tags->tag(row)); });
    connect(m_list, &TagListView::removeRequested, this, [this](int row) { askRemove(m_tags->tag(row)); });
    // The one editor is created here, so its signals are connected once for the life of the
    // screen.
    TagRenameEditor* editor = m_list->editor();
    // textEdited fires only on user typing, not on setText, so filling the field from m_draft does
    // not feed back into it.
    connect(editor->field(), &QLineEdit::textEdited, this, [this](const QString& text) { m_draft = text; });
    connect(editor, &TagRenameEditor::saveRequested, this, [this] {
        // A save with no row in rename mode is ignored.
        if (m_list->editorRow() >= 0)
            saveRename(m_tags->tag(m_list->editorRow()));
    });
    connect(editor, &TagRenameEditor::cancelRequested, this, &TagsView::cancelRename);
    m_body->addWidget(m_list);
    column->addWidget(m_body, 1);

    connect(&model, &AppModel::libraryChanged, this, [this] {
        m_dirty = true;
        // A hidden screen is only marked dirty and is rebuilt by showEvent when it appears.
        if (isVisible())
            refresh();
    });
    // The rows are built when the screen is first shown.
    m_count->setText(QString::number(shownTags().size()));
}

TagSummarySortOrder TagsView::sortOrder() const
{
    const auto& defaults = m_model.environment().defaults;
    // No defaults store, no stored value, or a value that is not a known order all give
    // alphabetical.
    const std::optional<QString> stored = defaults ? defaults->stringValue(sortOrderKey) : std::nullopt;
    return stored ? TagSummarySortOrders::fromRawValue(*stored).value_or(TagSummarySortOrder::alphabetical)
                  : TagSummarySortOrder::alphabetical;
}

void TagsView::setSortOrder(TagSummarySortOrder order)
{
    // Stored before refreshing, because shownTags() reads the order back from the defaults.
    if (const auto& defaults = m_model.environment().defaults)
        defaults->setString(sortOrderKey, TagSummarySortOrders::rawValue(order));
    m_sortMenu->setTitle(sortTitle(order));
    m_dirty = true;
    refresh();
}

QList<TagSummary> TagsView::shownTags() const
{
    // The model's summaries come by name, which is the alphabetical order; most links first is
    // then a stable sort on the count alone, which keeps equal counts by name.
    QList<TagSummary> tags = m_model.allTagSummaries();
    if (sortOrder() == TagSummarySortOrder::mostLinks) {
        std::stable_sort(tags.begin(), tags.end(),
                         [](const TagSummary& a, const TagSummary& b) { return a.count > b.count; });
    }
    return tags;
}

void TagsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_dirty)
        refresh();
}

void TagsView::resetView()
{
    m_editingTag.reset();
    m_draft.clear();
    // Clearing the pending tag before rejecting means the dialog's finished handler finds no tag
    // and removes nothing.
    m_deletingTag.reset();
    if (m_confirmation)
        m_confirmation->reject();
    m_sortMenu->setTitle(sortTitle(sortOrder()));
    m_dirty = true;
    refresh();
    // Done after refresh() so resetting the rows cannot bring back a current row or scroll
    // position.
    m_list->setCurrentIndex(QModelIndex());
    m_list->verticalScrollBar()->setValue(0);
}

void TagsView::refresh()
{
    const QList<TagSummary> shown = shownTags();
    m_count->setText(QString::number(shown.size()));
    m_body->setCurrentIndex(shown.isEmpty() ? 0 : 1);
    // The rows are replaced before placing the editor, since the renamed tag may have moved or
    // disappeared in the new list.
    m_tags->setTags(shown);
    placeEditor();
    m_dirty = false;
}

void TagsView::placeEditor()
{
    // A tag no longer listed gives -1, which hides the editor. An unchanged row returns early,
    // which keeps the field's text, cursor and focus as they are.
    const int row = m_editingTag ? m_tags->rowOf(*m_editingTag) : -1;
    if (row == m_list->editorRow())
        return;
    // Checked before moving the editor, because hiding it would take the focus with it.
    const bool hadFocus = m_list->editor()->isAncestorOf(QApplication::focusWidget());
    m_list->setEditorRow(row);
    if (row >= 0) {
        m_list->scrollTo(m_tags->index(row));
        QLineEdit* field = m_list->editor()->field();
        // The text is set only when it differs, so an existing cursor position or selection
        // survives.
        if (field->text() != m_draft)
            field->setText(m_draft);
        // Queued so the focus is given once the editor has been placed and shown; if it was hidden
        // again by then, nothing is focused.
        QMetaObject::invokeMethod(field, [field] {
            if (field->isVisible())
                field->setFocus(Qt::OtherFocusReason);
        }, Qt::QueuedConnection);
    } else if (hadFocus) {
        // The focus goes back to the list so it does not stay on the hidden editor.
        m_list->setFocus(Qt::OtherFocusReason);
    }
}

int TagsView::row(const QString& name) const
{
    return m_tags->rowOf(name);
}

QLineEdit* TagsView::renameField() const
{
    return m_list->editorRow() >= 0 ? m_list->editor()->field() : nullptr;
}

void TagsView::choose(const TagSummary& tag)
{
    m_model.selectTag(tag.name);
}

void TagsView::beginRename(const TagSummary& tag)
{
    m_editingTag = tag.name;
    m_draft = tag.name;
    // The field is set here too, because placeEditor() returns early when the editor is already on
    // this row and would leave the old text.
    m_list->editor()->field()->setText(m_draft);
    placeEditor();
}

void TagsView::setDraft(const QString& draft)
{
    m_draft = draft;
    m_list->editor()->field()->setText(draft);
}

void TagsView::endRename()
{
    // The tag is cleared first, so a later placeEditor() finds no row to edit.
    const std::optional<QString> renamed = std::exchange(m_editingTag, std::nullopt);
    const int row = m_list->editorRow();
    const bool hadFocus = m_list->editor()->isAncestorOf(QApplication::focusWidget());
    m_list->setEditorRow(-1);
    // The row is checked against the current count because a refresh may have removed rows.
    if (hadFocus && row >= 0 && row < m_tags->rowCount()) {
        // The keyboard goes back to the rename button of the row it left.
        m_list->setFocus(Qt::OtherFocusReason);
        m_list->setCurrent(row, TagListView::Part::rename);
    }
}

void TagsView::cancelRename()
{
    // The draft keeps its text; the next rename starts from that row's name.
    endRename();
}

void TagsView::saveRename(const TagSummary& tag)
{
    // Normalizing may empty the draft or change it. For example, renaming "Work" with the draft
    // "work" compares equal ignoring case and is cancelled.
    const QStringList normalized = SavedLink::normalizedTags({m_draft});
    if (normalized.isEmpty() || tag.name.compare(normalized.first(), Qt::CaseInsensitive) == 0) {
        // Nothing left of the draft, or only the letter case differs: nothing to apply.
        cancelRename();
        return;
    }
    if (m_model.renameTag(tag.name, normalized.first())) {
        endRename();
        // A rename saved from the keyboard leaves the focus on the row under its new name.
        const int renamed = m_tags->rowOf(normalized.first());
        // hasFocus() is true here when endRename() has just moved the focus back from the editor.
        if (m_list->hasFocus() && renamed >= 0)
            m_list->setCurrent(renamed, TagListView::Part::rename);
    }
    // Refused: the row stays in rename mode with the typed name.
}

void TagsView::askRemove(const TagSummary& tag)
{
    // While a confirmation is open, further remove requests are ignored; the QPointer turns null
    // once the dialog is destroyed.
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
    // Cancel is both the default and the escape button, so Return or Escape never removes a tag.
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    m_confirmation = alert;
    connect(alert, &QMessageBox::finished, this, [this, alert, remove] {
        // The pending tag is cleared however the dialog ends, and only a click on "Remove tag"
        // deletes it.
        const std::optional<TagSummary> tag = std::exchange(m_deletingTag, std::nullopt);
        if (alert->clickedButton() == remove && tag)
            m_model.deleteTag(tag->name);
    });
    // open() shows the dialog window-modal and returns at once; the outcome arrives through
    // finished.
    alert->open();
}

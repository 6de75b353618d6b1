/*
 * Shows the captured tabs of the draft this view was opened for as a checkable list and turns
 * every click into a whole new selection sent to the app model. Nothing is changed locally: the
 * model's tabSelectionChanged signal runs showDraft, which copies the draft into the list model,
 * hides the body when the draft is not this view's, and updates the count, the Save title and the
 * list height. TabSelectionListModel keeps its own copy of the draft so the rows never point into
 * the model, and TabSelectionRowDelegate paints each row from that copy. Save and Cancel, by click
 * or by Return and Escape, go through guards that check for this view's draft first.
 */
#include "TabSelectionView.h"

#include "EditorControls.h"
#include "EditorParts.h"
#include "theme/PlainButton.h"
#include "RowPainting.h"
#include "UserDefaults.h"
#include "model/AppModel.h"
#include "theme/DomainIcon.h"
#include "theme/DomainIconCache.h"
#include "theme/Palette.h"
#include "theme/SheetHeading.h"
#include "theme/Theme.h"
#include "theme/ThemedLabel.h"
#include "theme/TickList.h"
#include "theme/TuckleButton.h"
#include "theme/TuckleSurface.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Each link has 58 px, its 42 px tile centred in them (the list is 58 px a link).
constexpr int rowPitch = 58;
// The list stops growing here and scrolls: 360 / 58 is about six rows, so a seventh link already
// gives 406, which is capped.
constexpr int maxListHeight = 360;
// Left and right inset of a row's contents, in pixels.
constexpr qreal rowPadding = 10;
// Gap between the check mark and the site tile, and between the tile and the text.
constexpr qreal itemSpacing = 11;

} // namespace

// The rows of the view: the links of the model's draft while it is the view's own.
class TabSelectionListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // A null draft empties the list. A draft with the same id as the copy on hand is taken to have
    // the same links, so only the selection can differ; anything else resets the whole model.
    void setDraft(const TabSelectionDraft* draft)
    {
        // Both drafts must exist for the ids to be compared; otherwise the reset path handles
        // them.
        const bool sameLinks = draft && m_draft && draft->id == m_draft->id;
        if (sameLinks) {
            // The whole draft is copied again so that the selection read by data() is current.
            m_draft = *draft;
            // A dataChanged over an empty range would be invalid, so nothing is emitted when there
            // are no links.
            if (!m_draft->links.isEmpty())
                Q_EMIT dataChanged(index(0), index(int(m_draft->links.size()) - 1),
                                   {Qt::CheckStateRole});
            return;
        }
        // A reset is needed here because the number of rows may change.
        beginResetModel();
        m_draft = draft ? std::optional(*draft) : std::nullopt;
        endResetModel();
    }

    const std::optional<TabSelectionDraft>& draft() const { return m_draft; }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A flat list: only the invalid root has children, and no draft means no rows.
        return parent.isValid() || !m_draft ? 0 : int(m_draft->links.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Rows outside the current copy give an empty value instead of reaching past the links.
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const SavedLink& link = m_draft->links.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return link.title;
        case Qt::AccessibleDescriptionRole:
            return link.domain();
        case Qt::CheckStateRole:
            // The check state comes from the draft's selected ids, not from the view's own
            // selection, so it always matches what the model last reported.
            return m_draft->selected.contains(link.id) ? Qt::Checked : Qt::Unchecked;
        default:
            return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // The model has no setData, so clicking a check changes nothing here; toggling goes
        // through the view's clicked handler instead.
        return QAbstractListModel::flags(index) | Qt::ItemIsUserCheckable;
    }

    // The caller must pass a row that is in range while a draft is present, as the delegate does
    // for the rows it paints.
    const SavedLink& link(int row) const { return m_draft->links.at(row); }

private:
    std::optional<TabSelectionDraft> m_draft;
};

namespace {

// One row: check mark, site tile, title over site.
class TabSelectionRowDelegate : public QStyledItemDelegate {
public:
    // The fonts are made once here instead of on every paint.
    TabSelectionRowDelegate(DomainIconCache& icons, QObject* parent)
        : QStyledItemDelegate(parent), m_icons(icons), m_titleFont(Theme::font(12, QFont::Medium)),
          m_domainFont(Theme::font(10))
    {
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // Every row is the same height, which matches setUniformItemSizes, so the view can measure
        // one row and use that size for all.
        return QSize(option.rect.width(), rowPitch);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        // This delegate is only installed on a view whose model is a TabSelectionListModel, which
        // makes the cast valid.
        const auto* rows = static_cast<const TabSelectionListModel*>(index.model());
        const SavedLink& link = rows->link(index.row());
        const AppAppearance appearance = Theme::appearanceOf(option.widget);
        const QRectF row(option.rect);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Lays out from left to right. The check is centred at padding plus half its side, the
        // tile follows after one gap, and the text takes what remains up to the right padding.
        qreal x = row.left() + rowPadding;
        TickList::paintCheck(*painter, QPointF(x + TickList::checkSide / 2.0, row.center().y()),
                             index.data(Qt::CheckStateRole).toInt() == Qt::Checked, appearance);
        x += TickList::checkSide + itemSpacing;
        const QString domain = link.domain();
        DomainIcon::paint(*painter,
                          QRectF(x, row.center().y() - DomainIcon::side / 2.0, DomainIcon::side,
                                 DomainIcon::side),
                          domain,
                          m_icons.image(link.url, link.iconURL), appearance);
        x += DomainIcon::side + itemSpacing;
        // Title and domain are drawn as two lines with 3 px between them.
        RowPainting::paintTwoLines(*painter,
                                   QRectF(x, row.top(), row.right() - rowPadding - x, row.height()),
                                   link.title, m_titleFont, domain, m_domainFont, 3, appearance);
        // Restoring the painter matters because it is shared by every row the view paints.
        painter->restore();
    }

private:
    DomainIconCache& m_icons;
    QFont m_titleFont;
    QFont m_domainFont;
};

} // namespace

TabSelectionView::TabSelectionView(AppModel& model, const QUuid& draftID, QWidget* parent)
    : QWidget(parent), m_model(model), m_draftID(draftID), m_icons(new DomainIconCache(this)),
      m_rows(new TabSelectionListModel(this))
{
    setObjectName(QStringLiteral("tabSelectionView"));
    setFixedWidth(fixedWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(28, 28, 28, 28);
    root->setSpacing(18);
    // With no constraint the layout does not force a size on the widget, so its height can follow
    // the content.
    root->setSizeConstraint(
        QLayout::SetNoConstraint); // the height follows the content (see showDraft)
    root->addWidget(sheetHeading(
        QStringLiteral("Choose what stays."),
        QStringLiteral("Select the tabs you want to save. Nothing closes in your browser.")));

    m_body = new QWidget;
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(18);
    root->addWidget(m_body);

    m_selection = TickList::controls();
    body->addLayout(m_selection.layout);

    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("tabsListView"));
    m_list->setModel(m_rows);
    // The delegate is owned by the list and borrows the icon cache owned by this view.
    m_list->setItemDelegate(new TabSelectionRowDelegate(*m_icons, m_list));
    m_list->setUniformItemSizes(true);
    usePaintedList(m_list);
    m_listSurface = tuckleSurface(m_list, 14, false);
    body->addWidget(m_listSurface);

    m_cancelButton = EditorParts::cancelButton();
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_saveButton = new SageButton(saveTitle(0));
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    body->addLayout(EditorParts::footer(m_cancelButton, m_saveButton));

    connect(m_selection.selectAll, &QAbstractButton::clicked, this, [this] { select(true); });
    connect(m_selection.selectNone, &QAbstractButton::clicked, this, [this] { select(false); });
    connect(m_list, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { toggle(index.row()); });
    connect(m_cancelButton, &QAbstractButton::clicked, this, &TabSelectionView::cancel);
    connect(m_saveButton, &QAbstractButton::clicked, this, &TabSelectionView::save);
    // When a site icon finishes loading, only the list's viewport is repainted, so tiles drawn
    // earlier without the icon are drawn again.
    connect(m_icons, &DomainIconCache::imageLoaded, m_list->viewport(),
            qOverload<>(&QWidget::update));
    // This connection is the only way new state reaches the view; every action below only writes
    // to the model.
    connect(&m_model, &AppModel::tabSelectionChanged, this, &TabSelectionView::showDraft);

    // The panel's keys: Return saves, Escape cancels, wherever the focus is in the window.
    EditorParts::addReturnShortcuts(this, [this] { save(); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // A window-wide context lets Escape work even while the focus is inside the list.
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &TabSelectionView::cancel);

    Theme::tuckleAppearance(this, *model.environment().defaults);
    EditorParts::keepHeightFitted(this);
    // Fills the view from whatever the model already holds, since no signal may arrive before the
    // panel is shown.
    showDraft();
}

TabSelectionView::~TabSelectionView() = default;

int TabSelectionView::listHeight(int links)
{
    // For example, 3 links give 174 px and 10 links give 360.
    return qMin(rowPitch * links, maxListHeight);
}

QString TabSelectionView::saveTitle(int selected)
{
    return selected == 1 ? QStringLiteral("Save tab")
                         : QStringLiteral("Save %1 tabs").arg(selected);
}

const TabSelectionDraft* TabSelectionView::draft() const
{
    const std::optional<TabSelectionDraft>& selection = m_model.tabSelection();
    // Any other draft the model holds counts as none, so a view left open for an older draft falls
    // back to showing just its heading.
    return selection && selection->id == m_draftID ? &*selection : nullptr;
}

void TabSelectionView::showDraft()
{
    const TabSelectionDraft* current = draft();
    m_rows->setDraft(current);
    // Without this view's draft only the heading stays visible.
    m_body->setVisible(current != nullptr);
    if (current) {
        const int selected = int(current->selected.size());
        m_selection.showCount(selected);
        m_saveButton->setText(saveTitle(selected));
        // Save is off while nothing is selected; save() checks the same condition for the Return
        // shortcut.
        m_saveButton->setEnabled(selected > 0);
        // A new title such as "Save 12 tabs" can be wider, so the layout is asked to measure the
        // button again.
        m_saveButton->updateGeometry();
        m_list->setFixedHeight(listHeight(int(current->links.size())));
    }
}

void TabSelectionView::toggle(int row)
{
    const TabSelectionDraft* current = draft();
    // Ignores clicks that arrive when there is no draft, or a row outside the links of the current
    // draft.
    if (!current || row < 0 || row >= current->links.size())
        return;
    QSet<QUuid> selected = current->selected;
    const QUuid id = current->links.at(row).id;
    // QSet::remove reports whether the id was present, so one lookup either clears a checked link
    // or adds an unchecked one.
    if (!selected.remove(id))
        selected.insert(id);
    // The complete set is sent to the model; the new check marks appear once showDraft runs again.
    m_model.updateTabSelection(selected);
}

void TabSelectionView::select(bool all)
{
    const TabSelectionDraft* current = draft();
    if (!current)
        return;
    // Select none sends this empty set.
    QSet<QUuid> selected;
    if (all) {
        for (const SavedLink& link : current->links)
            selected.insert(link.id);
    }
    m_model.updateTabSelection(selected);
}

void TabSelectionView::save()
{
    const TabSelectionDraft* current = draft();
    // Return reaches this even while the button is disabled, so the empty case is checked here.
    if (!current || current->selected.isEmpty())
        return;
    m_model.saveTabSelection();
}

void TabSelectionView::cancel()
{
    // Without this check a stale view could clear a draft that belongs to another view.
    if (!draft())
        return;
    m_model.setTabSelection(std::nullopt);
    // The close callback is optional; the draft is cleared whether or not one is set.
    if (m_model.closeTabSelection)
        m_model.closeTabSelection();
}

void TabSelectionView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The focus goes to Save only when the body is shown and something is selected.
    if (m_saveButton->isEnabled() && m_body->isVisible())
        m_saveButton->setFocus(Qt::OtherFocusReason);
}

void TabSelectionView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The widget paints its own background in the palette's paper colour, over its whole rect.
    painter.fillRect(rect(), Palette::color(PaletteColor::paper, this));
}

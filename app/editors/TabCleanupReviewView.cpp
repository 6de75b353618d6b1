/*
 * A window-modal sheet that lists one cleanup review's tabs, grouped by website, each with a tick.
 * It holds no selection of its own. draft() looks up the model's current review and returns it
 * only while its id is m_draftID. showDraft runs on every cleanupReviewChanged, pushes that review
 * into TabCleanupListModel and refreshes the count, the Close button and the list height. Clicks
 * and Select all/none build a whole new selection set and hand it to the model, whose change
 * signal then repaints. The list is flat: a header entry for each website, then one entry per tab.
 * TabCleanupRowDelegate draws each tab entry as a slice of one card shared by its website.
 */
#include "TabCleanupReviewView.h"

#include "EditorControls.h"
#include "EditorParts.h"
#include "search/NameOrder.h"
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
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// An estimated height per tab, used only by listHeight and separate from the real entry heights.
// For example, 7 tabs give 385 px, while 8 tabs give 440, capped at 390.
constexpr int tabPitch = 55;
constexpr int maxListHeight = 390;
constexpr int blockSpacing = 14; // between two websites
constexpr int headerSpacing = 6; // between a website's name and its tabs
constexpr int rowHeight = 46;    // 9 + the 28 px icon frame + 9
constexpr int rowSpacing = 3;
// The horizontal padding at both ends of a tab row.
constexpr qreal rowInset = 9;
// The gap between the tick, the tile frame and the text.
constexpr qreal itemSpacing = 10;
constexpr qreal iconFrame = 28;
constexpr qreal iconScale = 0.65;
constexpr qreal surfaceRadius = 12;

QFont headerFont()
{
    return Theme::font(11, QFont::DemiBold);
}
QFont headerCountFont()
{
    return Theme::font(10);
}

} // namespace

// The entries of the list: each website's name, then its tabs on one card.
class TabCleanupListModel : public QAbstractListModel {
public:
    // One flat entry. Headers use domain, groupSize and height. Tab entries also carry the tab,
    // its id and their place on the website's card. height is what the delegate's sizeHint
    // returns.
    struct Entry {
        bool isHeader = false;
        bool firstGroup = false;
        QString domain;
        int groupSize = 0;
        BrowserTabSnapshot tab;
        // Taken from tab.id() once, so CheckStateRole and toggle compare against the selection
        // without asking the tab again.
        QString tabID;
        int height = 0;
        int cardOffset = 0; // a tab's top within its website's card
        int cardHeight = 0;
    };

    using QAbstractListModel::QAbstractListModel;

    // When the new draft has the same id, the entries are kept and only the tick states are
    // reported changed, with no model reset; the tabs are taken to be the same. A different id, or
    // no draft, rebuilds every entry inside a reset.
    void setDraft(const TabCleanupDraft* draft)
    {
        if (draft && m_draft && draft->id == m_draft->id) {
            m_draft = *draft;
            // The guard keeps index(-1) out of dataChanged when the draft has no tabs.
            if (!m_entries.isEmpty())
                Q_EMIT dataChanged(index(0), index(int(m_entries.size()) - 1),
                                   {Qt::CheckStateRole});
            return;
        }
        beginResetModel();
        m_draft = draft ? std::optional(*draft) : std::nullopt;
        m_entries.clear();
        if (m_draft) {
            // The header line's height is rounded up, so the integer entry height never cuts the
            // name short.
            const int headerLine = qCeil(QFontMetricsF(headerFont()).height());
            bool first = true;
            for (const TabCleanupReviewView::Group& group :
                 TabCleanupReviewView::grouped(m_draft->tabs)) {
                Entry header;
                header.isHeader = true;
                header.firstGroup = first;
                header.domain = group.domain;
                header.groupSize = int(group.tabs.size());
                // The first website has no gap above it. A later one with a 14 px line is 14 + 14
                // + 6 = 34 tall.
                header.height = (first ? 0 : blockSpacing) + headerLine + headerSpacing;
                m_entries.append(header);
                // The card covers every row plus the gaps between them: 3 tabs give 3 × 49 − 3 =
                // 144.
                const int cardHeight =
                    int(group.tabs.size()) * (rowHeight + rowSpacing) - rowSpacing;
                for (qsizetype i = 0; i < group.tabs.size(); ++i) {
                    Entry row;
                    row.domain = group.domain;
                    row.tab = group.tabs[i];
                    row.tabID = row.tab.id();
                    // Each row except the last carries the gap below it. With 3 tabs the heights
                    // are 49, 49, 46 (144 in all, the card's height) and the offsets are 0, 49,
                    // 98.
                    row.height = rowHeight + (i + 1 < group.tabs.size() ? rowSpacing : 0);
                    row.cardOffset = int(i) * (rowHeight + rowSpacing);
                    row.cardHeight = cardHeight;
                    m_entries.append(row);
                }
                first = false;
            }
        }
        endResetModel();
    }

    const std::optional<TabCleanupDraft>& draft() const { return m_draft; }
    const Entry& entry(int row) const { return m_entries.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_entries.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const Entry& e = m_entries.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return e.isHeader ? e.domain : e.tab.title;
        case Qt::AccessibleDescriptionRole:
            return e.isHeader ? QString::number(e.groupSize)
                              : e.tab.browserName + QStringLiteral(" · ") + e.tab.url;
        case Qt::CheckStateRole:
            if (e.isHeader)
                return {};
            // Tab entries exist only while a draft is set, so m_draft is present here.
            return m_draft->selected.contains(e.tabID) ? Qt::Checked : Qt::Unchecked;
        default:
            return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // Headers are enabled but never checkable. The view's clicked still reaches toggle for
        // them, and toggle ignores header rows.
        if (!index.isValid() || m_entries.at(index.row()).isHeader)
            return Qt::ItemIsEnabled;
        return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
    }

private:
    std::optional<TabCleanupDraft> m_draft;
    QList<Entry> m_entries;
};

namespace {

// A website's name and tab count, or one tab on its website's card: check mark, site tile,
// title over browser and address.
class TabCleanupRowDelegate : public QStyledItemDelegate {
public:
    TabCleanupRowDelegate(DomainIconCache& icons, QObject* parent)
        : QStyledItemDelegate(parent), m_icons(icons), m_titleFont(Theme::font(12, QFont::Medium)),
          m_detailFont(Theme::font(9))
    {
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto* rows = static_cast<const TabCleanupListModel*>(index.model());
        // The list's own width, and the entry's precomputed height.
        return QSize(option.rect.width(), rows->entry(index.row()).height);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        const auto* rows = static_cast<const TabCleanupListModel*>(index.model());
        const TabCleanupListModel::Entry& e = rows->entry(index.row());
        const AppAppearance appearance = Theme::appearanceOf(option.widget);
        const QRectF item(option.rect);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (e.isHeader)
            paintHeader(*painter, item, e, appearance);
        else
            paintTab(*painter, item, e, index.data(Qt::CheckStateRole).toInt() == Qt::Checked,
                     appearance);
        painter->restore();
    }

private:
    void paintHeader(QPainter& painter, const QRectF& item, const TabCleanupListModel::Entry& e,
                     AppAppearance appearance) const
    {
        const QFontMetricsF nameMetrics(headerFont());
        const QFontMetricsF countMetrics(headerCountFont());
        // The name line sits at the bottom of the header entry, headerSpacing above the first tab,
        // so a later group's blockSpacing ends up above the name.
        const QRectF line(item.left(), item.bottom() + 1 - headerSpacing - nameMetrics.height(),
                          item.width(), nameMetrics.height());
        const QString count = QString::number(e.groupSize);
        const qreal countWidth = countMetrics.horizontalAdvance(count);
        // The name is capped so that the count and its 8 px gap still fit. The count follows
        // straight after the name instead of being right-aligned.
        const qreal nameWidth =
            qMin(nameMetrics.horizontalAdvance(e.domain), line.width() - countWidth - 8);
        painter.setPen(Palette::color(PaletteColor::muted, appearance));
        painter.setFont(headerFont());
        painter.drawText(QRectF(line.left(), line.top(), nameWidth, line.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         nameMetrics.elidedText(e.domain, Qt::ElideRight, nameWidth));
        painter.setFont(headerCountFont());
        painter.drawText(
            QRectF(line.left() + nameWidth + 8, line.top(), countWidth + 1, line.height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, count);
    }

    void paintTab(QPainter& painter, const QRectF& item, const TabCleanupListModel::Entry& e,
                  bool checked, AppAppearance appearance) const
    {
        // This tab's slice of its website's card: the whole card drawn, clipped to the slice.
        painter.save();
        painter.setClipRect(item);
        // The whole card is drawn, shifted up by this row's offset and clipped to the row. Only
        // the first and last rows therefore show rounded corners. For example, the second of three
        // rows draws the card from 49 px above its own top.
        TuckleSurface::paint(
            painter, QRectF(item.left(), item.top() - e.cardOffset, item.width(), e.cardHeight),
            surfaceRadius, false, appearance);
        painter.restore();

        // The contents are centred in the 46 px row, not in the full item, which also holds the
        // gap below.
        const QRectF row(item.left(), item.top(), item.width(), rowHeight);
        qreal x = row.left() + rowInset;
        TickList::paintCheck(painter, QPointF(x + TickList::checkSide / 2.0, row.center().y()),
                             checked, appearance);
        x += TickList::checkSide + itemSpacing;

        // The site tile at 0.65 of its size, centred in a 28 × 28 frame.
        QRectF tile(0, 0, DomainIcon::side * iconScale, DomainIcon::side * iconScale);
        tile.moveCenter(QPointF(x + iconFrame / 2, row.center().y()));
        // The image may not be loaded yet. The cache's imageLoaded signal repaints the viewport,
        // which paints the row again.
        DomainIcon::paint(painter, tile, e.tab.domain(), m_icons.image(e.tab.url, std::nullopt),
                          appearance);
        x += iconFrame + itemSpacing;

        // The text takes whatever is left after the tile, up to the right padding.
        RowPainting::paintTwoLines(
            painter, QRectF(x, row.top(), row.right() - rowInset - x, row.height()), e.tab.title,
            m_titleFont, e.tab.browserName + QStringLiteral(" · ") + e.tab.url, m_detailFont, 3,
            appearance);
    }

    DomainIconCache& m_icons;
    QFont m_titleFont;
    QFont m_detailFont;
};

} // namespace

// Groups tabs by domain in first-seen order; within a group the tabs keep their order. The groups
// are then stably sorted by NameOrder, so domains that compare equal keep first-seen order. For
// example, a.com, b.com, a.com give a.com (tabs 1 and 3) then b.com (tab 2). positions indexes the
// list as it stood before the sort, which happens only after all tabs are placed.
QList<TabCleanupReviewView::Group>
TabCleanupReviewView::grouped(const QList<BrowserTabSnapshot>& tabs)
{
    QList<Group> groups;
    QHash<QString, qsizetype> positions;
    for (const BrowserTabSnapshot& tab : tabs) {
        const QString domain = tab.domain();
        const auto found = positions.constFind(domain);
        if (found != positions.constEnd()) {
            groups[*found].tabs.append(tab);
            continue;
        }
        positions.insert(domain, groups.size());
        groups.append(Group{domain, {tab}});
    }
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
        return NameOrder::compare(a.domain, b.domain) < 0;
    });
    return groups;
}

int TabCleanupReviewView::listHeight(int tabs)
{
    return qMin(tabPitch * tabs, maxListHeight);
}

// The plural form covers zero too: "Close 0 tabs" is the title before any draft shows.
QString TabCleanupReviewView::closeTitle(int selected)
{
    return selected == 1 ? QStringLiteral("Close 1 tab")
                         : QStringLiteral("Close %1 tabs").arg(selected);
}

// The icon cache and the list model are children of the dialog and live as long as it does.
TabCleanupReviewView::TabCleanupReviewView(AppModel& model, const QUuid& draftID, QWidget* parent)
    : QDialog(parent), m_model(model), m_draftID(draftID), m_icons(new DomainIconCache(this)),
      m_rows(new TabCleanupListModel(this))
{
    setObjectName(QStringLiteral("tabCleanupReviewView"));
    setWindowTitle(QStringLiteral("Review tabs to close"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(fixedWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(28, 28, 28, 28);
    root->setSpacing(18);
    root->setSizeConstraint(
        QLayout::SetNoConstraint); // the height follows the content (see showDraft)
    root->addWidget(sheetHeading(QStringLiteral("Review tabs to close"),
                                 QStringLiteral("Cleanup only includes websites you selected. "
                                                "Uncheck anything you want to keep open.")));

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
    // The delegate is parented to the list and holds a reference to m_icons.
    m_list->setItemDelegate(new TabCleanupRowDelegate(*m_icons, m_list));
    usePaintedList(m_list);
    body->addWidget(m_list);

    m_cancelButton = EditorParts::cancelButton();
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_closeButton = new SageButton(closeTitle(0));
    m_closeButton->setObjectName(QStringLiteral("closeTabsButton"));
    body->addLayout(EditorParts::footer(m_cancelButton, m_closeButton));

    connect(m_selection.selectAll, &QAbstractButton::clicked, this, [this] { select(true); });
    connect(m_selection.selectNone, &QAbstractButton::clicked, this, [this] { select(false); });
    // Every click goes to toggle, which ignores header rows.
    connect(m_list, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { toggle(index.row()); });
    connect(m_cancelButton, &QAbstractButton::clicked, this, &TabCleanupReviewView::reject);
    connect(m_closeButton, &QAbstractButton::clicked, this, &TabCleanupReviewView::confirm);
    // A newly loaded site image repaints the list.
    connect(m_icons, &DomainIconCache::imageLoaded, m_list->viewport(),
            qOverload<>(&QWidget::update));
    // Every change to the model's review, selection included, refreshes the whole view.
    connect(&m_model, &AppModel::cleanupReviewChanged, this, &TabCleanupReviewView::showDraft);

    // Return closes the ticked tabs; Escape is the dialog's own reject().
    EditorParts::addReturnShortcuts(this, [this] { confirm(); });

    Theme::tuckleAppearance(this, *model.environment().defaults);
    EditorParts::keepHeightFitted(this);
    // Runs once all widgets exist, to set the first state. With no matching review the body stays
    // hidden.
    showDraft();
}

TabCleanupReviewView::~TabCleanupReviewView() = default;

// Null when the model holds no review or a different one, so a sheet left over from an earlier
// review shows nothing and ignores input. The pointer refers into the model's optional, so callers
// fetch it again after calling into the model, as confirm does.
const TabCleanupDraft* TabCleanupReviewView::draft() const
{
    const std::optional<TabCleanupDraft>& review = m_model.cleanupReview();
    return review && review->id == m_draftID ? &*review : nullptr;
}

void TabCleanupReviewView::showDraft()
{
    const TabCleanupDraft* current = draft();
    m_rows->setDraft(current);
    // Without a draft only the heading stays visible.
    m_body->setVisible(current != nullptr);
    if (current) {
        const int selected = int(current->selected.size());
        m_selection.showCount(selected);
        m_closeButton->setText(closeTitle(selected));
        // Close is off while nothing is ticked; confirm checks the same thing for the Return
        // shortcut.
        m_closeButton->setEnabled(selected > 0);
        m_closeButton->updateGeometry();
        // The list height follows the tab count, not the real entry heights, and scrolls beyond
        // 390 px.
        m_list->setFixedHeight(listHeight(int(current->tabs.size())));
    }
}

void TabCleanupReviewView::toggle(int row)
{
    const TabCleanupDraft* current = draft();
    if (!current || row < 0 || row >= m_rows->rowCount() || m_rows->entry(row).isHeader)
        return;
    QSet<QString> selected = current->selected;
    const QString id = m_rows->entry(row).tabID;
    // remove reports whether the id was ticked, so one call either unticks it or falls through to
    // tick it.
    if (!selected.remove(id))
        selected.insert(id);
    // Nothing repaints here. The model's signal reaches showDraft, whose same-id setDraft sends
    // dataChanged.
    m_model.updateCleanupSelection(selected);
}

void TabCleanupReviewView::select(bool all)
{
    const TabCleanupDraft* current = draft();
    if (!current)
        return;
    QSet<QString> selected;
    // Select none sends an empty set.
    if (all) {
        for (const BrowserTabSnapshot& tab : current->tabs)
            selected.insert(tab.id());
    }
    m_model.updateCleanupSelection(selected);
}

void TabCleanupReviewView::confirm()
{
    const TabCleanupDraft* current = draft();
    if (!current || current->selected.isEmpty())
        return;
    // The dialog accepts only when the model no longer holds this review afterwards; otherwise the
    // sheet stays open.
    m_model.confirmCleanupReview();
    if (!draft())
        accept();
}

// Ends only this sheet's own review: a different review that has replaced it in the model is left
// alone.
void TabCleanupReviewView::done(int result)
{
    // However the sheet ends (Cancel, Escape and the window's close button reject it), the
    // review it was opened for ends with it; only the Close button closes tabs.
    if (draft())
        m_model.setCleanupReview(std::nullopt);
    QDialog::done(result);
}

void TabCleanupReviewView::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Focus goes to Close only when it can act and the list is shown.
    if (m_closeButton->isEnabled() && m_body->isVisible())
        m_closeButton->setFocus(Qt::OtherFocusReason);
}

void TabCleanupReviewView::paintEvent(QPaintEvent*)
{
    // Fills the whole dialog with the paper colour instead of the dialog's default background.
    QPainter painter(this);
    painter.fillRect(rect(), Palette::color(PaletteColor::paper, this));
}

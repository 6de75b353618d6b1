/*
 * Builds the tab search panel: a search field, a header with section title, tab count and refresh,
 * an optional message line, an empty state, the results list and a footer of key hints. It keeps
 * no search state of its own; each signal from the shared tab-search model calls a show method
 * that reads the model again and updates the matching widgets. Typing, Return, the arrow keys,
 * Escape and Ctrl+1 to Ctrl+9 are all passed to the model. After any change to the rows or the
 * message, fitHeight fixes the view's height, so a panel sized from the view follows its content.
 */
#include "TabSearchView.h"

#include "EditorControls.h"
#include "theme/PlainButton.h"
#include "TabSearchList.h"
#include "UserDefaults.h"
#include "browser/TabSearchModel.h"
#include "model/AppModel.h"
#include "theme/SymbolTile.h"
#include "theme/DomainIconCache.h"
#include "theme/Palette.h"
#include "theme/Shapes.h"
#include "theme/SheetHeading.h"
#include "theme/Theme.h"
#include "theme/ThemedLabel.h"
#include "theme/TuckleButton.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

ThemedLabel* mutedLabel(const QString& text, qreal pixelSize)
{
    auto* label = new ThemedLabel(text);
    label->setFont(Theme::font(pixelSize));
    label->setColorRole(PaletteColor::muted);
    return label;
}

QString countText(qsizetype tabs)
{
    // Untranslated, the count reads in the plural for every number.
    return QStringLiteral("%1 tabs in your browsers").arg(tabs);
}

} // namespace

TabSearchView::TabSearchView(AppModel& model, QWidget* parent)
    : QWidget(parent), m_search(model.tabSearch()), m_icons(new DomainIconCache(this)),
      m_rows(new TabSearchListModel(m_search, this)),
      m_delegate(new TabSearchRowDelegate(m_search, *m_icons, this))
{
    setObjectName(QStringLiteral("tabSearchView"));
    setFixedWidth(fixedWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The layout must exist before the connections below, which use m_list, m_field and the
    // buttons.
    buildLayout();
    Theme::tuckleAppearance(this, *model.environment().defaults);

    connect(&m_search, &TabSearchModel::queryChanged, this, &TabSearchView::showQuery);
    connect(&m_search, &TabSearchModel::resultsChanged, this, &TabSearchView::showResults);
    connect(&m_search, &TabSearchModel::tabsChanged, this, &TabSearchView::showResults);
    // Loading changes both the spinner and the empty state's title, so both are refreshed.
    connect(&m_search, &TabSearchModel::loadingChanged, this, [this] {
        showBusy();
        showResults();
    });
    connect(&m_search, &TabSearchModel::switchingChanged, this, &TabSearchView::showBusy);
    connect(&m_search, &TabSearchModel::savingChanged, this, &TabSearchView::showBusy);
    connect(&m_search, &TabSearchModel::messageChanged, this, &TabSearchView::showMessage);
    connect(&m_search, &TabSearchModel::selectedIndexChanged, this, &TabSearchView::showSelection);
    // Site images arrive later than the rows that need them; each one repaints the list.
    connect(m_icons, &DomainIconCache::imageLoaded, m_list->viewport(),
            qOverload<>(&QWidget::update));

    // textEdited fires only for user edits, so setText in showQuery does not loop back into
    // setQuery.
    connect(m_field, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_search.setQuery(text); });
    // Return switches to the highlighted row; activateRow ignores an index with no row.
    connect(m_field, &QLineEdit::returnPressed, this,
            [this] { activateRow(m_search.selectedIndex()); });
    // The filter takes Up and Down before the line edit sees them.
    m_field->installEventFilter(this);
    connect(m_escButton, &QAbstractButton::clicked, this, &TabSearchView::dismiss);
    connect(m_refreshButton, &QAbstractButton::clicked, this, [this] { m_search.refresh(); });

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Active while focus is anywhere inside the view, including the search field.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &TabSearchView::dismiss);
    for (int row = 0; row < TabSearchRowDelegate::jumpRows; ++row) {
        // Row 0 gets Ctrl+1 through row 8 with Ctrl+9; on macOS Qt maps CTRL to Command, matching
        // the "⌘" hints.
        auto* jump = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + row)), this);
        jump->setContext(Qt::WidgetWithChildrenShortcut);
        connect(jump, &QShortcut::activated, this, [this, row] { activateRow(row); });
    }

    // Brings the widgets up to date with whatever query, results and message the model already
    // holds.
    m_field->setText(m_search.query());
    showQuery();
    showResults();
    showBusy();
    showMessage();
}

TabSearchView::~TabSearchView() = default;

int TabSearchView::listHeight(int results)
{
    // Three results give 3 × 55 = 165 px; more than visibleRows are capped and the rest scroll.
    return qMin(results, visibleRows) * TabSearchRowDelegate::rowHeight;
}

void TabSearchView::buildLayout()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // The height follows the content; the host sizes its panel from it.
    root->setSizeConstraint(QLayout::SetNoConstraint);

    // The search row.
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(18, 16, 18, 16);
    searchRow->setSpacing(12);
    auto* magnifier = new SymbolTile(QStringLiteral("magnifyingglass"), 18, QSize(22, 22));
    magnifier->setSymbolColor(PaletteColor::sage);
    searchRow->addWidget(magnifier);
    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("searchLineEdit"));
    m_field->setPlaceholderText(QStringLiteral("Find an open tab…"));
    m_field->setFrame(false);
    m_field->setFont(Theme::font(19));
    QPalette fieldPalette = m_field->palette();
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(fieldPalette);
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    searchRow->addWidget(m_field, 1);
    m_spinner = new BusySpinner;
    m_spinner->setObjectName(QStringLiteral("busySpinner"));
    searchRow->addWidget(m_spinner);
    m_escButton = new QuietButton(QStringLiteral("esc"));
    m_escButton->setObjectName(QStringLiteral("dismissButton"));
    m_escButton->setLabelFont(Theme::monospacedFont(10));
    m_escButton->setFocusPolicy(Qt::NoFocus);
    searchRow->addWidget(m_escButton);
    root->addLayout(searchRow);
    root->addWidget(new Divider);

    // The header line: section title, count and refresh.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(18, 10, 18, 10);
    header->setSpacing(8);
    m_sectionTitle = fieldLabel(QStringLiteral("OPEN TABS"));
    m_sectionTitle->setObjectName(QStringLiteral("sectionTitleLabel"));
    header->addWidget(m_sectionTitle);
    header->addStretch(1);
    m_count = mutedLabel(countText(0), 10);
    m_count->setObjectName(QStringLiteral("countLabel"));
    header->addWidget(m_count);
    m_refreshButton = PlainButton::sheet(QString(), PaletteColor::ink);
    m_refreshButton->setObjectName(QStringLiteral("refreshButton"));
    m_refreshButton->setTrailingSymbol(QStringLiteral("arrow.clockwise"), 14, 0);
    m_refreshButton->setToolTip(QStringLiteral("Refresh open tabs"));
    m_refreshButton->setAccessibleName(QStringLiteral("Refresh open tabs"));
    header->addWidget(m_refreshButton);
    root->addLayout(header);

    // The message line.
    m_messageLine = new QWidget;
    auto* messageLayout = new QHBoxLayout(m_messageLine);
    messageLayout->setContentsMargins(22, 0, 22, 12);
    m_message = mutedLabel(QString(), 11);
    m_message->setObjectName(QStringLiteral("messageLabel"));
    m_message->setWordWrap(true);
    messageLayout->addWidget(m_message);
    root->addWidget(m_messageLine);

    // The empty state.
    m_emptyState = new QWidget;
    m_emptyState->setObjectName(QStringLiteral("emptyState"));
    auto* empty = new QVBoxLayout(m_emptyState);
    empty->setContentsMargins(0, 45, 0, 45);
    empty->setSpacing(9);
    auto* tabsSymbol = new SymbolTile(QStringLiteral("rectangle.on.rectangle"), 25, QSize(30, 30));
    tabsSymbol->setSymbolColor(PaletteColor::muted);
    empty->addWidget(tabsSymbol, 0, Qt::AlignHCenter);
    m_emptyTitle = new ThemedLabel(QStringLiteral("No matching tabs"));
    m_emptyTitle->setObjectName(QStringLiteral("emptyTitleLabel"));
    m_emptyTitle->setFont(Theme::font(15, QFont::Medium));
    empty->addWidget(m_emptyTitle, 0, Qt::AlignHCenter);
    auto* hint = mutedLabel(QStringLiteral("Search by title, website, or browser."), 12);
    hint->setObjectName(QStringLiteral("emptyHintLabel"));
    empty->addWidget(hint, 0, Qt::AlignHCenter);
    root->addWidget(m_emptyState);

    // The results.
    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("resultsListView"));
    m_list->setModel(m_rows);
    m_list->setItemDelegate(m_delegate);
    m_list->setUniformItemSizes(true);
    usePaintedList(m_list);
    // The wheel and arrow keys scroll half a row per step.
    m_list->verticalScrollBar()->setSingleStep(TabSearchRowDelegate::rowHeight / 2);
    root->addWidget(m_list);

    // The footer.
    root->addSpacing(10);
    root->addWidget(new Divider);
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(18, 11, 18, 11);
    footer->addWidget(mutedLabel(QStringLiteral("↑ ↓ to select   ↵ to switch"), 10));
    footer->addStretch(1);
    footer->addWidget(mutedLabel(QStringLiteral("⌘1–9 to jump directly"), 10));
    root->addLayout(footer);
}

void TabSearchView::showQuery()
{
    const QString& query = m_search.query();
    // Set only when different, since setText moves the cursor to the end and would disturb typing.
    if (m_field->text() != query)
        m_field->setText(query);
    m_sectionTitle->setText(query.isEmpty() ? QStringLiteral("OPEN TABS")
                                            : QStringLiteral("BEST MATCHES"));
    // A new query puts the highlight back on the first row and scrolls to the top.
    m_search.setSelectedIndex(0);
    m_list->scrollToTop();
}

void TabSearchView::showResults()
{
    const int results = int(m_search.results().size());
    // The count is every open tab, not just the matches.
    m_count->setText(countText(m_search.tabs().size()));
    m_emptyTitle->setText(m_search.loading() ? QStringLiteral("Reading your open tabs…")
                                             : QStringLiteral("No matching tabs"));
    // Exactly one of the empty state and the list is shown.
    m_emptyState->setVisible(results == 0);
    m_list->setVisible(results > 0);
    // The list is exactly as tall as its rows, up to the cap, so no blank space sits under them.
    m_list->setFixedHeight(listHeight(results));
    fitHeight();
}

void TabSearchView::fitHeight()
{
    // The height of the content at the fixed width, so a panel that takes its size from the
    // view grows and shrinks with the rows and the message.
    QLayout* root = layout();
    // Invalidated so the visibility and height changes just made are counted in the new size.
    root->invalidate();
    // The word-wrapping message label can make the layout height-for-width; then the height is
    // computed at the fixed width, otherwise the size hint is used.
    setFixedHeight(root->hasHeightForWidth() ? root->totalHeightForWidth(fixedWidth)
                                             : root->totalSizeHint().height());
}

void TabSearchView::showBusy()
{
    m_spinner->setVisible(m_search.loading() || m_search.switching() || m_search.saving());
    // Refresh is disabled while tabs are being read, so reads do not overlap.
    m_refreshButton->setEnabled(!m_search.loading());
    m_list->viewport()->update(); // the save buttons fade while a save runs
}

void TabSearchView::showMessage()
{
    const std::optional<QString>& message = m_search.message();
    m_message->setText(message.value_or(QString()));
    // The line is hidden only when there is no message at all; an empty message still shows it.
    m_messageLine->setVisible(message.has_value());
    fitHeight();
}

void TabSearchView::showSelection()
{
    m_list->viewport()->update();
    // index() is invalid for a selection with no row, such as −1 or past the end, and then nothing
    // scrolls.
    const QModelIndex row = m_rows->index(m_search.selectedIndex());
    if (row.isValid())
        m_list->scrollTo(row, QAbstractItemView::EnsureVisible);
}

void TabSearchView::activateRow(int row)
{
    const QList<OpenBrowserTab>& results = m_search.results();
    if (row < 0 || row >= results.size())
        return;
    // Copied before activate, which may change the results the reference points into.
    const OpenBrowserTab tab = results.at(row);
    m_search.activate(tab);
}

void TabSearchView::dismiss()
{
    // The query is cleared first so the next opening starts empty; the close callback may be unset
    // and is then skipped.
    m_search.setQuery(QString());
    if (const auto& close = m_search.close())
        close();
}

bool TabSearchView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            // Up moves the highlight by −1 and Down by +1; consuming the key keeps the line edit
            // from moving its cursor.
            m_search.move(key->key() == Qt::Key_Up ? -1 : 1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TabSearchView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Focus goes to the field on every show, so typing starts the search at once.
    m_field->setFocus(Qt::OtherFocusReason);
}

void TabSearchView::paintEvent(QPaintEvent*)
{
    // The card: paper with a thin line border and 22 px eased corners.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card(rect());
    Shapes::paintOutlined(painter, card, 22, Palette::color(PaletteColor::paper, this),
                          Palette::color(PaletteColor::line, this, 0.8));
}

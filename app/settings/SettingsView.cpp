/*
 * Builds the settings screen inside a scroll area: a back button that calls the supplied callback,
 * a heading, a live error line, a tab bar, a sliding page area and a footer. makeTabPage builds
 * tab pages from scratch on every switch and hands them to SlidingPages with the edge they enter
 * from, so no page state survives a switch. The library page's archive-all request opens a
 * window-modal confirmation, and its ids stay pending in m_archiveIDs until the alert finishes.
 * Accepting archives the ids that were shown and then queues a return to the library section.
 */
#include "SettingsView.h"

#include "AppUpdateSettingsView.h"
#include "AppearancePicker.h"
#include "CaptureSettings.h"
#include "theme/AlertWidth.h"
#include "theme/ErrorLine.h"
#include "LibrarySettings.h"
#include "OwnerUsageView.h"
#include "theme/PlainButton.h"
#include "SettingsCard.h"
#include "SettingsTabBar.h"
#include "ShortcutSettings.h"
#include "WebsiteCleanupCard.h"

#include "model/AppModel.h"
#include "theme/SheetHeading.h"
#include "theme/Theme.h"
#include "theme/ThemedLabel.h"
#include "theme/TuckleMark.h"

#include "UserDefaults.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

const QList<SettingsView::Tab>& SettingsView::allTabs()
{
    // This order is the tab bar's order and the index space that select uses to pick the slide
    // direction.
    static const QList<Tab> tabs{Tab::general, Tab::capture, Tab::library};
    return tabs;
}

QString SettingsView::tabTitle(Tab tab)
{
    switch (tab) {
    case Tab::general: return QStringLiteral("General");
    case Tab::capture: return QStringLiteral("Capture");
    case Tab::library: return QStringLiteral("Library");
    }
    return {};
}

QString SettingsView::tabSymbol(Tab tab)
{
    switch (tab) {
    case Tab::general: return QStringLiteral("sparkles");
    case Tab::capture: return QStringLiteral("command");
    case Tab::library: return QStringLiteral("tray.full");
    }
    return {};
}

QString SettingsView::footerVersion(const BundleInfo& bundle)
{
    const QVariant version = bundle.infoProperties.value(QStringLiteral("CFBundleShortVersionString"));
    // Only a string counts. A missing key yields an invalid QVariant, and that and any non-string
    // value both give the development label.
    if (version.typeId() == QMetaType::QString)
        return version.toString();
    return QStringLiteral("development");
}

QString SettingsView::archiveTitle(qsizetype count)
{
    // The singular is used only for exactly 1, so 0 reads "Archive 0 links?".
    return QStringLiteral("Archive ") + QString::number(count)
           + (count == 1 ? QStringLiteral(" link?") : QStringLiteral(" links?"));
}

QString SettingsView::archiveMessage()
{
    return QStringLiteral("All saved links will move to Archive, including links hidden by filters. "
                          "Your notes and tags stay with them. You can undo this.");
}

SettingsView::SettingsView(AppModel& model, std::function<void()> onBack, QWidget* parent)
    : QWidget(parent), m_model(model), m_onBack(std::move(onBack))
{
    setObjectName(QStringLiteral("settingsView"));
    Theme::tuckleAppearance(this, *model.environment().defaults);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("settingsScrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    // A resizable content widget with no horizontal scroll bar follows the window's width and
    // scrolls only vertically. The viewport fills with the window colour past the content.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setBackgroundRole(QPalette::Window);
    scroll->viewport()->setAutoFillBackground(true);
    outer->addWidget(scroll);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("settingsContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(26);

    auto* back = new PlainButton(QStringLiteral("Library"), Theme::font(12, QFont::Medium), PaletteColor::muted,
                                 PlainButton::Variant::settings);
    back->setObjectName(QStringLiteral("backButton"));
    back->setLeadingSymbol(QStringLiteral("chevron.left"));
    back->setAccessibleName(QStringLiteral("Library"));
    // An empty std::function is skipped rather than called.
    connect(back, &QAbstractButton::clicked, this, [this] {
        if (m_onBack)
            m_onBack();
    });
    column->addWidget(back, 0, Qt::AlignLeft);

    column->addWidget(sheetHeading(QStringLiteral("Make yourself at home."),
                                   QStringLiteral("A few small things, just how you like them.")));

    m_errorLine = new ErrorLine(11);
    m_errorLine->setObjectName(QStringLiteral("settingsErrorLabel"));
    column->addWidget(m_errorLine);
    // The current error is shown at once and then kept in step with every errorChanged.
    m_errorLine->showMessage(model.error());
    connect(&model, &AppModel::errorChanged, m_errorLine, [this] { m_errorLine->showMessage(m_model.error()); });

    m_tabBar = new SettingsTabBar;
    m_tabBar->setObjectName(QStringLiteral("settingsTabBar"));
    for (Tab tab : allTabs()) {
        SettingsTabTile* tile = m_tabBar->addTile(tabTitle(tab), tabSymbol(tab));
        tile->setObjectName(tabTitle(tab).toLower() + QStringLiteral("TabTile"));
        connect(tile, &QAbstractButton::clicked, this, [this, tab] { select(tab); });
    }
    // Index 0 matches the initial m_selectedTab, general, which is first in allTabs.
    m_tabBar->setSelected(0);
    column->addWidget(m_tabBar);

    m_pages = new SlidingPages;
    m_pages->setObjectName(QStringLiteral("settingsTabContent"));
    // The first page gets std::nullopt as its edge, while select always passes one.
    m_pages->setPage(makeTabPage(m_selectedTab), std::nullopt);
    column->addWidget(m_pages);

    column->addWidget(makeFooter());
    // The trailing stretch holds the content at the top when the window is taller than it.
    column->addStretch(1);
    scroll->setWidget(content);
}

SettingsView::~SettingsView()
{
    // The alert belongs to this screen; it goes with it.
    delete m_archiveAlert;
}

QWidget* SettingsView::tabPage() const
{
    return m_pages->page();
}

void SettingsView::select(Tab tab)
{
    if (tab == m_selectedTab)
        return;
    // from is clamped to 0 if the current tab isn't found. For example, going from general (0) to
    // library (2) gives to > from, so the page enters from the trailing edge; going from library
    // back to capture (1) enters from the leading edge.
    const qsizetype from = qMax<qsizetype>(0, allTabs().indexOf(m_selectedTab));
    const qsizetype to = allTabs().indexOf(tab);
    m_tabMoveEdge = to >= 0 && to > from ? SlidingPages::Edge::trailing : SlidingPages::Edge::leading;
    m_selectedTab = tab;
    m_tabBar->setSelected(int(qMax<qsizetype>(0, to)));
    m_pages->setPage(makeTabPage(tab), m_tabMoveEdge);
}

QWidget* SettingsView::makeTabPage(Tab tab)
{
    auto* page = new QWidget;
    page->setObjectName(tabTitle(tab).toLower() + QStringLiteral("TabPage"));
    auto* stack = new QVBoxLayout(page);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);
    switch (tab) {
    case Tab::general:
        stack->addWidget(new AppearancePicker(*m_model.environment().defaults));
        stack->addWidget(new AppUpdateSettingsView(m_model.updater(), m_model.environment().bundle));
        stack->addWidget(makeUsageCard());
        break;
    case Tab::capture:
        stack->addWidget(CaptureSettings::clipboardCard(m_model));
        stack->addWidget(CaptureSettings::autoTaggingCard(m_model));
        stack->addWidget(new ShortcutSettings(m_model));
        stack->addWidget(CaptureSettings::afterSavingCard(m_model));
        stack->addWidget(new WebsiteCleanupCard(m_model));
        stack->addWidget(CaptureSettings::browsersAndPrivacy(m_model));
        break;
    case Tab::library: {
        auto* library = new LibrarySettings(m_model);
        // A new LibrarySettings is built on every switch to this tab, so the signal is wired again
        // for each one.
        connect(library, &LibrarySettings::archiveAllRequested, this, &SettingsView::confirmArchiveAll);
        stack->addWidget(library);
        break;
    }
    }
    return page;
}

QWidget* SettingsView::makeUsageCard()
{
    QCheckBox* toggle = SettingsPieces::modelToggle(QStringLiteral("Share anonymous usage counts"), m_model,
                                                    &AppModel::analyticsEnabled, &AppModel::setAnalyticsEnabled,
                                                    &AppModel::analyticsEnabledChanged);
    toggle->setObjectName(QStringLiteral("analyticsCheckBox"));
    SettingsCard* card = SettingsPieces::toggleCard(
        QStringLiteral("ANONYMOUS USAGE"), toggle,
        QStringLiteral("Tuckery counts a few actions, such as links saved, and shares only the totals with "
                       "usage.tuckery.app. No URLs, titles, notes, tags, account IDs, or device identifiers "
                       "are included."));
    card->setObjectName(QStringLiteral("usageCard"));
    card->body()->addWidget(new OwnerUsageView(m_model.ownerReport()));
    return card;
}

QWidget* SettingsView::makeFooter()
{
    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("settingsFooter"));
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    auto* mark = new TuckleMark;
    mark->setFixedSize(20, 20);
    row->addWidget(mark);
    auto* version = new ThemedLabel(QStringLiteral("Tuckery ") + footerVersion(m_model.environment().bundle));
    version->setObjectName(QStringLiteral("footerVersionLabel"));
    auto* motto = new ThemedLabel(QStringLiteral("A small app for a clearer mind."));
    // Both labels share the small muted style, and the stretch between them pushes the motto to
    // the right edge.
    for (ThemedLabel* label : {version, motto}) {
        label->setFont(Theme::font(10));
        label->setColorRole(PaletteColor::muted);
    }
    row->addWidget(version);
    row->addStretch(1);
    row->addWidget(motto);
    return footer;
}

void SettingsView::confirmArchiveAll(const QSet<QUuid>& ids)
{
    // Only one alert exists at a time. m_archiveIDs is replaced right after. m_archiveAlert is a
    // QPointer, so once an earlier alert has been deleted through deleteLater it reads null and
    // this delete does nothing.
    delete m_archiveAlert;
    m_archiveIDs = ids;

    auto* alert = new QMessageBox(this);
    alert->setObjectName(QStringLiteral("archiveAllAlert"));
    // The alert is window-modal and shown with open() rather than exec(), so this method returns
    // at once and the outcome arrives through the connections below.
    alert->setWindowModality(Qt::WindowModal);
    alert->setIcon(QMessageBox::NoIcon);
    alert->setTextFormat(Qt::PlainText);
    // The question serves as both the window title and the main text, and the count is the number
    // of ids; for example, 3 gives "Archive 3 links?".
    alert->setWindowTitle(archiveTitle(ids.size()));
    alert->setText(archiveTitle(ids.size()));
    alert->setInformativeText(archiveMessage());
    AlertWidth::apply(alert);
    QPushButton* cancel = alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("archiveCancelButton"));
    QPushButton* archive = alert->addButton(QStringLiteral("Archive all"), QMessageBox::AcceptRole);
    archive->setObjectName(QStringLiteral("archiveAllButton"));
    // Return presses Archive all and Escape presses Cancel.
    alert->setDefaultButton(archive);
    alert->setEscapeButton(cancel);
    Theme::tuckleAppearance(alert, *m_model.environment().defaults);
    m_archiveAlert = alert;

    // The action archives the ids presented with the alert (the alert may already have
    // reported itself closed when the button's click arrives).
    connect(archive, &QAbstractButton::clicked, this, [this, presented = ids] {
        // The pending ids are cleared before archiving, so archiveIDs() is already empty while the
        // model works.
        m_archiveIDs.reset();
        m_model.setArchived(true, presented);
        // Leaving the settings ends this screen: do it once the alert has closed.
        AppModel* model = &m_model;
        QMetaObject::invokeMethod(model, [model] { model->setSection(AppSection::library); },
                                  Qt::QueuedConnection);
    });
    // However the alert closes, nothing is pending any more.
    connect(alert, &QMessageBox::finished, this, [this, alert] {
        m_archiveIDs.reset();
        // The box is deleted later rather than at once because it is still delivering its finished
        // signal.
        alert->deleteLater();
    });
    alert->open();
}

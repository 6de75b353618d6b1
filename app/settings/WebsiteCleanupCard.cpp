/*
 * Builds the website cleanup settings card and keeps it in step with the model. It has a toggle,
 * two approval radio buttons, a list with a remove button per website, a field that adds a
 * website, and a button that runs the cleanup. User actions write straight to the model. The
 * model's change signals then redraw the approval, the list and the run button, so the card never
 * edits its own rows. The static withWebsite checks typed text against the current list, and
 * addTypedWebsite stores what it returns.
 */
#include "WebsiteCleanupCard.h"

#include "theme/ErrorLine.h"
#include "theme/PlainButton.h"
#include "SettingsCard.h"

#include "model/AppModel.h"
#include "theme/SheetHeading.h"
#include "theme/Theme.h"
#include "theme/ThemedLabel.h"
#include "theme/TuckleButton.h"
#include "theme/TuckleSurface.h"

#include "browser/TabCleanupPlanner.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

Result<QStringList> WebsiteCleanupCard::withWebsite(const QStringList& websites, const QString& typed)
{
    // websiteName gives no value when the text names no single website; that case gets the example
    // message.
    const std::optional<QString> website = TabCleanupPlanner::websiteName(typed);
    if (!website)
        return ErrorMessage{QStringLiteral("Enter a website such as example.com.")};
    // Each stored entry is normalized before the comparison, so an entry stored earlier in another
    // form still blocks the same website.
    for (const QString& listed : websites) {
        if (TabCleanupPlanner::normalizedDomain(listed) == website)
            return ErrorMessage{QStringLiteral("“") + *website + QStringLiteral("” is already on the list.")};
    }
    // The given list is copied, not changed; the caller stores the returned list.
    QStringList added = websites;
    added.append(*website);
    return added;
}

WebsiteCleanupCard::WebsiteCleanupCard(AppModel& model, QWidget* parent) : SettingsCard(12, parent), m_model(model)
{
    setObjectName(QStringLiteral("websiteCleanupCard"));
    QVBoxLayout* column = body();

    column->addWidget(fieldLabel(QStringLiteral("WEBSITE CLEANUP")));
    m_enabled = SettingsPieces::modelToggle(QStringLiteral("Clean up tabs of these websites"),
                                            model, &AppModel::tabCleanupEnabled, &AppModel::setTabCleanupEnabled,
                                            &AppModel::tabCleanupEnabledChanged);
    m_enabled->setObjectName(QStringLiteral("tabCleanupCheckBox"));
    column->addWidget(m_enabled);

    auto* approval = new QHBoxLayout;
    approval->setSpacing(16);
    m_ask = new QRadioButton(QStringLiteral("Review tabs before closing"));
    m_ask->setObjectName(QStringLiteral("reviewFirstRadioButton"));
    m_immediate = new QRadioButton(QStringLiteral("Close them at once"));
    m_immediate->setObjectName(QStringLiteral("closeAtOnceRadioButton"));
    // The group makes the two buttons exclusive and is owned by the card.
    auto* group = new QButtonGroup(this);
    group->addButton(m_ask);
    group->addButton(m_immediate);
    approval->addWidget(m_ask);
    approval->addWidget(m_immediate);
    approval->addStretch(1);
    column->addLayout(approval);
    // A click writes only to the model. showApproval, reached through the model's change signal,
    // then sets both buttons from the model.
    connect(m_ask, &QRadioButton::clicked, &model, [&model] { model.setTabCleanupApproval(TabCleanupApproval::ask); });
    connect(m_immediate, &QRadioButton::clicked, &model,
            [&model] { model.setTabCleanupApproval(TabCleanupApproval::immediate); });
    connect(&model, &AppModel::tabCleanupApprovalChanged, this, &WebsiteCleanupCard::showApproval);

    // The websites, one row each with its remove button.
    auto* listSurface = new TuckleSurface(10, true);
    listSurface->setObjectName(QStringLiteral("cleanupWebsiteList"));
    m_list = new QVBoxLayout(listSurface);
    m_list->setContentsMargins(12, 6, 8, 6);
    m_list->setSpacing(0);
    column->addWidget(listSurface);
    m_empty = SettingsPieces::explanation(QStringLiteral("No websites yet."));
    // The empty-list line is parented to the list surface so that showWebsites can take it out of
    // the layout without deleting it.
    m_empty->setParent(listSurface);

    auto* addRow = new QHBoxLayout;
    addRow->setSpacing(8);
    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("cleanupWebsiteLineEdit"));
    m_field->setPlaceholderText(QStringLiteral("Add a website, such as example.com"));
    m_field->setAccessibleName(QStringLiteral("Website to clean up"));
    m_add = new QuietButton(QStringLiteral("Add"));
    m_add->setObjectName(QStringLiteral("addCleanupWebsiteButton"));
    // Add stays disabled until the field holds something other than spaces.
    m_add->setEnabled(false);
    addRow->addWidget(m_field, 1);
    addRow->addWidget(m_add);
    column->addLayout(addRow);
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_add->setEnabled(!text.trimmed().isEmpty());
        // Any edit clears the refusal shown after an earlier attempt.
        m_refusal->showMessage(std::nullopt);
    });
    connect(m_field, &QLineEdit::returnPressed, this, &WebsiteCleanupCard::addTypedWebsite);
    connect(m_add, &QAbstractButton::clicked, this, &WebsiteCleanupCard::addTypedWebsite);

    m_refusal = new ErrorLine(10);
    m_refusal->setObjectName(QStringLiteral("cleanupWebsiteErrorLabel"));
    column->addWidget(m_refusal);

    column->addWidget(SettingsPieces::explanation(QStringLiteral(
        "Clean Up Tabs… closes the open tabs of these websites and of their subdomains in every supported "
        "browser. Empty tabs and other websites stay open.")));

    m_run = PlainButton::link(QStringLiteral("Clean up websites now"));
    m_run->setObjectName(QStringLiteral("runCleanupButton"));
    connect(m_run, &QAbstractButton::clicked, &model, [&model] { model.runTabCleanup(); });
    column->addWidget(m_run, 0, Qt::AlignLeft);

    connect(&model, &AppModel::tabCleanupDomainsChanged, this, &WebsiteCleanupCard::showWebsites);
    connect(&model, &AppModel::tabCleanupEnabledChanged, this, &WebsiteCleanupCard::updateRunButton);
    connect(&model, &AppModel::isCleaningTabsChanged, this, &WebsiteCleanupCard::updateRunButton);
    // The first state is shown here because the model's signals report only later changes.
    showApproval();
    showWebsites();
}

bool WebsiteCleanupCard::addTypedWebsite()
{
    // Blank text is ignored without a message, as the disabled Add button would; Return in the
    // field also reaches here.
    if (m_field->text().trimmed().isEmpty())
        return false;
    const Result<QStringList> added = withWebsite(m_model.tabCleanupDomains(), m_field->text());
    if (!added.ok()) {
        m_refusal->showMessage(added.error().message);
        return false;
    }
    // The field is cleared only after the model takes the list. On a refusal the text stays so it
    // can be corrected. Clearing it disables Add through textChanged.
    m_model.setTabCleanupDomains(added.value());
    m_field->clear();
    return true;
}

void WebsiteCleanupCard::showApproval()
{
    const bool ask = m_model.tabCleanupApproval() == TabCleanupApproval::ask;
    m_ask->setChecked(ask);
    m_immediate->setChecked(!ask);
}

void WebsiteCleanupCard::showWebsites()
{
    while (QLayoutItem* item = m_list->takeAt(0)) {
        // Later: the row of a remove button that was just clicked goes too.
        if (QWidget* widget = item->widget(); widget && widget != m_empty) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const QStringList websites = m_model.tabCleanupDomains();
    // With no websites, the "No websites yet." line is the list's only item; with any website it
    // is hidden and left out of the layout.
    m_empty->setVisible(websites.isEmpty());
    if (websites.isEmpty())
        m_list->addWidget(m_empty);
    for (const QString& website : websites) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("cleanupWebsiteRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        auto* name = new ThemedLabel(website);
        name->setObjectName(QStringLiteral("cleanupWebsiteLabel"));
        name->setFont(Theme::font(12));
        auto* remove = new PlainButton(QString(), Theme::font(12), PaletteColor::muted,
                                       PlainButton::Variant::settings);
        remove->setObjectName(QStringLiteral("removeCleanupWebsiteButton"));
        remove->setLeadingSymbol(QStringLiteral("xmark"));
        remove->setAccessibleName(QStringLiteral("Remove ") + website);
        remove->setToolTip(Theme::plainToolTip(QStringLiteral("Remove ") + website));
        remove->setCursor(Qt::PointingHandCursor);
        // The website text is captured by value. A click removes its first match from the model's
        // current list, not from the list the row was built from, and the model's signal then
        // rebuilds every row.
        connect(remove, &QAbstractButton::clicked, this, [this, website] {
            QStringList websites = m_model.tabCleanupDomains();
            websites.removeOne(website);
            m_model.setTabCleanupDomains(websites);
        });
        line->addWidget(name, 1);
        line->addWidget(remove);
        m_list->addWidget(row);
    }
    // The run button depends on the list being non-empty, so every rebuild updates it.
    updateRunButton();
}

void WebsiteCleanupCard::updateRunButton()
{
    // For example, with the switch on, two websites and no cleanup running, the button is enabled;
    // an empty list or a cleanup in progress disables it.
    m_run->setEnabled(m_model.tabCleanupEnabled() && !m_model.tabCleanupDomains().isEmpty()
                      && !m_model.isCleaningTabs());
}

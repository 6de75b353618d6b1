/*
 * Builds the row of scope chips and the filters-menu button, and keeps which chip is selected in
 * step with the model. Clicking a chip only writes to the model; the row stores no choice of its
 * own. refresh recomputes every chip's visibility and selection from the model's query, filter,
 * searchEverywhere and notesOnly. It is connected to four model signals and run once at the end of
 * the constructor. The menu is not built ahead of time: the button calls fillFiltersMenu each time
 * it opens, so tags, websites and refinements match the model at that moment.
 */
#include "FilterRow.h"

#include "LibraryControls.h"

#include "model/AppModel.h"

#include "theme/Theme.h"

#include "search/TextRules.h"

#include <QHBoxLayout>
#include <QMenu>

FilterRow::FilterRow(AppModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("filterRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(26, 18, 26, 2);
    row->setSpacing(4);

    m_everywhere = new FilterChip(QStringLiteral("Everywhere"), this);
    m_everywhere->setToolTip(QStringLiteral("Search active and archived links"));
    // Everywhere only ever turns searchEverywhere on. A scope chip clicked while a non-blank query
    // is typed turns it off.
    connect(m_everywhere, &QAbstractButton::clicked, this, [this] { m_model.setSearchEverywhere(true); });
    row->addWidget(m_everywhere);
    row->addWidget(scope(QStringLiteral("Library"), QStringLiteral("All links")));
    row->addWidget(scope(QStringLiteral("Favorites"), QStringLiteral("Favorites")));
    m_notes = new FilterChip(QStringLiteral("Notes"), this);
    m_notes->setToolTip(QStringLiteral("Show links with notes"));
    // Notes toggles notesOnly and leaves the filter alone. The scope chips, by contrast, always
    // reset notesOnly to false.
    connect(m_notes, &QAbstractButton::clicked, this, [this] { m_model.setNotesOnly(!m_model.notesOnly()); });
    row->addWidget(m_notes);
    row->addWidget(scope(QStringLiteral("Archive"), QStringLiteral("Archive")));
    row->addStretch(1);

    // An icon-only button: with an empty title, sizeHint counts just the 14-pixel icon plus 6
    // pixels of padding on each side, giving 26 × 26.
    MenuButton::Look look;
    look.leadingIcon = QStringLiteral("line.3.horizontal.decrease");
    look.leadingColor = PaletteColor::muted;
    look.leadingPixels = 14;
    look.font = Theme::font(11);
    look.padding = QMarginsF(6, 6, 6, 6);
    m_menu = new MenuButton(look, QString(), this);
    m_menu->setObjectName(QStringLiteral("filtersMenuButton"));
    m_menu->setHelp(QStringLiteral("Filter results"));
    m_menu->fill = [this](QMenu& menu) { fillFiltersMenu(menu); };
    row->addWidget(m_menu);

    for (auto changed : {&AppModel::queryChanged, &AppModel::filterChanged, &AppModel::searchEverywhereChanged,
                         &AppModel::notesOnlyChanged}) {
        connect(&model, changed, this, &FilterRow::refresh);
    }
    refresh();
}

// Each scope chip pairs its visible title with the filter value it sets. For example, "Library"
// sets "All links", so refresh compares the filter rather than the title.
FilterChip* FilterRow::scope(const QString& title, const QString& filter)
{
    auto* chip = new FilterChip(title, this);
    m_scopes.append({chip, filter});
    connect(chip, &QAbstractButton::clicked, this, [this, filter] {
        // A scope chip shows the whole scope: it narrows a running search to it and drops the
        // refinements.
        m_model.setFilter(filter);
        // searchEverywhere is cleared only while the query is not blank. The tag and website
        // refinements are always dropped.
        if (!TextRules::isBlank(m_model.query()))
            m_model.setSearchEverywhere(false);
        m_model.setNotesOnly(false);
        m_model.setSelectedTag(std::nullopt);
        m_model.setSelectedDomain(std::nullopt);
    });
    return chip;
}

// Looks a chip up by its visible title, checking Everywhere and Notes before the scopes. Returns
// null for a title no chip has.
FilterChip* FilterRow::chip(const QString& title) const
{
    if (title == m_everywhere->text())
        return m_everywhere;
    if (title == m_notes->text())
        return m_notes;
    for (const auto& [chip, filter] : m_scopes) {
        if (chip->text() == title)
            return chip;
    }
    return nullptr;
}

void FilterRow::refresh()
{
    // typed uses the blank test while empty uses the exact-empty test, so a query of spaces hides
    // Everywhere yet still counts as not empty when scope chips are selected.
    const bool typed = !TextRules::isBlank(m_model.query());
    const bool empty = m_model.query().isEmpty();
    // A hidden Everywhere chip still gets its selected state, so it looks right the moment a query
    // is typed.
    m_everywhere->setVisible(typed);
    m_everywhere->setSelected(m_model.searchEverywhere());
    // A scope chip is selected only for the current filter, with Notes off, and not while an
    // everywhere search is running. Example: filter "Favorites", query "news", searchEverywhere
    // true: Favorites is unselected and Everywhere is selected. Clear the query and Favorites is
    // selected again, whatever searchEverywhere holds.
    for (const auto& [chip, filter] : m_scopes)
        chip->setSelected(m_model.filter() == filter && !m_model.notesOnly() && (empty || !m_model.searchEverywhere()));
    m_notes->setSelected(m_model.notesOnly());
}

void FilterRow::fillFiltersMenu(QMenu& menu)
{
    menu.setObjectName(QStringLiteral("filtersMenu"));
    QMenu* tags = menu.addMenu(QStringLiteral("Tags"));
    tags->setObjectName(QStringLiteral("tagsSubmenu"));
    tags->addAction(QStringLiteral("All tags"), this, [this] { m_model.setSelectedTag(std::nullopt); });
    tags->addSeparator();
    // One action per tag, titled with the escaped name and its count, such as "work  ·  12". The
    // lambda captures the raw name, so the escaping affects only the label.
    for (const TagSummary& tag : m_model.tagSummaries()) {
        tags->addAction(LibraryText::menuTitle(tag.name) + QStringLiteral("  ·  ") + QString::number(tag.count), this,
                        [this, name = tag.name] { m_model.setSelectedTag(name); });
    }
    QMenu* websites = menu.addMenu(QStringLiteral("Websites"));
    websites->setObjectName(QStringLiteral("websitesSubmenu"));
    websites->addAction(QStringLiteral("All websites"), this, [this] { m_model.setSelectedDomain(std::nullopt); });
    websites->addSeparator();
    for (const QString& domain : m_model.domainOptions()) {
        websites->addAction(LibraryText::menuTitle(domain), this,
                            [this, domain] { m_model.setSelectedDomain(domain); });
    }
    // The check mark reflects notesOnly when the menu is filled. That is enough because the menu
    // is rebuilt on every open.
    QAction* notes = menu.addAction(QStringLiteral("Has a note"));
    notes->setCheckable(true);
    notes->setChecked(m_model.notesOnly());
    connect(notes, &QAction::triggered, this, [this](bool checked) { m_model.setNotesOnly(checked); });
    // Offered only when there is something to clear. It resets the tag, the website and notesOnly,
    // but leaves the scope filter and the query.
    if (m_model.hasRefinements()) {
        menu.addSeparator();
        menu.addAction(QStringLiteral("Clear refinements"), this, [this] {
            m_model.setSelectedTag(std::nullopt);
            m_model.setSelectedDomain(std::nullopt);
            m_model.setNotesOnly(false);
        });
    }
}

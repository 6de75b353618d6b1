#pragma once

#include <QWidget>

class AppModel;
class FilterChip;
class MenuButton;
class QMenu;

// The line of chips under the toolbar that chooses where the list looks ("Everywhere" while a
// query is typed, "Library", "Favorites", "Notes", "Archive") and, at its right end, the filters
// menu with the finer refinements: one tag, one website, only links with a note. Owns nothing;
// every control reads and writes the model.
class FilterRow : public QWidget {
    Q_OBJECT
public:
    explicit FilterRow(AppModel& model, QWidget* parent = nullptr);

    FilterChip* everywhereChip() const { return m_everywhere; }
    FilterChip* chip(const QString& title) const;
    MenuButton* filtersMenu() const { return m_menu; }
    // Fills a menu with the filters menu's items as they stand now.
    void fillFiltersMenu(QMenu& menu);

private:
    void refresh();
    FilterChip* scope(const QString& title, const QString& filter);

    AppModel& m_model;
    FilterChip* m_everywhere;
    QList<std::pair<FilterChip*, QString>> m_scopes;
    FilterChip* m_notes;
    MenuButton* m_menu;
};

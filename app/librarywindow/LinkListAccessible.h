#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QUuid>

class LibraryListView;

// What assistive technology sees of the painted library list: a list whose children are the
// rows on screen, each named by its title, site and state, with the row's actions: open,
// "Delete", "Archive" (or "Restore" on an archived link) and "Share by email".
class LinkListAccessible : public QAccessibleWidget {
public:
    explicit LinkListAccessible(LibraryListView* list);
    ~LinkListAccessible() override;

    // Makes the library list use this interface.
    static void install();

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    LibraryListView* list() const;

private:
    // The rows on screen that show a link, top to bottom.
    QList<int> linkRows() const;
    QAccessibleInterface* rowInterface(const QUuid& id) const;

    mutable QHash<QUuid, QAccessible::Id> m_rows;
};

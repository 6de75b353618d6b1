#pragma once

#include <QAccessibleWidget>
#include <QHash>

class TagListView;

// What assistive technology sees of the painted tags list: a list whose children are the rows on
// screen, each named "#" and the tag's name with its link count as description; a row's children
// are its three buttons ("#" and the name, "Rename " and the name, "Remove " and the name), or,
// on the row being renamed, the rename editor's field, "Save" and "Cancel".
class TagListAccessible : public QAccessibleWidget {
public:
    explicit TagListAccessible(TagListView* list);
    ~TagListAccessible() override;

    // Makes the tags list use this interface.
    static void install();
    // Tells assistive technology which control of the list has the keyboard focus.
    static void announceFocus(TagListView* list);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    TagListView* list() const;
    // The interface of a row by its tag's name, and of one of its controls (part 1 to 3).
    QAccessibleInterface* rowInterface(const QString& name) const;
    QAccessibleInterface* partInterface(const QString& name, int part) const;

private:
    mutable QHash<QString, QAccessible::Id> m_rows;
    mutable QHash<QString, QAccessible::Id> m_parts;
};

/*
 * Exposes the painted LibraryListView to assistive technology through a factory installed once.
 * The list's interface has as children only the visible rows that are not headings, top to bottom.
 * Each child is a LinkRowAccessible for one link id, registered with QAccessible the first time it
 * is asked for and cached in m_rows, so the same object answers for that link until the list
 * interface is destroyed. A row object finds its current row by scanning the visible rows for its
 * id on every query, and turns invalid once the link is off screen. Its actions go to the model or
 * to the list's swipe controller.
 */
#include "LinkListAccessible.h"

#include "LibraryListModel.h"
#include "LibraryListView.h"

#include "model/AppModel.h"

#include <QAccessibleActionInterface>
#include <QPointer>

namespace {

const QString deleteAction = QStringLiteral("Delete");
const QString archiveAction = QStringLiteral("Archive");
const QString restoreAction = QStringLiteral("Restore");
const QString shareAction = QStringLiteral("Share by email");

// One link row of the list, known by its link's id while the row is on screen.
class LinkRowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // Holds the view through a QPointer, so a row object that outlives the list reports invalid
    // rather than touching a deleted widget.
    LinkRowAccessible(LinkListAccessible* list, const QUuid& id) : m_list(list->list()), m_id(id) {}

    bool isValid() const override { return m_list && row() >= 0; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override
    {
        QAccessibleInterface* parent = this->parent();
        return parent ? parent->window() : nullptr;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override
    {
        return m_list ? QAccessible::queryAccessibleInterface(m_list.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        const int r = row();
        if (r < 0)
            return {};
        switch (t) {
        case QAccessible::Name:
            // The name is the model's accessible text for column 0 of the row.
            return m_list->model()->index(r, 0).data(Qt::AccessibleTextRole).toString();
        case QAccessible::Description:
            return m_list->rows().link(r).note;
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        const int r = row();
        if (r < 0)
            return {};
        const QRect local = m_list->rowRect(r);
        // rowRect is in viewport coordinates; clients expect screen coordinates.
        return QRect(m_list->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.focusable = true;
        const int r = row();
        // Focused only while the list itself has focus and its current index is this row.
        s.focused = r >= 0 && m_list->hasFocus() && m_list->currentIndex().row() == r;
        s.invalid = r < 0;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        const int r = row();
        if (r < 0)
            return {};
        const SavedLink& link = m_list->rows().link(r);
        // The press action comes first; an archived link offers Restore in place of Archive.
        return {pressAction(), deleteAction, link.isArchived ? restoreAction : archiveAction, shareAction};
    }
    QString localizedActionName(const QString& name) const override
    {
        return name == pressAction() ? QStringLiteral("Open in browser") : name;
    }
    void doAction(const QString& name) override
    {
        const int r = row();
        if (r < 0)
            return;
        const SavedLink link = m_list->rows().link(r);
        SwipeableLinks& swipes = m_list->swipes();
        if (name == pressAction())
            m_list->appModel().open(link);
        else if (name == deleteAction)
            swipes.run(SwipeableLinks::Button::remove, link);
        else if (name == archiveAction || name == restoreAction)
            swipes.run(SwipeableLinks::Button::archive, link);
        else if (name == shareAction)
            m_list->appModel().share(link);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    int row() const
    {
        if (!m_list)
            return -1;
        // -1 once the link has scrolled off or left the rows, which makes isValid false and every
        // query return empty.
        for (int r : m_list->visibleRows()) {
            if (!m_list->rows().isHeading(r) && m_list->rows().link(r).id == m_id)
                return r;
        }
        return -1;
    }

    QPointer<LibraryListView> m_list;
    QUuid m_id;
};

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    // Matched by class name, which the static_cast below depends on.
    if (className == QLatin1String("LibraryListView"))
        return new LinkListAccessible(static_cast<LibraryListView*>(object));
    return nullptr;
}

} // namespace

LinkListAccessible::LinkListAccessible(LibraryListView* list) : QAccessibleWidget(list, QAccessible::List)
{
}

LinkListAccessible::~LinkListAccessible()
{
    // The row objects were registered with QAccessible, so they are released through it by their
    // ids.
    for (QAccessible::Id id : std::as_const(m_rows))
        QAccessible::deleteAccessibleInterface(id);
}

void LinkListAccessible::install()
{
    // A function-local static, so the factory is installed once however often install is called.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

LibraryListView* LinkListAccessible::list() const
{
    return static_cast<LibraryListView*>(widget());
}

QList<int> LinkListAccessible::linkRows() const
{
    QList<int> rows;
    for (int row : list()->visibleRows()) {
        if (!list()->rows().isHeading(row))
            rows.append(row);
    }
    return rows;
}

QAccessibleInterface* LinkListAccessible::rowInterface(const QUuid& id) const
{
    auto found = m_rows.constFind(id);
    if (found == m_rows.cend()) {
        auto* row = new LinkRowAccessible(const_cast<LinkListAccessible*>(this), id);
        // On a miss a new row object is registered and its id cached, so later calls for the same
        // link return the same interface.
        found = m_rows.insert(id, QAccessible::registerAccessibleInterface(row));
    }
    return QAccessible::accessibleInterface(found.value());
}

int LinkListAccessible::childCount() const
{
    return int(linkRows().size());
}

QAccessibleInterface* LinkListAccessible::child(int index) const
{
    const QList<int> rows = linkRows();
    if (index < 0 || index >= rows.size())
        return nullptr;
    // Indexes count link rows only: child 0 is the first visible link, not the first visible row,
    // which may be a heading.
    return rowInterface(list()->rows().link(rows.at(index)).id);
}

int LinkListAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    const int count = childCount();
    for (int i = 0; i < count; ++i) {
        // Compared by identity, which works because child returns the cached interface for each
        // link.
        if (this->child(i) == child)
            return i;
    }
    return -1;
}

QAccessibleInterface* LinkListAccessible::childAt(int x, int y) const
{
    const QPoint local = list()->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = list()->indexAt(local);
    // Headings and space outside any row give no child.
    if (!index.isValid() || list()->rows().isHeading(index.row()))
        return nullptr;
    return rowInterface(list()->rows().link(index.row()).id);
}

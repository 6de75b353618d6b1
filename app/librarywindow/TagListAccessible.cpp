/*
 * Builds the accessibility tree of the painted tags list out of small interfaces that know their
 * row only by the tag's name, and look that name up among the rows on screen on every call, so
 * they keep following the tag through resets and scrolling. install() registers a factory that
 * gives each TagListView a TagListAccessible. That list interface creates row and part interfaces
 * when they are first asked for, registers them with QAccessible, caches their ids by name, and
 * deletes them in its destructor. A row answers for its three buttons through the list's cache, or
 * for the rename editor's widgets on the row being renamed.
 */
#include "TagListAccessible.h"

#include "LibraryControls.h"
#include "TagListModel.h"
#include "TagListView.h"

#include "theme/PlainButton.h"

#include <QAccessibleActionInterface>
#include <QPointer>

namespace {

using Part = TagRowDelegate::Part;

// Where a tag's row is on screen, or -1.
int rowOnScreen(const TagListView* list, const QString& name)
{
    // A null QPointer, left behind by a destroyed view, has no rows.
    if (!list)
        return -1;
    // Only rows on screen are searched, so a tag scrolled out of view gives -1, and its interfaces
    // report themselves invalid until it comes back.
    for (int row : list->visibleRows()) {
        if (list->tags().tag(row).name == name)
            return row;
    }
    return -1;
}

QRect toGlobal(const TagListView* list, const QRect& local)
{
    // A null local rect, as rowRect gives for a row out of range, stays null; otherwise only the
    // corner is mapped and the size is kept.
    return local.isNull() ? QRect() : QRect(list->viewport()->mapToGlobal(local.topLeft()), local.size());
}

// One control of a row: the tag, its rename or its remove button.
class TagPartAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TagPartAccessible(TagListView* list, const QString& name, Part part) : m_list(list), m_name(name), m_part(part) {}

    // Valid only while the tag is on screen and its row is not the one being renamed.
    bool isValid() const override { return row() >= 0; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override
    {
        // The cast relies on install()'s factory having made the list's interface; going through
        // the list's cache returns the same row object each time.
        auto* list = m_list ? static_cast<TagListAccessible*>(QAccessible::queryAccessibleInterface(m_list.data())) : nullptr;
        return list ? list->rowInterface(m_name) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        const int r = row();
        if (r < 0)
            return {};
        const TagSummary& tag = m_list->tags().tag(r);
        // The name is TagRowDelegate::help for this part, the same text the view shows as a
        // tooltip on the rename and remove buttons.
        if (t == QAccessible::Name)
            return TagRowDelegate::help(tag, m_part);
        // Only the tag button carries the link count as its description.
        if (t == QAccessible::Description && m_part == Part::tag)
            return m_list->tags().index(r).data(Qt::AccessibleDescriptionRole).toString();
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return m_list ? toGlobal(m_list, m_list->partRect(row(), m_part)) : QRect(); }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        const int r = row();
        s.focusable = true;
        // Focused only while the view has focus, its current row is this row, and the view's
        // focused part is this part.
        s.focused = r >= 0 && m_list->hasFocus() && m_list->currentIndex().row() == r && m_list->focusedPart() == m_part;
        s.invalid = r < 0;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return isValid() ? QStringList{pressAction()} : QStringList(); }
    void doAction(const QString& name) override
    {
        const int r = row();
        // The row is looked up again, so a press on an interface whose tag has left the screen
        // does nothing; otherwise it emits what a click would.
        if (r >= 0 && name == pressAction())
            m_list->activate(r, m_part);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    int row() const
    {
        const int r = rowOnScreen(m_list, m_name);
        // The row being renamed hides its buttons, because the editor covers them and takes their
        // place as the row's children.
        return r >= 0 && r != m_list->editorRow() ? r : -1;
    }

    // A QPointer, so interfaces that outlive the view see null instead of a dangling pointer.
    QPointer<TagListView> m_list;
    QString m_name;
    Part m_part;
};

// One row of the list, known by its tag's name while the row is on screen.
class TagRowAccessible : public QAccessibleInterface {
public:
    TagRowAccessible(TagListView* list, const QString& name) : m_list(list), m_name(name) {}

    bool isValid() const override { return row() >= 0; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // Compares global rects, the same frame that x and y arrive in.
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface* c = child(i);
            if (c && c->rect().contains(x, y))
                return c;
        }
        return nullptr;
    }
    QAccessibleInterface* parent() const override
    {
        return m_list ? QAccessible::queryAccessibleInterface(m_list.data()) : nullptr;
    }
    QAccessibleInterface* child(int index) const override
    {
        const int r = row();
        if (r < 0 || index < 0 || index >= 3)
            return nullptr;
        // On the row being renamed, children 0 to 2 are the editor's field, Save and Cancel, each
        // answered by its widget's own interface.
        if (r == m_list->editorRow()) {
            TagRenameEditor* editor = m_list->editor();
            QWidget* widgets[] = {editor->field(), editor->saveButton(), editor->cancelButton()};
            return QAccessible::queryAccessibleInterface(widgets[index]);
        }
        auto* list = static_cast<TagListAccessible*>(QAccessible::queryAccessibleInterface(m_list.data()));
        // Children 0, 1 and 2 map to part values 1, 2 and 3, the range partInterface accepts: the
        // tag, rename and remove buttons.
        return list->partInterface(m_name, index + 1);
    }
    int childCount() const override { return row() >= 0 ? 3 : 0; }
    int indexOfChild(const QAccessibleInterface* c) const override
    {
        for (int i = 0; i < childCount(); ++i) {
            if (child(i) == c)
                return i;
        }
        return -1;
    }
    QString text(QAccessible::Text t) const override
    {
        const int r = row();
        if (r < 0)
            return {};
        if (t == QAccessible::Name)
            return m_list->tags().index(r).data(Qt::AccessibleTextRole).toString();
        if (t == QAccessible::Description)
            return m_list->tags().index(r).data(Qt::AccessibleDescriptionRole).toString();
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return m_list ? toGlobal(m_list, m_list->rowRect(row())) : QRect(); }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invalid = row() < 0;
        return s;
    }

private:
    int row() const { return rowOnScreen(m_list, m_name); }

    QPointer<TagListView> m_list;
    QString m_name;
};

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    // Any other class gets nullptr, which leaves it to the other factories and Qt's defaults.
    if (className == QLatin1String("TagListView"))
        return new TagListAccessible(static_cast<TagListView*>(object));
    return nullptr;
}

} // namespace

TagListAccessible::TagListAccessible(TagListView* list) : QAccessibleWidget(list, QAccessible::List) {}

TagListAccessible::~TagListAccessible()
{
    // Every row and part interface was registered by this list, so they are removed from the
    // registry along with it.
    for (QAccessible::Id id : std::as_const(m_parts))
        QAccessible::deleteAccessibleInterface(id);
    for (QAccessible::Id id : std::as_const(m_rows))
        QAccessible::deleteAccessibleInterface(id);
}

void TagListAccessible::install()
{
    // The static initialiser runs once per process, so every view's constructor can call install()
    // while the factory is installed only once.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

void TagListAccessible::announceFocus(TagListView* list)
{
    // Nothing is announced, and no interface is created, when no assistive technology is
    // listening, there is no current row, or no part has the focus.
    if (!QAccessible::isActive() || !list->currentIndex().isValid() || list->focusedPart() == Part::none)
        return;
    auto* self = static_cast<TagListAccessible*>(QAccessible::queryAccessibleInterface(list));
    if (QAccessibleInterface* part =
            self->partInterface(list->tags().tag(list->currentIndex().row()).name, int(list->focusedPart()))) {
        QAccessibleEvent event(part, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

TagListView* TagListAccessible::list() const
{
    return static_cast<TagListView*>(widget());
}

QAccessibleInterface* TagListAccessible::rowInterface(const QString& name) const
{
    // The cache is mutable so that const lookups can fill it; entries stay until the destructor,
    // one for each name that has been asked for.
    auto found = m_rows.constFind(name);
    if (found == m_rows.cend())
        found = m_rows.insert(name, QAccessible::registerAccessibleInterface(new TagRowAccessible(list(), name)));
    return QAccessible::accessibleInterface(found.value());
}

QAccessibleInterface* TagListAccessible::partInterface(const QString& name, int part) const
{
    if (part < int(Part::tag) || part > int(Part::remove))
        return nullptr;
    // For example, part 2 of the tag "work" gets the key "2:work"; the number holds no colon, so
    // the first colon always separates it from the name.
    const QString key = QString::number(part) + QLatin1Char(':') + name;
    auto found = m_parts.constFind(key);
    if (found == m_parts.cend()) {
        found = m_parts.insert(key, QAccessible::registerAccessibleInterface(
                                        new TagPartAccessible(list(), name, Part(part))));
    }
    return QAccessible::accessibleInterface(found.value());
}

int TagListAccessible::childCount() const
{
    // Only the rows on screen are children, so a list of ten thousand tags exposes only a few.
    return int(list()->visibleRows().size());
}

QAccessibleInterface* TagListAccessible::child(int index) const
{
    const QList<int> rows = list()->visibleRows();
    if (index < 0 || index >= rows.size())
        return nullptr;
    // The index counts rows on screen, not model rows: child 0 is the topmost row shown.
    return rowInterface(list()->tags().tag(rows.at(index)).name);
}

int TagListAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    const int count = childCount();
    for (int i = 0; i < count; ++i) {
        if (this->child(i) == child)
            return i;
    }
    return -1;
}

QAccessibleInterface* TagListAccessible::childAt(int x, int y) const
{
    int row = -1;
    // partAt sets the row even when the point misses every button, or lies on the row being
    // renamed, so such points still find their row.
    list()->partAt(list()->viewport()->mapFromGlobal(QPoint(x, y)), &row);
    return row >= 0 ? rowInterface(list()->tags().tag(row).name) : nullptr;
}

QAccessibleInterface* TagListAccessible::focusChild() const
{
    const TagListView* view = list();
    if (!view->hasFocus() || !view->currentIndex().isValid())
        return nullptr;
    // Returns a part, not a row; when the view's focused part is none, partInterface rejects it
    // and the result is null.
    return partInterface(view->tags().tag(view->currentIndex().row()).name, int(view->focusedPart()));
}

#pragma once

#include "tags/TagSummary.h"
#include "theme/AppAppearance.h"

#include <QAbstractItemDelegate>
#include <QLineEdit>
#include <QRectF>

class PlainButton;

// One row of the tags screen, painted: the tag's card holding "#" and the name with its link
// count, then the rename (pencil) and remove (trash) symbols. The delegate also makes the rename
// editor and puts it on the row being renamed; the view keeps one editor, never one per row.
class TagRowDelegate : public QAbstractItemDelegate {
    Q_OBJECT
public:
    // The row's controls, in the order the keyboard walks them.
    enum class Part { none, tag, rename, remove };
    struct Layout {
        QRectF card;
        QRectF content; // inside the card's padding: where the rename editor goes
        QRectF tag;
        QRectF rename;
        QRectF remove;
    };
    struct RowState {
        Part focused = Part::none;
        Part pressed = Part::none;
        bool editing = false; // the editor covers the content
    };

    static constexpr int radius = 14;

    using QAbstractItemDelegate::QAbstractItemDelegate;

    static int rowHeight();
    static Layout layout(const QRectF& card);
    static QRectF partRect(const Layout& layout, Part part);
    // A control's help text and accessible name: "#" and the name for the tag, "Rename " or
    // "Remove " and the bare name for the symbols.
    static QString help(const TagSummary& tag, Part part);
    static void paintRow(QPainter& painter, const Layout& layout, const TagSummary& tag, const RowState& state,
                         AppAppearance appearance);

    // The state of the row comes from the view (a TagListView) named by the option.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A TagRenameEditor.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The rename editor of a row: the name field (Return saves, Escape cancels), "Save" and "Cancel".
class TagRenameEditor : public QWidget {
    Q_OBJECT
public:
    explicit TagRenameEditor(QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    PlainButton* saveButton() const { return m_save; }
    PlainButton* cancelButton() const { return m_cancel; }

Q_SIGNALS:
    void saveRequested();
    void cancelRequested();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyColors();

    QLineEdit* m_field;
    PlainButton* m_save;
    PlainButton* m_cancel;
};

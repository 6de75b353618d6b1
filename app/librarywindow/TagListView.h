#pragma once

#include "TagRowDelegate.h"

#include <QAbstractItemView>
#include <QPointer>

class TagListModel;

// The list of the tags screen: painted rows over TagListModel, all of one height, 8 apart, inset
// 34 left and right with 30 below the last. Only the rows on screen are painted, and a change of
// the rows or the start of a rename builds no widget: the one rename editor moves to the row
// being renamed.
//
// Keyboard: Tab and Shift-Tab walk the controls of the rows (the tag, rename, remove) and leave
// the list after the last or before the first; Up, Down, Page Up, Page Down, Home and End move
// between rows; Left and Right between the controls of a row; Return or Space presses the
// control.
class TagListView : public QAbstractItemView {
    Q_OBJECT
public:
    using Part = TagRowDelegate::Part;

    static constexpr int sideInset = 34;
    static constexpr int rowSpacing = 8;
    static constexpr int bottomInset = 30;

    explicit TagListView(TagListModel& tags, QWidget* parent = nullptr);

    TagListModel& tags() const { return m_tags; }

    // The rows on screen, top to bottom.
    QList<int> visibleRows() const;
    // A row's card in viewport coordinates (outside the viewport when the row is not on screen).
    QRect rowRect(int row) const;
    // A control of a row in viewport coordinates.
    QRect partRect(int row, Part part) const;
    // The row and control at a point of the viewport (Part::none off the controls; row -1 off
    // the rows).
    Part partAt(const QPoint& point, int* row) const;
    TagRowDelegate::RowState rowState(int row) const;

    // The control with the keyboard focus, on the current row.
    Part focusedPart() const { return m_focusedPart; }
    void setCurrent(int row, Part part);
    // Presses a control: emits the matching signal.
    void activate(int row, Part part);

    // The rename editor, made on first use; shown on `row` (-1: hidden).
    TagRenameEditor* editor();
    void setEditorRow(int row);
    int editorRow() const { return m_editorRow; }

    // QAbstractItemView
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void reset() override;
    void keyboardSearch(const QString&) override {}

Q_SIGNALS:
    void tagChosen(int row);
    void renameRequested(int row);
    void removeRequested(int row);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect&, QItemSelectionModel::SelectionFlags) override {}
    QRegion visualRegionForSelection(const QItemSelection&) const override { return {}; }
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    int pitch() const;
    QList<Part> partsOf(int row) const;
    void placeEditor();
    void announceFocus();
    void rememberCurrent();
    void restoreCurrent();

    TagListModel& m_tags;
    TagRowDelegate* m_delegate;
    Part m_focusedPart = Part::none;
    int m_pressedRow = -1;
    Part m_pressedPart = Part::none;
    QPointer<TagRenameEditor> m_editor;
    int m_editorRow = -1;
    // The current row before the rows were replaced, by its tag's name and its place.
    QString m_currentName;
    int m_currentRow = -1;
};

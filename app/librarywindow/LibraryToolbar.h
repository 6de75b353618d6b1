#pragma once

#include "tags/TagSummary.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

class AppModel;
class ElidingLabel;
class MenuButton;
class PlainIconButton;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class SymbolIcon;
class ThemedLabel;

// One tag offered under the search field: "#name" and its number of links.
class TagSuggestionRow : public QAbstractButton {
    Q_OBJECT
public:
    TagSuggestionRow(const TagSummary& tag, QWidget* parent = nullptr);
    const TagSummary& tag() const { return m_tag; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    TagSummary m_tag;
};

// The tags matching a query that starts with "#", hanging under the search box over whatever
// follows it.
class TagDropdown : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 250;

    explicit TagDropdown(QWidget* parent = nullptr);
    void setTags(const QList<TagSummary>& tags);
    QList<TagSuggestionRow*> rows() const;

Q_SIGNALS:
    void chosen(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QVBoxLayout* m_rows;
    QList<TagSummary> m_tags;
};

// The top of the library screen: the brand row with the capture status, and the search box
// bound to the model's query, with its scope menu, clear button, "⌘F" hint and the "#" tag
// drop-down. The drop-down is a child of `overlayHost` (the screen) so it lies over the blocks
// below the toolbar.
class LibraryToolbar : public QWidget {
    Q_OBJECT
public:
    LibraryToolbar(AppModel& model, QWidget* overlayHost, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return m_field; }
    TagDropdown* dropdown() const { return m_dropdown; }
    MenuButton* scopeMenu() const { return m_scope; }
    bool isSearchFocused() const;
    // Puts the text cursor in the search field.
    void focusSearch();
    // Back to the state of a screen just shown: no focus, no drop-down.
    void resetView();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void refresh();
    void refreshDropdown();
    void placeDropdown();
    bool queryStartsWithHash() const;

    AppModel& m_model;
    QWidget* m_overlayHost;
    QWidget* m_box;
    SymbolIcon* m_icon;
    QLineEdit* m_field;
    MenuButton* m_scope;
    PlainIconButton* m_clear;
    ThemedLabel* m_hint;
    QWidget* m_dot;
    ThemedLabel* m_status;
    TagDropdown* m_dropdown;
};

#pragma once

#include "LinkRow.h"
#include "RowSwipeEvents.h"
#include "SwipeableLink.h"

#include <QAbstractItemView>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QTimer>
#include <QUuid>

#include <optional>

class AppModel;
class LibraryListModel;
class QMenu;
class SiteIconLoader;

// The library list: day headings and cards of painted link rows over LibraryListModel.
//
// Nothing is built or measured for a row that is not on screen. The list keeps its place as a
// row and a distance into it (not as a distance from the top of a list whose height would mean
// measuring every row), so scrolling, typing and switching scopes cost the same for 100 links as
// for 100,000. The scroll bar tells the place as a share of the rows.
//
// The list reads its wheel events itself: one swipe filter for all rows decides whether a
// touchpad gesture swipes the row under the pointer or scrolls the list. Site icons are asked
// for only for the rows on screen, once scrolling pauses.
//
// Keyboard: Up, Down, Page Up, Page Down, Home and End move between links; Left and Right move
// between the parts of the current row (title, note, tags, edit, favourite, options); Return or
// Space acts on that part (the title opens the link); the menu key shows the row's context menu.
class LibraryListView : public QAbstractItemView {
    Q_OBJECT
public:
    // Padding of the list content.
    static constexpr int sideInset = 26;
    static constexpr int defaultTopInset = 22;
    static constexpr int bottomInset = 26;
    static constexpr int groupSpacing = 24;
    static constexpr int headingSpacing = 10;
    static constexpr int iconDelayMs = 80;

    LibraryListView(AppModel& model, LibraryListModel& rows, QWidget* parent = nullptr);

    // Another site-icon loader than the shared one (tests, benchmarks).
    void setIconLoader(SiteIconLoader* loader) { m_loader = loader; }
    // Whether every site icon the rows painted so far asked for has arrived (or is known to be
    // missing): nothing is waiting to be asked for or on its way.
    bool iconsSettled() const;

    SwipeableLinks& swipes() { return m_swipes; }
    WheelGestureAdapter& gestures() { return m_gestures; }

    // The place of the list: the row at the top and how far it is scrolled past.
    int anchorRow() const { return m_anchorRow; }
    qreal anchorOffset() const { return m_anchorOffset; }
    void scrollToTop();
    // Scrolls by `pixels` (positive: further down the list).
    void scrollByPixels(qreal pixels);
    // The rows on screen, top to bottom.
    QList<int> visibleRows() const;
    // A row on screen, in viewport coordinates (empty when it is not on screen).
    QRect rowRect(int row) const;
    // The frame of a link row's card slice (what the row content and the swipe strip fill).
    QRectF linkFrame(int row) const;
    // The layout of a link row on screen.
    const LinkRow::Layout* rowLayout(int row) const;
    int hoveredRow() const { return m_hoveredRow; }
    LibraryListModel& rows() const { return m_rows; }
    AppModel& appModel() const { return m_model; }
    // The focused part of the current row, for keyboard use.
    LinkRow::Hit focusedPart() const { return m_focusedPart; }

    // The menus of a link row (options menu and context menu), built for the link.
    QMenu* optionsMenu(const SavedLink& link, QWidget* parent);
    QMenu* contextMenu(const SavedLink& link, QWidget* parent);

    // QAbstractItemView
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void reset() override;
    // Letters typed into the list do not jump to a row.
    void keyboardSearch(const QString&) override {}

    // The space above the first row (less when the result summary stands above the list).
    void setTopInset(int inset);
    int topInset() const { return m_topInset; }

Q_SIGNALS:
    // A row's menu is about to show (tests answer menus through this).
    void menuAboutToShow(QMenu* menu);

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
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Slot {
        int row;
        qreal top; // in viewport coordinates
        qreal height;
    };
    // What a point of the viewport lies on.
    struct Target {
        int row = -1;
        LinkRow::Hit hit;
        SwipeableLinks::Button strip = SwipeableLinks::Button::none;
    };

    qreal cardWidth() const;
    int rowHeight(int row) const;
    const LinkRow::Layout& layoutOf(int row) const;
    void relayout() const;
    void invalidateLayout();
    void clampPlace();
    void syncScrollBar();
    void placeChanged();
    Target targetAt(const QPointF& point) const;
    void activate(int row, LinkRow::Hit hit, const QPoint& menuPosition);
    void popup(QMenu* menu, const QPoint& globalPosition);
    void setHovered(int row);
    QList<LinkRow::Hit> partsOf(int row) const;
    bool sheetAttached() const;
    void handleRecords(const QList<ScrollRecord>& records, qreal* verticalPixels);
    QImage iconFor(const SavedLink& link);
    void requestIcons();
    void rememberPlace();
    void restorePlace(bool keepsPlace);

    void paintHeading(QPainter& painter, const Slot& slot) const;
    void paintLink(QPainter& painter, const Slot& slot);

    AppModel& m_model;
    LibraryListModel& m_rows;
    SwipeableLinks m_swipes;
    WheelGestureAdapter m_gestures;
    SwipeEventFilter m_filter;
    SiteIconLoader* m_loader = nullptr;

    int m_topInset = defaultTopInset;
    int m_anchorRow = 0;
    qreal m_anchorOffset = 0;
    bool m_syncingScrollBar = false;

    // Measured rows, for the current rows and width.
    mutable QHash<int, int> m_heights;
    mutable QHash<qsizetype, LinkRow::Layout> m_layouts; // by the link's position in the library
    mutable QList<Slot> m_slots;
    mutable bool m_layoutDirty = true;
    mutable qreal m_layoutWidth = -1;

    int m_hoveredRow = -1;
    SwipeableLinks::Button m_hoveredStrip = SwipeableLinks::Button::none;
    Target m_pressed;
    LinkRow::Hit m_focusedPart;

    // Where the list was before its rows were rebuilt.
    std::optional<QUuid> m_placeLink;
    qreal m_placeOffset = 0;
    int m_placeRow = 0;
    bool m_placeOnHeading = false;
    std::optional<QUuid> m_currentLink;

    // Site icons of the rows on screen.
    QHash<QString, QImage> m_icons; // by the loader's key
    QSet<QString> m_requested;
    QTimer m_iconTimer;
};

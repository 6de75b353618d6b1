#pragma once

#include <QAbstractListModel>
#include <QFont>
#include <QStyledItemDelegate>
#include <optional>

class DomainIconCache;
class TabSearchModel;
struct OpenBrowserTab;

// The rows of the tab search: the tab-search model's ranked results, read from its cache on
// every call, so the list costs nothing per row until a row is drawn.
class TabSearchListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TabSearchListModel(TabSearchModel& search, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const OpenBrowserTab& tab(int row) const;

private:
    TabSearchModel& m_search;
};

// Paints one row of the tab search, 55 px tall: the row's switch button (site tile, title,
// site and browser, and the Ctrl-digit hint on the first nine rows) on a rounded fill that
// shows the keyboard highlight, and the save button beside it. A click on the switch button
// switches to the tab, one on the save button saves it; neither moves the highlight.
class TabSearchRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int rowHeight = 55; // 52 for the row, 3 to the next
    static constexpr int buttonHeight = 52;
    static constexpr int sideInset = 10;
    static constexpr int saveWidth = 36;
    static constexpr int saveHeight = 44;
    static constexpr int jumpRows = 9;

    TabSearchRowDelegate(TabSearchModel& search, DomainIconCache& icons, QObject* parent = nullptr);

    enum class Part { none, switchButton, saveButton };
    // Which button of the row drawn in `rowRect` lies under `pos`.
    static Part partAt(const QRect& rowRect, const QPoint& pos);
    static QRectF switchRect(const QRect& rowRect);
    static QRectF saveRect(const QRect& rowRect);
    // The jump hint of a row: "⌘1" to "⌘9" on the first nine rows, else nothing.
    static std::optional<QString> jumpHint(int row);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    TabSearchModel& m_search;
    DomainIconCache& m_icons;
    QFont m_titleFont;
    QFont m_detailFont;
    QFont m_hintFont;
    int m_pressedRow = -1;
    Part m_pressedPart = Part::none;
};

#pragma once

#include "library/SavedLink.h"
#include "theme/AppAppearance.h"
#include "theme/Palette.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QUuid>

#include <optional>

class AppModel;
class QPainter;
class QVariantAnimation;
class QWidget;

// The sideways swipe of the library rows. A row pushed to the left uncovers "Delete" and
// "Archive" (on an archived link only "Restore"); pushed to the right, "Copy" and "Email".
// Released far enough it runs the outer action, half-way it stays open on its buttons, early it
// springs back. The row that starts to move claims the model's swipedLinkID, and every other row
// closes; typing a query or changing the scope closes every row.
//
// This keeps the offset of each row that is moved or open (never more than a few), applies the
// release rules of RowSwipe, calls the model, and lays out and paints the action strip.
class SwipeableLinks : public QObject {
    Q_OBJECT
public:
    static constexpr double maxOffset = 210;
    static constexpr double openRight = 156;
    static constexpr double openLeft = -156;
    static constexpr double openLeftArchived = -82;
    static constexpr int animationMs = 180;

    enum class Button { none, copy, email, remove, archive };

    struct StripButton {
        Button button = Button::none;
        QString title;
        QString icon;
        PaletteColor color = PaletteColor::sage;
        double expansion = 0;
        bool pending = false;
        QRectF rect;
    };

    // `view` is the list: its window loses keyboard focus when a swipe starts.
    SwipeableLinks(AppModel& model, QWidget* view, QObject* parent = nullptr);

    double offset(const QUuid& id) const;
    // The rows whose offset is not 0, or is on its way back to 0.
    QList<QUuid> moved() const { return m_rows.keys(); }

    // A horizontal movement of a swipe: `x` is the distance since the gesture began.
    void drag(const SavedLink& link, double x);
    // The end of a swipe.
    void release(const SavedLink& link, bool cancelled);
    void close(const QUuid& id);
    void closeAll();

    // What the strip's buttons do.
    void run(Button button, const SavedLink& link);

    // The buttons of the strip behind a row at `offset`, laid out in the row's frame.
    static QList<StripButton> strip(double offset, bool archived, const QRectF& row, Button hovered);
    static Button buttonAt(double offset, bool archived, const QRectF& row, const QPointF& point);
    static void paintStrip(QPainter& painter, const QRectF& row, double offset, bool archived,
                           Button hovered, AppAppearance appearance);
    // "Release to archive" while the release would run it, else the title.
    static QString caption(const StripButton& button);

Q_SIGNALS:
    // A row's offset changed: it needs painting again.
    void offsetChanged(const QUuid& id);

private:
    struct Row {
        double offset = 0;
        std::optional<double> origin;
        QVariantAnimation* animation = nullptr;
    };

    void setOffset(const QUuid& id, double offset);
    void animateTo(const QUuid& id, double target);
    void stopAnimation(Row& row);

    AppModel& m_model;
    QWidget* m_view;
    QHash<QUuid, Row> m_rows;
};

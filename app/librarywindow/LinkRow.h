#pragma once

#include "library/SavedLink.h"
#include "theme/AppAppearance.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

// One saved link as the library list paints it: the site tile, the title (two lines at most)
// over the site name and an "Archived" badge, the note (two lines at most), the tag chips, and
// the edit, favourite and options controls at the trailing edge. Rows are painted, not built of
// widgets, so only the rows on screen cost anything; this type lays a row out at a width, paints
// it and tells which of its parts lies under a point.
class LinkRow {
public:
    // The parts of a row that react to the pointer.
    enum class Part { none, title, note, tag, edit, favorite, options };
    struct Hit {
        Part part = Part::none;
        int tag = -1; // the chip's position in the link's tags, for Part::tag
        bool operator==(const Hit&) const = default;
    };

    // Where everything goes in a row of a given width; (0, 0) is the row's top-left corner.
    struct Layout {
        qreal width = 0;
        qreal height = 0;
        QRectF icon;
        QRectF titleBlock; // title and site line: one click target across the column
        QStringList titleLines;
        QList<qreal> titleBaselines;
        qreal textLeft = 0;
        QString domain;   // elided to its line
        qreal siteBaseline = 0;
        QRectF badge;     // empty unless archived
        QRectF noteBlock; // empty without a note
        QRectF noteIcon;
        QStringList noteLines;
        QList<qreal> noteBaselines;
        QList<QRectF> chips;
        QStringList chipTexts; // "#tag", elided to the column
        QRectF edit;
        QRectF favorite;
        QRectF options;
    };

    static constexpr qreal padding = 14;
    static constexpr qreal iconFrame = 36;

    static Layout layout(const SavedLink& link, qreal width);

    // Paints the row's content (not the card or the swipe strip) at the painter's origin.
    static void paint(QPainter& painter, const Layout& layout, const SavedLink& link, bool hovered,
                      const QImage& siteIcon, AppAppearance appearance);

    static Hit hitTest(const Layout& layout, const QPointF& point);

    // The tooltip of a part ("Open in browser", "Find links tagged travel", …), or nothing.
    static QString help(const SavedLink& link, Hit hit);
};

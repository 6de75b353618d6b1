/*
 * Renders named SVG drawings from the resource folder ":/icons" as single-colour square images.
 * renderer() parses each drawing once and keeps it, or a null for an unknown or broken one, in a
 * function-static map that a post routine clears when the application object goes. image() draws
 * into a transparent square, punches out any "cutout" element, then recolours every remaining
 * pixel with the tint. pixmap, icon and paint all go through image(). Resources are registered on
 * first use by names() or renderer().
 */
#include "IconSet.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QSvgRenderer>

#include <memory>
#include <unordered_map>

// A function-static initialised by a lambda makes Q_INIT_RESOURCE run exactly once, on the first
// call from any caller.
static void initIconResources()
{
    // The icons live in a static library; its resources must be registered by hand.
    static const bool done = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    Q_UNUSED(done);
}

namespace IconSet {
namespace {

QString resourcePath(const QString& name)
{
    // For example "xmark" becomes ":/icons/xmark.svg".
    return QStringLiteral(":/icons/") + name + QStringLiteral(".svg");
}

// The parsed drawings by name; an unknown or broken drawing is remembered as none.
using RendererCache = std::unordered_map<QString, std::unique_ptr<QSvgRenderer>>;

RendererCache& rendererCache()
{
    static RendererCache cache;
    return cache;
}

// Returns the cached renderer, or null for a name with no file or a file that fails to parse. A
// miss is cached too, so a bad name is looked up only once.
QSvgRenderer* renderer(const QString& name)
{
    initIconResources();
    RendererCache& renderers = rendererCache();
    // Freed with the application object, while what the drawings use is still there (and at
    // exit at the latest).
    static const bool freedWithApplication = [] {
        // Checked on the first call only: if no application object exists yet, no post routine is
        // added and the map is left to static destruction.
        if (QCoreApplication::instance())
            qAddPostRoutine([] { rendererCache().clear(); });
        return true;
    }();
    Q_UNUSED(freedWithApplication);
    if (auto it = renderers.find(name); it != renderers.end())
        return it->second.get();
    std::unique_ptr<QSvgRenderer> r;
    // Only an existing file that parses as valid SVG yields a renderer; any other case stores a
    // null.
    if (QFile::exists(resourcePath(name))) {
        r = std::make_unique<QSvgRenderer>(resourcePath(name));
        if (!r->isValid())
            r.reset();
    }
    // The key was just shown absent, so emplace always inserts, and the stored pointer (possibly
    // null) is returned.
    return renderers.emplace(name, std::move(r)).first->second.get();
}

} // namespace

QStringList names()
{
    initIconResources();
    QStringList result;
    // Listed sorted by name; chopped(4) strips ".svg", so "xmark.svg" is listed as "xmark".
    const auto entries = QDir(QStringLiteral(":/icons")).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    for (const QString& entry : entries)
        result.append(entry.chopped(4));
    return result;
}

bool contains(const QString& name)
{
    return renderer(name) != nullptr;
}

QImage image(const QString& name, int pixelSize, const QColor& tint, qreal devicePixelRatio)
{
    // The pixels are in device units, at least 1: pixelSize 24 at ratio 2.0 gives a 48 × 48 image.
    // Setting the ratio lets the painter below work in logical units, so target stays pixelSize
    // square.
    const int side = qMax(1, qRound(pixelSize * devicePixelRatio));
    QImage result(side, side, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    result.setDevicePixelRatio(devicePixelRatio);
    QSvgRenderer* r = renderer(name);
    // An unknown name still gets a fully transparent image of the requested size.
    if (!r)
        return result;

    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF target(0, 0, pixelSize, pixelSize);
    r->render(&painter, target);
    if (r->elementExists(QStringLiteral("cutout"))) {
        // Map the element's own box from the drawing's coordinates onto the target.
        const QRectF view = r->viewBoxF();
        const QRectF box = r->boundsOnElement(QStringLiteral("cutout"));
        // With a 24 × 24 viewBox at origin 0 drawn at 48 logical pixels, sx = sy = 2, so a cutout
        // box (6, 6, 12, 12) maps to (12, 12, 24, 24).
        const qreal sx = target.width() / view.width();
        const qreal sy = target.height() / view.height();
        const QRectF mapped((box.x() - view.x()) * sx, (box.y() - view.y()) * sy, box.width() * sx,
                            box.height() * sy);
        // DestinationOut clears the already drawn pixels wherever the cutout is opaque, leaving
        // holes.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        r->render(&painter, QStringLiteral("cutout"), mapped);
    }
    // SourceIn keeps each pixel's alpha and replaces its colour, so drawn pixels take the tint and
    // transparent ones stay clear.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(target, tint);
    painter.end();
    return result;
}

QPixmap pixmap(const QString& name, int pixelSize, const QColor& tint, qreal devicePixelRatio)
{
    return QPixmap::fromImage(image(name, pixelSize, tint, devicePixelRatio));
}

QIcon icon(const QString& name, const QColor& tint)
{
    QIcon result;
    // Six pixmaps: 16, 24 and 32 logical pixels, each at ratios 1 and 2, so QIcon can choose a
    // size and a high-density version.
    for (int size : {16, 24, 32})
        for (qreal dpr : {1.0, 2.0})
            result.addPixmap(pixmap(name, size, tint, dpr));
    return result;
}

void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& tint)
{
    // A zero or negative side draws nothing.
    const qreal side = qMin(rect.width(), rect.height());
    if (side <= 0)
        return;
    // Rendering at the device's pixel ratio keeps the icon sharp on high-density screens; with no
    // device the ratio is 1.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // qCeil rounds a fractional side up, so the image is never smaller than the target and is at
    // most scaled down slightly.
    const QImage img = image(name, qCeil(side), tint, dpr);
    const QRectF target(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    // save and restore keep the caller's render hints unchanged.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, img);
    painter.restore();
}

} // namespace IconSet

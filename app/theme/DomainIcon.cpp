/*
 * Draws a website's tile and keeps its icon load in step with the widget's visibility: showing
 * starts a load, hiding cancels it, and setLink restarts one only when the request id changes
 * while the tile is visible. Each load takes a new generation number that the loader's callback
 * checks, so an answer for an older request or a hidden tile is dropped. The static helpers derive
 * the monogram and its colours from the domain. paint() draws either the image or the monogram,
 * both for this widget and for lists that paint rows themselves.
 */
#include "DomainIcon.h"

#include "Decorative.h"
#include "search/TextRules.h"
#include "Palette.h"
#include "Shapes.h"
#include "icons/SiteIconLoader.h"
#include "Theme.h"

#include <QPainter>
#include <QPointer>

DomainIcon::DomainIcon(const QString& domain, const std::optional<QString>& url,
                       const std::optional<QString>& iconURL, QWidget* parent)
    : QWidget(parent), m_domain(domain), m_url(url), m_iconURL(iconURL)
{
    setFixedSize(side, side);
    markDecorative(this);
}

QString DomainIcon::requestID() const
{
    // Joins the page URL (or the domain when there is none) and the declared icon URL, so a change
    // in either counts as a new request.
    return m_url.value_or(m_domain) + QLatin1Char('|') + m_iconURL.value_or(QString());
}

void DomainIcon::setLink(const QString& domain, const std::optional<QString>& url,
                         const std::optional<QString>& iconURL)
{
    const QString before = requestID();
    m_domain = domain;
    m_url = url;
    m_iconURL = iconURL;
    // Comparing before and after means an unchanged link only repaints; a hidden tile waits for
    // showEvent to load.
    if (requestID() != before && isVisible())
        startLoad();
    update();
}

double DomainIcon::hue(const QString& domain)
{
    int sum = 0;
    const QByteArray bytes = domain.toUtf8();
    // Each byte is added modulo 360: "ab" gives 97 + 98 = 195, so the hue is 195 / 360 ≈ 0.54.
    for (const char byte : bytes)
        sum = (sum + static_cast<unsigned char>(byte)) % 360;
    return sum / 360.0;
}

QString DomainIcon::monogram(const QString& domain)
{
    const QList<QStringView> clusters = TextRules::graphemes(domain);
    if (clusters.isEmpty())
        return QString();
    return clusters.first().toString().toUpper();
}

DomainIcon::MonogramColors DomainIcon::monogramColors(const QString& domain, bool dark)
{
    const double h = hue(domain);
    return {QColor::fromHsvF(h, dark ? 0.18 : 0.10, dark ? 0.24 : 0.94),
            QColor::fromHsvF(h, dark ? 0.22 : 0.28, dark ? 0.84 : 0.5)};
}

void DomainIcon::startLoad()
{
    // Raising the generation first abandons any load still in flight, and clearing the image shows
    // the monogram until the new answer arrives.
    ++m_generation;
    m_image = QImage();
    m_loading = false;
    update();
    // Without a page URL there is nothing to ask the loader for, and the tile keeps its monogram.
    if (!m_url)
        return;
    SiteIconLoader* loader = m_loader ? m_loader : &SiteIconLoader::shared();
    const quint64 generation = m_generation;
    m_loading = true;
    // The QPointer lets the callback notice a tile deleted before the loader answers.
    QPointer<DomainIcon> self(this);
    loader->image(*m_url, m_iconURL, this, [self, generation](std::optional<QByteArray> data) {
        if (!self || self->m_generation != generation)
            return; // a newer load or leaving the screen cancelled this one
        self->m_loading = false;
        QImage decoded;
        // A missing or undecodable answer leaves a null image, which paint() draws as the
        // monogram; loadEnded is emitted either way.
        if (data)
            decoded.loadFromData(*data, "PNG");
        self->m_image = decoded;
        self->update();
        Q_EMIT self->loadEnded();
    });
}

void DomainIcon::cancelLoad()
{
    ++m_generation;
    m_loading = false;
}

void DomainIcon::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    startLoad();
}

void DomainIcon::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    cancelLoad();
}

bool DomainIcon::event(QEvent* e)
{
    if (e->type() == Theme::appearanceChangeEvent())
        update();
    return QWidget::event(e);
}

void DomainIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(0, 0, side, side), m_domain, m_image, Theme::appearanceOf(this));
}

void DomainIcon::paint(QPainter& painter, const QRectF& area, const QString& domain, const QImage& image,
                       AppAppearance appearance)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Drawn at the tile's own size, scaled into the area.
    painter.translate(area.topLeft());
    painter.scale(area.width() / side, area.height() / side);
    const QRectF tile(0, 0, side, side);
    const MonogramColors colors = monogramColors(domain, appearance.isDark());
    const bool hasImage = !image.isNull();

    painter.setPen(Qt::NoPen);
    painter.setBrush(hasImage ? Palette::color(PaletteColor::raised, appearance) : colors.background);
    painter.drawPath(Shapes::continuousRoundedRect(tile, 12));

    if (hasImage) {
        // Scaled to fit 26 × 26, keeping its proportions, with rounded corners.
        const QRectF frame(tile.center().x() - 13, tile.center().y() - 13, 26, 26);
        QSizeF fitted = QSizeF(image.size()).scaled(frame.size(), Qt::KeepAspectRatio);
        const QRectF target(frame.center().x() - fitted.width() / 2,
                            frame.center().y() - fitted.height() / 2, fitted.width(), fitted.height());
        painter.setClipPath(Shapes::continuousRoundedRect(frame, 5), Qt::IntersectClip);
        painter.drawImage(target, image);
        painter.restore();
        return;
    }
    const QString letter = monogram(domain);
    if (!letter.isEmpty()) {
        painter.setFont(Theme::font(18, QFont::DemiBold));
        painter.setPen(colors.letter);
        painter.drawText(tile, Qt::AlignCenter | Qt::TextSingleLine, letter);
    }
    painter.restore();
}

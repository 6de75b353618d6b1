#pragma once

#include "AppAppearance.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

class QPainter;
class SiteIconLoader;

// The 42 × 42 px tile that stands for a website in every list of links or tabs: the site's
// icon once the site-icon loader delivers one, until then (or without one) the first letter of
// the domain on a soft colour derived from the domain. Decorative (assistive technology skips
// it): the row beside it names the site.
class DomainIcon : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 42;

    DomainIcon(const QString& domain, const std::optional<QString>& url,
               const std::optional<QString>& iconURL, QWidget* parent = nullptr);

    // Another loader than the shared one (tests).
    void setLoader(SiteIconLoader* loader) { m_loader = loader; }

    // A new link for the tile; a changed request restarts the load from the monogram.
    void setLink(const QString& domain, const std::optional<QString>& url,
                 const std::optional<QString>& iconURL);

    QString domain() const { return m_domain; }
    QString requestID() const;
    bool hasImage() const { return !m_image.isNull(); }
    QImage image() const { return m_image; }

    // The hue of a domain in [0, 1): the sum of its UTF-8 bytes modulo 360, over 360.
    static double hue(const QString& domain);
    // The first character of the domain, upper-cased; empty for an empty domain.
    static QString monogram(const QString& domain);
    struct MonogramColors {
        QColor background;
        QColor letter;
    };
    static MonogramColors monogramColors(const QString& domain, bool dark);
    // Draws the tile into `tile` (42 × 42 at scale 1): the image when there is one, else the
    // monogram. Painted lists use this for rows that have no widget of their own.
    static void paint(QPainter& painter, const QRectF& tile, const QString& domain, const QImage& image,
                      AppAppearance appearance);

    QSize sizeHint() const override { return QSize(side, side); }

Q_SIGNALS:
    // A load ended and the tile shows its result (an icon or, still, the monogram).
    void loadEnded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

private:
    void startLoad();
    void cancelLoad();

    QString m_domain;
    std::optional<QString> m_url;
    std::optional<QString> m_iconURL;
    QImage m_image;
    SiteIconLoader* m_loader = nullptr;
    quint64 m_generation = 0;
    bool m_loading = false;
};

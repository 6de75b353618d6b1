#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

class SiteIconLoader;

// The site icons of tiles that a list paints itself (rows drawn by a delegate rather than one
// DomainIcon widget each). The first ask for a page starts its load; until the loader answers,
// and when it finds nothing, the answer is a null image and the tile shows its monogram. Keeps
// the most recently loaded icons; one pushed out is asked of the loader again, whose own
// caches answer at once.
class DomainIconCache : public QObject {
    Q_OBJECT
public:
    static constexpr int capacity = 512;

    explicit DomainIconCache(QObject* parent = nullptr);

    // Another loader than the shared one (tests).
    void setLoader(SiteIconLoader* loader) { m_loader = loader; }

    // The loaded icon of the tile for this page and declared icon, or a null image.
    QImage image(const std::optional<QString>& url, const std::optional<QString>& iconURL);

Q_SIGNALS:
    // A load ended with an icon: tiles that showed a monogram can show it now.
    void imageLoaded();

private:
    QCache<QString, QImage> m_images; // by request id; a null image when there is none
    QSet<QString> m_loading;
    SiteIconLoader* m_loader = nullptr;
};

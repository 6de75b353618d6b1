/*
 * Gives painted lists their site icons by request id. It starts at most one load per id at a time
 * and returns a null image until that load ends.
 */
#include "DomainIconCache.h"

#include "DomainIcon.h"
#include "icons/SiteIconLoader.h"

#include <QPointer>

DomainIconCache::DomainIconCache(QObject* parent) : QObject(parent), m_images(capacity) {}

QImage DomainIconCache::image(const std::optional<QString>& url,
                              const std::optional<QString>& iconURL)
{
    if (!url)
        return {};
    const QString request = *url + QLatin1Char('|') + iconURL.value_or(QString());
    if (const QImage* found = m_images.object(request))
        return *found;
    if (m_loading.contains(request))
        return {};
    m_loading.insert(request);
    SiteIconLoader* loader = m_loader ? m_loader : &SiteIconLoader::shared();
    QPointer<DomainIconCache> self(this);
    loader->image(*url, iconURL, this, [self, request](std::optional<QByteArray> data) {
        if (!self)
            return;
        self->m_loading.remove(request);
        QImage decoded;
        if (data)
            decoded.loadFromData(*data, "PNG");
        // A failed load is cached too, as a null image, so the same request is not asked again
        // until the cache pushes it out; imageLoaded fires only for a real icon.
        self->m_images.insert(request, new QImage(decoded));
        if (!decoded.isNull())
            Q_EMIT self->imageLoaded();
    });
    return {};
}

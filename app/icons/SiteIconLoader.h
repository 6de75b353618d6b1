#pragma once

#include "capture/WebAddress.h"

#include <QByteArray>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QUrl>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// Finds, downloads, shrinks and caches the small icon of a website. A request names a page
// and, optionally, the icon address the page declared; every page of one site shares a result
// unless it names its own icon. Answers come from a memory cache, then a disk cache of PNG
// files, then the network: the declared icon, "/favicon.ico", then the icons the home page
// declares. The result is PNG data at most 84 pixels on its longer side, or nothing.
//
// Lives on the main thread; decoding, scaling, encoding and file work run on worker threads.
// Every request is answered exactly once, on the main thread, unless its context object is
// gone by then.
class SiteIconLoader : public QObject {
    Q_OBJECT
public:
    static constexpr int maxConcurrentLoads = 6;
    static constexpr int maxConnectionsPerHost = 2;
    static constexpr int memoryCacheLimit = 256;
    static constexpr int diskCacheLimit = 256;
    static constexpr qint64 hitLifetimeSeconds = 604800; // 7 days
    static constexpr qint64 missLifetimeSeconds = 3600;  // 1 hour
    static constexpr qint64 diskFileLimit = 1048576;     // 1 MiB
    static constexpr qint64 iconBodyLimit = 1048576;     // 1 MiB
    static constexpr qint64 homePageLimit = 262144;      // 256 KiB
    static constexpr int thumbnailMaxPixels = 84;
    // No icon needs more; an image that declares more is refused before it is decoded.
    static constexpr int maxSourceSide = 4096;
    // Redirects followed for one address (each hop checked like the address itself).
    static constexpr int maxRedirects = 16;

    struct Options {
        QString directory;                     // the disk-cache folder, created on first write
        std::function<QDateTime()> now;        // the clock for cache ages
        int transferTimeoutMs = 6000;          // no data for this long ends a download
        int resourceTimeoutMs = 10000;         // a download may take this long in all
    };
    // The folder "SiteIcons" in the application's folder of the user's cache location.
    static QString defaultDirectory();
    static Options defaultOptions();

    // The process-wide loader.
    static SiteIconLoader& shared();

    explicit SiteIconLoader(Options options = defaultOptions(), QObject* parent = nullptr);
    ~SiteIconLoader() override;

    using Completion = std::function<void(std::optional<QByteArray>)>;
    // The icon of the page's site as PNG data. `completion` runs later on the main thread,
    // and only while `context` lives.
    void image(const QString& page, const std::optional<QString>& hint, QObject* context,
               Completion completion);

    // The cache key of a request: 64 lower-case hex digits of the SHA-256 of
    // "<origin>|<explicit icon>"; nothing when the page is not a web address.
    static std::optional<QString> keyFor(const QString& page, const std::optional<QString>& hint);
    QString directory() const { return m_options.directory; }

    // State, for tests and diagnostics.
    int memoryEntryCount() const { return int(m_cache.size()); }
    bool hasMemoryEntry(const QString& key) const { return m_cache.contains(key); }
    int activeLoads() const { return m_activeLoads; }
    int waitingLoads() const { return int(m_slotWaiters.size()); }
    int pendingLoads() const { return int(m_pending.size()); }

Q_SIGNALS:
    // A load (not a cache answer or a joined request) finished for `key`.
    void loadFinished(const QString& key, bool found);

private:
    struct Entry {
        std::optional<QByteArray> data;
        QDateTime expires;
    };
    struct Waiter {
        QPointer<QObject> context;
        Completion completion;
    };
    struct Load;
    struct FetchResult {
        QByteArray body;
        QUrl finalUrl;
        bool cut = false;
    };
    using FetchCompletion = std::function<void(std::optional<FetchResult>)>;
    // Where a fetch stands in a chain of redirects.
    struct Chain {
        int redirects = 0;
        std::optional<QDeadlineTimer> deadline; // from the first request on
    };

    QDateTime now() const;
    void deliver(const Waiter& waiter, const std::optional<QByteArray>& data);
    void startLoad(const std::shared_ptr<Load>& load);
    void acquireSlot(const std::shared_ptr<Load>& load);
    void releaseSlot();
    void nextCandidate(const std::shared_ptr<Load>& load);
    void tryCandidate(const std::shared_ptr<Load>& load, const QUrl& url);
    void readHomePage(const std::shared_ptr<Load>& load);
    void succeed(const std::shared_ptr<Load>& load, const QByteArray& png);
    void finish(const std::shared_ptr<Load>& load, const std::optional<QByteArray>& data);

    void fetch(const QUrl& url, qint64 limit, bool allowPrefix, FetchCompletion completion);
    void fetchHop(const QUrl& url, qint64 limit, bool allowPrefix, const Chain& chain,
                  FetchCompletion completion);
    void startFetch(const QUrl& url, const QString& hostKey, qint64 limit, bool allowPrefix,
                    const Chain& chain, FetchCompletion completion);
    void releaseHost(const QString& hostKey);

    Options m_options;
    QNetworkAccessManager* m_network;
    QThreadPool m_diskPool; // one thread: file work runs in order
    QHash<QString, Entry> m_cache;
    QHash<QString, std::shared_ptr<Load>> m_pending;
    int m_activeLoads = 0;
    std::deque<std::shared_ptr<Load>> m_slotWaiters;
    QHash<QString, int> m_hostActive;
    QHash<QString, std::deque<std::function<void()>>> m_hostQueue;
};

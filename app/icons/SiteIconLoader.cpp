/*
 * Answers icon requests on the loader's thread through a chain of caches and network candidates.
 * image() answers from the memory cache, joins an in-flight Load for the same key, or creates one.
 * startLoad reads a fresh disk file on the one-thread disk pool; on a miss the load waits for one
 * of maxConcurrentLoads slots, then nextCandidate walks the stages explicit icon, /favicon.ico,
 * home page and the icons it declares. Each candidate goes through fetch, which limits connections
 * per host, follows checked redirects and caps the body. Decoding and page parsing run on worker
 * threads, and then(this, …) brings their results back to the loader's thread; finish releases the
 * slot, fills the memory cache and queues the answer to every waiter.
 */
#include "SiteIconLoader.h"

#include "BundleInfo.h"
#include "IconThumbnail.h"
#include "library/Library.h"
#include "browser/SiteIcon.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>

namespace {

// The application's bundle identifier names its folder in the cache location; a copy run
// outside a bundle (a build folder) uses the released application's.
QString applicationIdentifier()
{
    return BundleInfo::main().identifier.value_or(BundleInfo::releaseBundleIdentifier());
}

QUrl toUrl(const WebAddress& address)
{
    // StrictMode rejects text with invalid characters, giving an invalid QUrl that later checks
    // refuse.
    return QUrl::fromEncoded(address.text().toUtf8(), QUrl::StrictMode);
}

bool acceptable(const QUrl& url)
{
    // Applied to every redirect target and every final reply address, so only addresses
    // Library::validatedURL accepts are fetched.
    return url.isValid() && Library::validatedURL(url.toString(QUrl::FullyEncoded)).has_value();
}

QString hostKey(const QUrl& url)
{
    const int defaultPort = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    return url.scheme().toLower() + QLatin1String("://") + url.host().toLower() + QLatin1Char(':')
        + QString::number(url.port(defaultPort));
}

// Runs on the disk pool and gives nothing for a missing, undated, stale, unreadable or oversized
// file.
std::optional<QByteArray> readFreshFile(const QString& path, const QDateTime& now)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    const QDateTime modified = info.lastModified().toUTC();
    if (!modified.isValid())
        return std::nullopt;
    // A date in the future counts as fresh.
    if (modified.msecsTo(now) >= SiteIconLoader::hitLifetimeSeconds * 1000)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Reading one byte past the limit tells an oversized file from one of exactly diskFileLimit
    // bytes without reading all of it.
    const QByteArray data = file.read(SiteIconLoader::diskFileLimit + 1);
    if (data.size() > SiteIconLoader::diskFileLimit)
        return std::nullopt;
    return data;
}

void prune(const QString& directory, int keep)
{
    const QDir dir(directory);
    if (!dir.exists())
        return;
    // Every entry counts toward keep, hidden and system ones too.
    QFileInfoList items = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                            QDir::Unsorted);
    if (items.size() <= keep)
        return;
    const auto date = [](const QFileInfo& info) {
        const QDateTime modified = info.lastModified().toUTC();
        // Entries without a valid date sort first, so they are removed first.
        return modified.isValid() ? modified.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    };
    // Oldest first; stable_sort keeps listing order for equal dates.
    std::stable_sort(items.begin(), items.end(),
                     [&](const QFileInfo& a, const QFileInfo& b) { return date(a) < date(b); });
    // For example, 260 entries with keep 256 remove the 4 oldest.
    const qsizetype excess = items.size() - keep;
    for (qsizetype i = 0; i < excess; ++i)
        QFile::remove(items.at(i).filePath()); // failures (a folder, a locked file) are ignored
}

void store(const QString& directory, const QString& key, const QByteArray& png)
{
    QDir().mkpath(directory);
    // QSaveFile replaces the target only on commit, so a failed write never leaves a truncated PNG
    // under the key's name.
    QSaveFile file(QDir(directory).filePath(key + QLatin1String(".png")));
    if (file.open(QIODevice::WriteOnly) && file.write(png) == png.size())
        file.commit();
    else
        file.cancelWriting();
    // Pruning after every store keeps the folder to about diskCacheLimit entries.
    prune(directory, SiteIconLoader::diskCacheLimit);
}

} // namespace

// One in-flight lookup for a key, shared by the callbacks of its steps. stage names the step
// nextCandidate takes next, and tried holds the fully encoded URLs already fetched, so a candidate
// repeated by a later stage is skipped. holdsSlot says whether finish must release a concurrency
// slot.
struct SiteIconLoader::Load {
    enum class Stage { explicitIcon, favicon, homePage, declared };

    QString key;
    WebAddress origin;
    std::optional<WebAddress> explicitIcon;
    QList<Waiter> waiters;
    Stage stage = Stage::explicitIcon;
    QSet<QString> tried;
    QList<QUrl> declared;
    qsizetype nextDeclared = 0;
    bool holdsSlot = false;
};

QString SiteIconLoader::defaultDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QLatin1Char('/')
        + applicationIdentifier() + QLatin1String("/SiteIcons");
}

SiteIconLoader::Options SiteIconLoader::defaultOptions()
{
    Options options;
    options.directory = defaultDirectory();
    return options;
}

SiteIconLoader& SiteIconLoader::shared()
{
    // Never deleted, so it stays valid for the whole process and its destructor never runs.
    static SiteIconLoader* loader = new SiteIconLoader(defaultOptions());
    return *loader;
}

SiteIconLoader::SiteIconLoader(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_network(new QNetworkAccessManager(this))
{
    // One thread makes reads, writes and pruning run one at a time, so a store never overlaps a
    // read of the same file.
    m_diskPool.setMaxThreadCount(1);
    // No cookies, credentials or HTTP cache: every request stands alone.
    m_network->setCookieJar(nullptr);
    m_network->setCache(nullptr);
    // Replies are deleted by the request's close step through deleteLater.
    m_network->setAutoDeleteReplies(false);
    // Redirects are followed by the loader itself, one checked hop at a time.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

SiteIconLoader::~SiteIconLoader()
{
    // Blocks until the queued file reads and writes have run.
    m_diskPool.waitForDone();
}

QDateTime SiteIconLoader::now() const
{
    // Options.now, when set, replaces the system clock for every cache age and expiry.
    return m_options.now ? m_options.now() : QDateTime::currentDateTimeUtc();
}

std::optional<QString> SiteIconLoader::keyFor(const QString& page, const std::optional<QString>& hint)
{
    const std::optional<WebAddress> origin = SiteIcon::origin(page);
    if (!origin)
        return std::nullopt;
    const std::optional<WebAddress> explicitIcon = SiteIcon::resolve(hint, *origin);
    const QString keyText = origin->text() + QLatin1Char('|') + (explicitIcon ? explicitIcon->text() : QString());
    // The key depends on the origin and the resolved explicit icon only, so pages of one site
    // without a hint share it. The hex digest is a fixed-length name usable as a file name.
    return QString::fromLatin1(QCryptographicHash::hash(keyText.toUtf8(), QCryptographicHash::Sha256).toHex());
}

void SiteIconLoader::deliver(const Waiter& waiter, const std::optional<QByteArray>& data)
{
    // Always later, never from inside the call that asked.
    QMetaObject::invokeMethod(
        this,
        [waiter, data] {
            if (waiter.context)
                waiter.completion(data);
        },
        Qt::QueuedConnection);
}

void SiteIconLoader::image(const QString& page, const std::optional<QString>& hint, QObject* context,
                           Completion completion)
{
    // With no context, the loader itself guards the completion.
    const Waiter waiter{QPointer<QObject>(context ? context : this), std::move(completion)};
    const std::optional<WebAddress> origin = SiteIcon::origin(page);
    if (!origin) {
        deliver(waiter, std::nullopt);
        return;
    }
    const std::optional<WebAddress> explicitIcon = SiteIcon::resolve(hint, *origin);
    // keyFor recomputes the origin that was just found, so it always returns a value here.
    const QString key = *keyFor(page, hint);

    // An expired entry is not removed here; the new load's finish replaces it.
    if (const auto it = m_cache.constFind(key); it != m_cache.constEnd() && it->expires > now()) {
        deliver(waiter, it->data);
        return;
    }
    // A second request for a key already loading joins its waiters instead of starting another
    // load.
    if (const auto it = m_pending.constFind(key); it != m_pending.constEnd()) {
        it.value()->waiters.append(waiter);
        return;
    }
    auto load = std::make_shared<Load>();
    load->key = key;
    load->origin = *origin;
    load->explicitIcon = explicitIcon;
    load->waiters.append(waiter);
    m_pending.insert(key, load);
    startLoad(load);
}

void SiteIconLoader::startLoad(const std::shared_ptr<Load>& load)
{
    const QString path = QDir(m_options.directory).filePath(load->key + QLatin1String(".png"));
    // now() is taken on the calling thread; the continuation runs on the loader's thread, and only
    // while the loader lives.
    QtConcurrent::run(&m_diskPool, readFreshFile, path, now())
        .then(this, [this, load](std::optional<QByteArray> cached) {
            // A disk hit finishes without ever holding a slot, so finish releases none.
            if (cached)
                finish(load, cached);
            else
                acquireSlot(load);
        });
}

void SiteIconLoader::acquireSlot(const std::shared_ptr<Load>& load)
{
    if (m_activeLoads < maxConcurrentLoads) {
        ++m_activeLoads;
        load->holdsSlot = true;
        nextCandidate(load);
    } else {
        m_slotWaiters.push_back(load);
    }
}

void SiteIconLoader::releaseSlot()
{
    // For example, with 6 loads active and 2 waiting, a finishing load hands its slot to the first
    // waiter and m_activeLoads stays 6.
    if (!m_slotWaiters.empty()) {
        // The slot passes to the earliest waiting load; the count stays.
        std::shared_ptr<Load> next = m_slotWaiters.front();
        m_slotWaiters.pop_front();
        next->holdsSlot = true;
        // The next load starts from the event loop, not from inside the finish of the load that
        // released the slot.
        QTimer::singleShot(0, this, [this, next] { nextCandidate(next); });
    } else {
        --m_activeLoads;
    }
}

void SiteIconLoader::nextCandidate(const std::shared_ptr<Load>& load)
{
    // Each stage is advanced before its work starts, so a failing candidate's callback that calls
    // this again moves on. Without a hint, the first stage falls through to favicon.
    switch (load->stage) {
    case Load::Stage::explicitIcon:
        load->stage = Load::Stage::favicon;
        if (load->explicitIcon) {
            tryCandidate(load, toUrl(*load->explicitIcon));
            return;
        }
        [[fallthrough]];
    case Load::Stage::favicon: {
        load->stage = Load::Stage::homePage;
        WebAddress favicon = load->origin;
        favicon.setPath(QStringLiteral("/favicon.ico"));
        // Resolving the relative "favicon.ico" keeps scheme, host and port, gives the path
        // "/favicon.ico" and drops any query or fragment.
        tryCandidate(load, toUrl(favicon).resolved(QUrl(QStringLiteral("favicon.ico"))));
        return;
    }
    case Load::Stage::homePage:
        load->stage = Load::Stage::declared;
        // A home page that fails ends the load; the declared stage is reached only through
        // readHomePage's result.
        readHomePage(load);
        return;
    case Load::Stage::declared:
        // Declared icons are tried in page order; once they run out, the load ends with nothing.
        if (load->nextDeclared < load->declared.size()) {
            tryCandidate(load, load->declared.at(load->nextDeclared++));
            return;
        }
        finish(load, std::nullopt);
        return;
    }
}

void SiteIconLoader::tryCandidate(const std::shared_ptr<Load>& load, const QUrl& url)
{
    const QString id = url.toString(QUrl::FullyEncoded);
    // An invalid URL or one already fetched, such as a declared icon equal to /favicon.ico, goes
    // straight on to the next stage.
    if (!url.isValid() || load->tried.contains(id)) {
        nextCandidate(load);
        return;
    }
    load->tried.insert(id);
    // allowPrefix is false, so a body over iconBodyLimit fails this candidate.
    fetch(url, iconBodyLimit, false, [this, load](std::optional<FetchResult> result) {
        if (!result) {
            nextCandidate(load);
            return;
        }
        // This decoding runs on the global thread pool, not the disk pool.
        QtConcurrent::run(IconThumbnail::pngThumbnail, result->body, thumbnailMaxPixels, maxSourceSide)
            .then(this, [this, load](std::optional<QByteArray> png) {
                if (png)
                    succeed(load, *png);
                else
                    nextCandidate(load);
            });
    });
}

void SiteIconLoader::readHomePage(const std::shared_ptr<Load>& load)
{
    // allowPrefix is true, so a long page is cut to homePageLimit and parsed from its start.
    fetch(toUrl(load->origin), homePageLimit, true, [this, load](std::optional<FetchResult> result) {
        if (!result) {
            finish(load, std::nullopt);
            return;
        }
        // Runs on a worker thread on its own copy of the fetch result.
        const auto declaredIcons = [](FetchResult page) -> std::optional<QList<QUrl>> {
            // A cut at the size limit may split a character; that alone does not make the
            // page invalid.
            const QByteArray bytes =
                page.cut ? IconThumbnail::withoutIncompleteUtf8Tail(page.body) : page.body;
            const std::optional<QString> text = IconThumbnail::strictUtf8(bytes);
            // The address after redirects is the base for relative icon links. Invalid text or an
            // unaccepted base ends the load with nothing.
            const std::optional<WebAddress> base = Library::validatedURL(page.finalUrl.toString(QUrl::FullyEncoded));
            if (!text || !base)
                return std::nullopt;
            QList<QUrl> urls;
            for (const WebAddress& icon : SiteIcon::declared(*text, *base))
                urls.append(toUrl(icon));
            return urls;
        };
        QtConcurrent::run(declaredIcons, *result)
            .then(this, [this, load](std::optional<QList<QUrl>> urls) {
                if (!urls) {
                    finish(load, std::nullopt);
                    return;
                }
                load->declared = *urls;
                // nextDeclared is still 0, so the declared stage starts at the first icon.
                nextCandidate(load);
            });
    });
}

void SiteIconLoader::succeed(const std::shared_ptr<Load>& load, const QByteArray& png)
{
    // finish runs once the write is done and delivers the PNG whether or not the file was saved,
    // since store reports no failure.
    QtConcurrent::run(&m_diskPool, store, m_options.directory, load->key, png).then(this, [this, load, png] {
        finish(load, png);
    });
}

void SiteIconLoader::finish(const std::shared_ptr<Load>& load, const std::optional<QByteArray>& data)
{
    if (load->holdsSlot) {
        load->holdsSlot = false;
        releaseSlot();
    }
    m_pending.remove(load->key);
    // The whole memory cache is dropped once it holds memoryCacheLimit entries, so it never holds
    // more than 256.
    if (m_cache.size() >= memoryCacheLimit)
        m_cache.clear();
    m_cache.insert(load->key,
                   Entry{data, now().addSecs(data ? hitLifetimeSeconds : missLifetimeSeconds)});
    for (const Waiter& waiter : std::as_const(load->waiters))
        deliver(waiter, data);
    // Emitted after the deliveries are queued, so directly connected listeners run before any
    // completion.
    Q_EMIT loadFinished(load->key, data.has_value());
}

void SiteIconLoader::fetch(const QUrl& url, qint64 limit, bool allowPrefix, FetchCompletion completion)
{
    // A fresh Chain has no redirects and no deadline yet, so the first startFetch sets the
    // deadline.
    fetchHop(url, limit, allowPrefix, Chain{}, std::move(completion));
}

void SiteIconLoader::fetchHop(const QUrl& url, qint64 limit, bool allowPrefix, const Chain& chain,
                              FetchCompletion completion)
{
    const QString host = hostKey(url);
    // operator[] creates a zero count for a host not seen yet.
    int& active = m_hostActive[host];
    if (active < maxConnectionsPerHost) {
        ++active;
        startFetch(url, host, limit, allowPrefix, chain, std::move(completion));
        return;
    }
    // The queued request keeps its own copies and runs when releaseHost passes it this host's
    // slot.
    m_hostQueue[host].push_back([this, url, host, limit, allowPrefix, chain, completion = std::move(completion)] {
        startFetch(url, host, limit, allowPrefix, chain, completion);
    });
}

void SiteIconLoader::releaseHost(const QString& host)
{
    auto queue = m_hostQueue.find(host);
    // A waiting request takes over the slot, so the count stays; otherwise the count drops and
    // empty entries are removed, so neither map keeps idle hosts.
    if (queue != m_hostQueue.end() && !queue->empty()) {
        auto next = std::move(queue->front());
        queue->pop_front();
        QTimer::singleShot(0, this, std::move(next));
        return;
    }
    if (--m_hostActive[host] <= 0)
        m_hostActive.remove(host);
    if (queue != m_hostQueue.end() && queue->empty())
        m_hostQueue.erase(queue);
}

void SiteIconLoader::startFetch(const QUrl& url, const QString& host, qint64 limit, bool allowPrefix,
                                const Chain& chain, FetchCompletion completion)
{
    // The whole chain of redirects shares one time limit, counted from its first request.
    const QDeadlineTimer until =
        chain.deadline.value_or(QDeadlineTimer(m_options.resourceTimeoutMs));
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "image/*,text/html;q=0.5");
    // These per-request attributes keep cookies, stored credentials and the HTTP cache out of
    // every request, matching the manager's settings.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // The transfer timeout ends a stalled download; the deadline timer below bounds the whole
    // chain.
    request.setTransferTimeout(m_options.transferTimeoutMs);

    QNetworkReply* reply = m_network->get(request);
    // Keep no more than a small window of the body inside the network layer.
    reply->setReadBufferSize(64 * 1024);

    // Shared by the lambdas below. buffer collects the body, headChecked makes status, length and
    // address be judged once, and done makes close act only once.
    struct State {
        QByteArray buffer;
        bool headChecked = false;
        bool done = false;
    };
    auto state = std::make_shared<State>();
    // Parented to the reply, so it is deleted with it.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);

    // Ends this request exactly once; whatever is still being transferred is cancelled. False
    // when it had already ended.
    const auto close = [this, reply, deadline, state, host] {
        if (state->done)
            return false;
        state->done = true;
        // Disconnecting first keeps a later signal from this reply or timer from re-entering the
        // handlers.
        QObject::disconnect(reply, nullptr, this, nullptr);
        QObject::disconnect(deadline, nullptr, this, nullptr);
        // Cancel what is still being transferred. A reply with an HTTP error status is left to
        // the network layer, which ends it itself (cancelling it too would report a second
        // error); releasing it drops it all the same.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->isRunning() && reply->error() == QNetworkReply::NoError && status < 400)
            reply->abort();
        reply->deleteLater();
        // Every ended request, including a redirect hop, frees its host slot; the next hop then
        // asks for a slot on its own host.
        releaseHost(host);
        return true;
    };
    // Ends the fetch with its result.
    const auto end = [close, completion](std::optional<FetchResult> result) {
        // Only the call that actually closed runs the completion, so it runs at most once.
        if (close())
            completion(std::move(result));
    };
    // A redirect: the next address is checked like the first one and asked for in turn, up to
    // `maxRedirects` hops. False when the answer is no redirect.
    const auto redirect = [this, reply, close, end, limit, allowPrefix, chain, until, completion] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308)
            return false;
        const QVariant location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
        // A relative Location is resolved against the reply's address.
        const QUrl next = reply->url().resolved(location.toUrl());
        // The first hop has redirects 0, so 16 redirects are followed and the 17th fails the
        // fetch, as does a missing target or an unaccepted one.
        if (!location.isValid() || chain.redirects >= maxRedirects || !acceptable(next)) {
            end(std::nullopt);
            return true;
        }
        // Closing first frees this host's slot before the next hop asks for one; if the request
        // had already ended, nothing follows.
        if (close())
            fetchHop(next, limit, allowPrefix, Chain{chain.redirects + 1, until}, completion);
        return true;
    };
    // After the first call it returns true, because a false first answer has already ended the
    // fetch.
    const auto headAcceptable = [reply, state, limit, allowPrefix] {
        if (state->headChecked)
            return true;
        state->headChecked = true;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status < 200 || status > 299)
            return false;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // The length check applies only without a prefix; a missing header leaves the limit to
        // drain's count.
        if (!allowPrefix && length.isValid() && length.toLongLong() > limit)
            return false;
        return acceptable(reply->url());
    };
    // Reads what has arrived; false once the fetch has ended.
    const auto drain = [reply, state, limit, allowPrefix, end] {
        while (reply->bytesAvailable() > 0) {
            // At most one byte past the limit is read: with limit 262144 and 262000 buffered, room
            // is 145.
            const qint64 room = limit + 1 - state->buffer.size();
            state->buffer.append(reply->read(qMin(room, reply->bytesAvailable())));
            if (state->buffer.size() > limit) {
                if (allowPrefix) {
                    state->buffer.truncate(limit);
                    end(FetchResult{state->buffer, reply->url(), true});
                } else {
                    end(std::nullopt);
                }
                return false;
            }
        }
        return true;
    };

    // A redirect is detected as soon as headers arrive, before any body is read.
    connect(reply, &QNetworkReply::metaDataChanged, this, redirect);
    connect(reply, &QNetworkReply::readyRead, this, [redirect, headAcceptable, drain, end] {
        if (redirect())
            return;
        if (!headAcceptable()) {
            end(std::nullopt);
            return;
        }
        drain();
    });
    connect(reply, &QNetworkReply::finished, this, [reply, state, redirect, headAcceptable, drain, end] {
        // A redirect is checked only without an error. Then an error or an unacceptable head fails
        // the fetch; otherwise the remaining bytes are drained and the full body ends the fetch,
        // uncut. A false drain means the fetch has already ended.
        if (reply->error() == QNetworkReply::NoError && redirect())
            return;
        if (reply->error() != QNetworkReply::NoError || !headAcceptable()) {
            end(std::nullopt);
            return;
        }
        if (drain())
            end(FetchResult{state->buffer, reply->url(), false});
    });
    connect(deadline, &QTimer::timeout, this, [end] { end(std::nullopt); });
    // A deadline already passed gives a zero-length timer, which ends the fetch on the next pass
    // of the event loop.
    deadline->start(std::chrono::milliseconds(qMax<qint64>(0, until.remainingTime())));
}

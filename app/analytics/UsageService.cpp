/*
 * Builds the addresses, sessions and requests used to talk to the usage service. baseAddress and
 * endpoint form the URL, and isAllowed limits it to HTTPS or to plain HTTP on loopback.
 * makeSession and request turn off cookies, caching and redirects. postOnce wraps the body in a
 * device that refuses to be rewound, so a resend by the network layer fails instead of repeating
 * the POST.
 */
#include "UsageService.h"

#include <QHostAddress>
#include <QIODevice>
#include <QNetworkCookie>
#include <QNetworkCookieJar>

#include <cstring>

namespace UsageService {

namespace {

// A request body that can be read once, from the start: it cannot be rewound once any of it
// was read.
class OneShotBody : public QIODevice {
public:
    OneShotBody(QByteArray bytes, QObject* parent) : QIODevice(parent), m_bytes(std::move(bytes))
    {
        // Opened unbuffered so every read comes straight from readData and the position tracks
        // exactly what was handed out.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    // The unread bytes plus anything QIODevice itself still holds.
    qint64 bytesAvailable() const override { return m_bytes.size() - m_position + QIODevice::bytesAvailable(); }
    // Rewinding succeeds only while nothing has been read; after the first read it fails, which is
    // what stops a second send.
    bool reset() override { return m_position == 0; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // A maxSize larger than the rest is cut to the rest; at the end count is 0, which signals
        // no more data.
        const qint64 count = qMin(maxSize, qint64(m_bytes.size()) - m_position);
        std::memcpy(data, m_bytes.constData() + m_position, size_t(count));
        m_position += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_position = 0;
};

// Keeps no cookie and offers none.
class NoCookieJar : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

} // namespace

QString defaultBaseAddress()
{
    return QStringLiteral("https://usage.tuckery.app/");
}

QUrl baseAddress()
{
    const QString configured = qEnvironmentVariable("TUCKERY_USAGE_SERVICE_URL").trimmed();
    // Strict parsing: a malformed setting yields an invalid URL, which isAllowed then refuses,
    // rather than falling back to the built-in address.
    return QUrl(configured.isEmpty() ? defaultBaseAddress() : configured, QUrl::StrictMode);
}

// For a base path /x and the path api/usage, the result's path is /x/api/usage; a base path of /
// gives /api/usage, with no doubled slash.
QUrl endpoint(const QUrl& base, const QString& path)
{
    QUrl url = base;
    url.setQuery(QString());
    url.setFragment(QString());
    QString basePath = url.path();
    if (!basePath.endsWith(QLatin1Char('/')))
        basePath += QLatin1Char('/');
    url.setPath(basePath + path);
    return url;
}

bool isAllowed(const QUrl& url)
{
    // Refuses invalid URLs, URLs without a host, and any URL carrying user info.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QStringLiteral("https"))
        return true;
    if (scheme != QStringLiteral("http"))
        return false;
    const QString host = url.host();
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QNetworkAccessManager* makeSession(QObject* parent)
{
    auto* session = new QNetworkAccessManager(parent);
    session->setCookieJar(new NoCookieJar(session));
    session->setCache(nullptr);
    session->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    return session;
}

QNetworkRequest request(const QUrl& url, int timeoutMs)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(timeoutMs);
    return request;
}

QNetworkReply* postOnce(QNetworkAccessManager* session, QNetworkRequest request, const QByteArray& body)
{
    // With its length given and buffering off, the body is read from the device as it is sent,
    // never from a copy the network layer could send again.
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    // Made without a parent and then handed to the reply, so the body lives exactly as long as the
    // request that reads it.
    auto* device = new OneShotBody(body, nullptr);
    QNetworkReply* reply = session->post(request, device);
    device->setParent(reply);
    return reply;
}

} // namespace UsageService

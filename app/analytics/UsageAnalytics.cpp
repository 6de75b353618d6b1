/*
 * Periodically uploads the drained usage counts as one JSON POST, with at most one upload out at a
 * time. configure starts or stops a timer that calls flush. flush drains the accumulator, sends
 * the batch through postOnce and tags the upload with a fresh id. cancelUpload, and switching off,
 * clear that tag, so a late finish cannot disturb a newer upload.
 */
#include "UsageAnalytics.h"

#include "UsageService.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

// An empty base address falls back to the configured service address.
UsageAnalytics::UsageAnalytics(QUrl baseAddress, int intervalMs, QObject* parent)
    : QObject(parent),
      m_endpoint(UsageService::endpoint(baseAddress.isEmpty() ? UsageService::baseAddress() : baseAddress,
                                        QStringLiteral("api/usage"))),
      m_intervalMs(intervalMs)
{
}

UsageAnalytics::~UsageAnalytics()
{
    cancelUpload();
    delete m_session;
}

bool UsageAnalytics::isTimerRunning() const
{
    return m_timer && m_timer->isActive();
}

void UsageAnalytics::configure(bool enabled)
{
    m_enabled = enabled;
    m_accumulator.configure(enabled);
    // The old timer is always discarded, so calling configure(true) again restarts the interval
    // from zero.
    delete m_timer;
    m_timer = nullptr;

    if (enabled) {
        if (!m_session)
            m_session = UsageService::makeSession(this);
        m_timer = new QTimer(this);
        m_timer->setInterval(m_intervalMs);
        connect(m_timer, &QTimer::timeout, this, &UsageAnalytics::flush);
        m_timer->start();
        return;
    }
    cancelUpload();
    if (m_session) {
        // Its replies are its children: deleting it ends whatever is still outstanding.
        m_session->deleteLater();
        m_session = nullptr;
    }
}

void UsageAnalytics::cancelUpload()
{
    // The fields are cleared before abort, which can report finished at once. The finish handler
    // then finds a different id and leaves the state alone, while uploadEnded still fires.
    QPointer<QNetworkReply> upload = m_upload;
    m_upload = nullptr;
    m_uploadID.reset();
    if (upload)
        upload->abort();
}

void UsageAnalytics::flush()
{
    // Skips the tick while disabled, without a session, or while an earlier upload is still out;
    // counts keep accumulating for the next tick.
    if (!m_enabled || m_upload || !m_session)
        return;
    const std::optional<UsageBatch> batch = m_accumulator.drain();
    if (!batch)
        return;
    // Only over HTTPS (or to this machine): otherwise the batch is dropped like a failed upload.
    if (!UsageService::isAllowed(m_endpoint))
        return;

    const QUuid id = QUuid::createUuid();
    m_uploadID = id;
    QNetworkRequest request = UsageService::request(m_endpoint, requestTimeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader(QByteArrayLiteral("User-Agent"), QByteArrayLiteral("Tuckery"));
    QNetworkReply* reply = UsageService::postOnce(m_session, request, batch->toJson());
    m_upload = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply, id] {
        // The answer is not read: the batch counts as delivered whatever happened.
        reply->deleteLater();
        // Only the upload this handler belongs to may clear the fields. If upload A was cancelled
        // and B started, A's late finish sees B's id and changes nothing.
        if (m_uploadID == id) {
            m_upload = nullptr;
            m_uploadID.reset();
        }
        Q_EMIT uploadEnded();
    });
}

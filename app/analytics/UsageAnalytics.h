#pragma once

#include "usage/UsageEvent.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QUuid>

#include <optional>

class QTimer;

// Uploads the anonymous usage counts: while counting is on, a timer sends whatever was counted
// to the usage service once a minute as one batch. Fire-and-forget: the answer is never read,
// nothing is retried, a redirect is never followed.
class UsageAnalytics : public QObject {
    Q_OBJECT
public:
    static constexpr int uploadIntervalMs = 60000;
    static constexpr int requestTimeoutMs = 60000;

    // Counting is off until configure(true). The base address is the usage service's (a
    // setting, see UsageService::baseAddress).
    explicit UsageAnalytics(QUrl baseAddress = {}, int intervalMs = uploadIntervalMs, QObject* parent = nullptr);
    ~UsageAnalytics() override;

    // Switches counting and uploading on or off; off drops the counts, the timer, any upload in
    // flight and the session.
    void configure(bool enabled);
    bool isEnabled() const { return m_enabled; }

    // The counts of the batch being gathered; the model records into it.
    UsageAccumulator& accumulator() { return m_accumulator; }
    void record(UsageEvent event, int count = 1) { m_accumulator.record(event, count); }

    // Sends the current counts if an upload may start (what each tick does).
    void flush();

    QUrl endpoint() const { return m_endpoint; }
    bool isUploading() const { return m_upload != nullptr; }
    bool hasSession() const { return m_session != nullptr; }
    bool isTimerRunning() const;
    int timerInterval() const { return m_intervalMs; }

Q_SIGNALS:
    // An upload ended (answered, failed, refused or cancelled); for observers such as tests.
    void uploadEnded();

private:
    void cancelUpload();

    UsageAccumulator m_accumulator;
    QUrl m_endpoint;
    int m_intervalMs;
    QTimer* m_timer = nullptr;
    QPointer<QNetworkReply> m_upload;
    std::optional<QUuid> m_uploadID;
    QPointer<QNetworkAccessManager> m_session;
    bool m_enabled = false;
};

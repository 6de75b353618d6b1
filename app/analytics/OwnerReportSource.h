#pragma once

#include "common/Result.h"
#include "usage/UsageReport.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;

// Why the owner's report could not be loaded, with its message for the owner.
struct UsageReportError {
    enum class Kind { notSignedIn, unverifiableAnswer, serviceMessage, transport };
    Kind kind;
    QString message;
    bool operator==(const UsageReportError&) const = default;
};

// Tells whether the person using the application is the usage service's owner, and loads the
// owner's usage report.
//
// The owner credential is a secret: it is read from the environment and kept only in memory,
// never written to the user defaults, a log or the screen, and only ever sent over HTTPS (or to
// this machine).
class OwnerReportSource : public QObject {
    Q_OBJECT
public:
    static constexpr int requestTimeoutMs = 15000;

    struct Configuration {
        std::optional<QString> currentIdentity;
        QString ownerIdentity;              // compared in lower case
        std::optional<QString> credential;  // the bearer credential
        QUrl baseAddress;                   // the usage service

        // TUCKERY_USAGE_IDENTITY (who uses this copy), TUCKERY_USAGE_OWNER (the owner's
        // identity) and TUCKERY_USAGE_OWNER_TOKEN (the credential, removed from the process
        // environment once read so that started programs do not inherit it), and the service's
        // base address.
        static Configuration fromEnvironment();
    };

    static QString notSignedInMessage();
    static QString unverifiableAnswerMessage();
    static QString unavailableMessage(); // "Tuckery is temporarily unavailable. Try again shortly."

    explicit OwnerReportSource(Configuration configuration, QObject* parent = nullptr);

    std::optional<QString> currentIdentity() const { return m_configuration.currentIdentity; }
    void setCurrentIdentity(const std::optional<QString>& identity);
    bool hasCredential() const { return m_configuration.credential.has_value(); }

    // True when there is a current identity and, lower-cased, it equals the owner identity.
    bool isUsageOwner() const;

    using Completion = std::function<void(const Result<UsageReport, UsageReportError>&)>;
    // Fetches the report; `done` runs exactly once, on the main thread, unless `context` is
    // gone by then.
    void loadUsageReport(QObject* context, Completion done);

Q_SIGNALS:
    void changed();

private:
    Configuration m_configuration;
    QNetworkAccessManager* m_session = nullptr;
};

/*
 * Reads the owner's identity and bearer credential from the environment, decides whether the
 * current identity is the owner, and fetches the owner's usage report. loadUsageReport checks for
 * a credential and an allowed address, sends one authorized GET on a session it makes on first
 * use, and hands the finished reply to judge. judge maps the HTTP status and body onto either a
 * report or a UsageReportError. Every outcome passes through one delivery lambda, so a completion
 * is dropped once its context object is gone.
 */
#include "OwnerReportSource.h"

#include "UsageService.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTextBoundaryFinder>
#include <QTimer>

namespace {

// Returns the trimmed value of an environment variable; unset and whitespace-only values both come
// back as absent.
std::optional<QString> environmentText(const char* name)
{
    const QString value = qEnvironmentVariable(name).trimmed();
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

// Counts user-perceived characters, not UTF-16 units, by stepping from boundary to boundary: for
// "abc" the boundaries after each letter give 3, and a letter followed by a combining accent
// counts once.
int graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

using Outcome = Result<UsageReport, UsageReportError>;

// Turns a finished reply into an outcome. No HTTP status means no answer arrived: a network error
// then becomes a transport failure, and anything else an unverifiable answer.
Outcome judge(QNetworkReply* reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        if (reply->error() != QNetworkReply::NoError) {
            return UsageReportError{UsageReportError::Kind::transport,
                                    QStringLiteral("The usage service couldn’t be reached: %1.").arg(reply->errorString())};
        }
        return UsageReportError{UsageReportError::Kind::unverifiableAnswer, OwnerReportSource::unverifiableAnswerMessage()};
    }
    const int code = status.toInt();
    const QByteArray body = reply->readAll();
    // Checked before the success range, so a 401 always reads as not signed in, whatever its body
    // says.
    if (code == 401)
        return UsageReportError{UsageReportError::Kind::notSignedIn, OwnerReportSource::notSignedInMessage()};
    // Outside 2xx, the service's own "error" text is shown only when it is a JSON string of at
    // most 400 graphemes. A longer, missing or non-string error falls back to the fixed
    // unavailable message.
    if (code < 200 || code > 299) {
        const QJsonDocument document = QJsonDocument::fromJson(body);
        const QJsonValue error = document.isObject() ? document.object().value(QStringLiteral("error")) : QJsonValue();
        if (error.isString() && graphemeCount(error.toString()) <= 400)
            return UsageReportError{UsageReportError::Kind::serviceMessage, error.toString()};
        return UsageReportError{UsageReportError::Kind::serviceMessage, OwnerReportSource::unavailableMessage()};
    }
    // A 2xx whose body does not parse as a report is reported as an unverifiable answer, not as an
    // empty report.
    if (std::optional<UsageReport> report = UsageReport::fromJson(body))
        return *report;
    return UsageReportError{UsageReportError::Kind::unverifiableAnswer, OwnerReportSource::unverifiableAnswerMessage()};
}

} // namespace

OwnerReportSource::Configuration OwnerReportSource::Configuration::fromEnvironment()
{
    Configuration configuration;
    configuration.currentIdentity = environmentText("TUCKERY_USAGE_IDENTITY");
    // An unset owner becomes an empty string, which isUsageOwner treats as no owner at all.
    configuration.ownerIdentity = environmentText("TUCKERY_USAGE_OWNER").value_or(QString()).toLower();
    configuration.credential = environmentText("TUCKERY_USAGE_OWNER_TOKEN");
    qunsetenv("TUCKERY_USAGE_OWNER_TOKEN");
    configuration.baseAddress = UsageService::baseAddress();
    return configuration;
}

QString OwnerReportSource::notSignedInMessage()
{
    return QStringLiteral("You’re not signed in as the owner of the usage service.");
}

QString OwnerReportSource::unverifiableAnswerMessage()
{
    return QStringLiteral("The usage service’s answer couldn’t be verified.");
}

QString OwnerReportSource::unavailableMessage()
{
    return QStringLiteral("Tuckery is temporarily unavailable. Try again shortly.");
}

OwnerReportSource::OwnerReportSource(Configuration configuration, QObject* parent)
    : QObject(parent), m_configuration(std::move(configuration))
{
    // Lowered again here so that a Configuration built by hand, not through fromEnvironment, still
    // compares in lower case.
    m_configuration.ownerIdentity = m_configuration.ownerIdentity.toLower();
}

void OwnerReportSource::setCurrentIdentity(const std::optional<QString>& identity)
{
    // Emits changed only on a real change, so setting the same identity twice notifies once.
    if (m_configuration.currentIdentity == identity)
        return;
    m_configuration.currentIdentity = identity;
    Q_EMIT changed();
}

bool OwnerReportSource::isUsageOwner() const
{
    if (!m_configuration.currentIdentity || m_configuration.ownerIdentity.isEmpty())
        return false;
    // Only the current identity is lowered here, because the owner side was lowered at
    // construction. For example, "A@B" matches an owner given as "a@b".
    return m_configuration.currentIdentity->toLower() == m_configuration.ownerIdentity;
}

void OwnerReportSource::loadUsageReport(QObject* context, Completion done)
{
    // Guarded pointer: if the context is destroyed before an answer, deliver does nothing instead
    // of calling into a dead receiver.
    QPointer<QObject> receiver(context);
    const auto deliver = [receiver, done](const Outcome& outcome) {
        if (receiver && done)
            done(outcome);
    };
    // Early failures are posted through the event loop with this source as context, so done never
    // runs before loadUsageReport returns. They are lost if the source itself is destroyed first.
    const auto deliverLater = [this, deliver](Outcome outcome) {
        QTimer::singleShot(0, this, [deliver, outcome] { deliver(outcome); });
    };

    if (!m_configuration.credential) {
        deliverLater(UsageReportError{UsageReportError::Kind::notSignedIn, notSignedInMessage()});
        return;
    }
    const QUrl url = UsageService::endpoint(m_configuration.baseAddress, QStringLiteral("api/usage/report"));
    if (!UsageService::isAllowed(url)) {
        // The credential never travels in the clear.
        deliverLater(UsageReportError{UsageReportError::Kind::transport,
                                      QStringLiteral("The usage service’s address must use HTTPS.")});
        return;
    }
    // The session is made on the first load and reused afterwards; it is a child of this source.
    if (!m_session)
        m_session = UsageService::makeSession(this);

    QNetworkRequest request = UsageService::request(url, requestTimeoutMs);
    request.setRawHeader(QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json"));
    request.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + m_configuration.credential->toUtf8());
    QNetworkReply* reply = m_session->get(request);
    // deleteLater only schedules the deletion, so judge can still read the reply's status and body
    // within this handler.
    connect(reply, &QNetworkReply::finished, this, [reply, deliver] {
        reply->deleteLater();
        deliver(judge(reply));
    });
}

#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

// Where the maker's usage service lives and how requests to it are made.
namespace UsageService {

// The base address: TUCKERY_USAGE_SERVICE_URL when set, else the maker's service.
QUrl baseAddress();
QString defaultBaseAddress();

// The base address with a path appended as its last component, a "/" between them when
// needed; the base's query and fragment are dropped.
QUrl endpoint(const QUrl& base, const QString& path);

// Requests go over HTTPS only; plain HTTP is allowed to a loopback host (local tests).
bool isAllowed(const QUrl& url);

// A session for the service: no cookie storage, no cache, redirects never followed.
QNetworkAccessManager* makeSession(QObject* parent);

// A request that neither sends nor keeps cookies and never follows a redirect.
QNetworkRequest request(const QUrl& url, int timeoutMs);

// POSTs `body` at most once. The network layer sends a request again when the connection
// closes before an answer arrives, although the service may have read and counted it; this
// body cannot be read a second time, so such a request fails instead.
QNetworkReply* postOnce(QNetworkAccessManager* session, QNetworkRequest request, const QByteArray& body);

} // namespace UsageService
